/*
 * Feeds swipe reports to the intake on a database file in a temporary folder and checks what comes
 * out: rows in HistReadCard, withdrawal commands at a fake forwarding service, log lines and
 * prompts. Most tests call the intake directly, while the datagram tests go through the link,
 * which queues reports until the event loop runs. A failing store is imitated by renaming a table
 * and repaired by renaming it back, so the same connection serves the whole test. Clock, pacer and
 * prompt are installed process-wide, so the fixture puts them in before anything uses them and
 * takes them out last.
 */
#include "console/SwipeIntake.h"
#include "cards/Cards.h"
#include "console/SwipeSpool.h"
#include "data/DataModule.h"
#include "data/SqlDialect.h"
#include "link/DeviceLink.h"
#include "link/ForwardingService.h"
#include "link/Frame.h"
#include "shell/Clock.h"
#include "shell/Gbk.h"
#include "shell/LogFile.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"
#include "testkit/EventLoop.h"
#include "testkit/FakeService.h"
#include "testkit/ManualClock.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TestPacer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

using namespace desk;

namespace {

using testkit::FakeService;
using testkit::waitUntil;

// Building and unit are given as they travel on the wire, in hexadecimal digits that read as
// decimal: 0x12 is building 12, not 18.
SwipeReport swipe(quint8 building, quint8 unit, quint32 card, quint8 verdict)
{
    return { building, unit, card, verdict };
}

// The clock reads 2026-01-15 09:30:00.
const QDate kToday(2026, 1, 15);

class SwipeIntakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installClock(&m_clock);
        installPacer(&m_pacer);
        installPrompt(&m_prompt);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
        m_db.UpgradeSchema();
        m_log = std::make_unique<TssnRWLogFile>(m_dir.filePath(QStringLiteral("Debug")));
        m_opLog = std::make_unique<TssnRWLogFile>(m_dir.filePath(QStringLiteral("Log")));
        m_link = std::make_unique<DeviceLink>(&m_service, m_log.get());
        // No spool is set here, so unstored swipes live in memory only; tests that need the file
        // call useSpool themselves.
        m_intake = std::make_unique<SwipeIntake>(m_db, *m_link, m_log.get(), m_opLog.get());
        m_intake->attach();
    }
    void TearDown() override
    {
        // The intake refers to the link, the database and both logs, so it is destroyed before any
        // of them. The installed objects are members of the fixture and have to be uninstalled
        // before it goes.
        m_intake.reset();
        m_link.reset();
        m_db.close();
        installPrompt(nullptr);
        installPacer(nullptr);
        installClock(nullptr);
    }

    // Every holder lives at building 7, unit 2, room 301, an address no test uses for a reader, so
    // a row that mixes up the reader's place and the holder's home shows. An invalid expiry is
    // stored as null.
    void addCard(const QString& card, const QString& name, const QVariant& expiry)
    {
        ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into ZhuHuCard (CardID, XinMing, DongHao, DanYuanHao, FangHao, "
                                             "ExpDate) values (:c, :n, 7, 2, 301, :e)"),
            { { QStringLiteral("c"), card }, { QStringLiteral("n"), name }, { QStringLiteral("e"), expiry } }));
    }

    SqlRows swipes() { return m_db.Query(QStringLiteral("select * from HistReadCard order by idx")); }

    // The log files are in GBK and are decoded before searching. A log that cannot be opened gives
    // an empty text, so a check for a line in it fails.
    static QString logText(const TssnRWLogFile& log)
    {
        QFile file(log.currentFile());
        return file.open(QIODevice::ReadOnly) ? fromGbk(file.readAll()) : QString();
    }
    QString debugLog() { return logText(*m_log); }
    QString operationLog() { return logText(*m_opLog); }

    // The clock stands still unless a test moves it, so swipes in one test share the same time and
    // cannot be told apart by it.
    ManualClock m_clock { QDateTime(kToday, QTime(9, 30, 0)) };
    TestPacer m_pacer { 100 };
    ScriptedPrompt m_prompt;
    QTemporaryDir m_dir;
    TDataModule1 m_db;
    FakeService m_service;
    std::unique_ptr<TssnRWLogFile> m_log;
    std::unique_ptr<TssnRWLogFile> m_opLog;
    std::unique_ptr<DeviceLink> m_link;
    std::unique_ptr<SwipeIntake> m_intake;
};

TEST_F(SwipeIntakeTest, StoresTheRowWithTheHoldersData)
{
    addCard(QStringLiteral("0003768241"), QStringLiteral("王五"), QDate(2030, 6, 1));
    QSignalSpy listChanged(m_intake.get(), &SwipeIntake::swipeListChanged);
    m_intake->onSwipeReported(swipe(0x12, 0x03, 3768241, 1));

    const SqlRows rows = swipes();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("opt")).toString(), QStringLiteral("注册卡"));
    EXPECT_EQ(rows.value(0, QStringLiteral("CardID")).toString(), QStringLiteral("0003768241"));
    // The reader's place comes from the report (0x12 gives 12, 0x03 gives 3), while the holder's
    // 7, 2 and 301 below come from ZhuHuCard.
    EXPECT_EQ(rows.value(0, QStringLiteral("trgDongHao")).toInt(), 12);
    EXPECT_EQ(rows.value(0, QStringLiteral("trgDanYuanHao")).toInt(), 3);
    EXPECT_EQ(rows.value(0, QStringLiteral("XinMing")).toString(), QStringLiteral("王五"));
    EXPECT_EQ(rows.value(0, QStringLiteral("DongHao")).toInt(), 7);
    EXPECT_EQ(rows.value(0, QStringLiteral("DanYuanHao")).toInt(), 2);
    EXPECT_EQ(rows.value(0, QStringLiteral("FangHao")).toInt(), 301);
    EXPECT_EQ(dialect::readDateTime(rows.value(0, QStringLiteral("occur"))), QDateTime(kToday, QTime(9, 30, 0)));
    // The expiry was given as a date alone and comes out as one second past midnight of that day,
    // so a comparison with plain midnight would fail.
    EXPECT_EQ(
        dialect::readDateTime(rows.value(0, QStringLiteral("ExpDate"))), QDateTime(QDate(2030, 6, 1), QTime(0, 0, 1)));
    EXPECT_EQ(listChanged.count(), 1);
    EXPECT_EQ(m_link->newSwipeFlag(), 1);
    EXPECT_TRUE(m_prompt.shown().isEmpty());

    // The live list's statement runs on the store.
    const SqlRows live = m_db.Query(kSwipeListStatement);
    ASSERT_TRUE(live.ok) << live.error.toStdString();
    EXPECT_EQ(live.size(), 1);
}

struct StationCase {
    const char* name;
    QString station;
};

class StationTable : public SwipeIntakeTest, public ::testing::WithParamInterface<StationCase> { };

// Stations sharing a database tell their swipes apart by the stored name; a
// single station stores none.
TEST_P(StationTable, StoresTheStationsNameWithEverySwipe)
{
    // The name is set after attach(), and both swipes of the batch that follows must carry it.
    m_intake->setStationName(GetParam().station);
    m_intake->onSwipesReported({ swipe(0x01, 0x02, 11, 1), swipe(0x01, 0x02, 12, 0) });
    const SqlRows rows = m_db.Query(QStringLiteral("select StationName from HistReadCard order by idx"));
    ASSERT_TRUE(rows.ok) << rows.error.toStdString();
    ASSERT_EQ(rows.size(), 2);
    for (qsizetype r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rows.value(r, QStringLiteral("StationName")).toString(), GetParam().station);
}

INSTANTIATE_TEST_SUITE_P(Swipes, StationTable,
    ::testing::Values(StationCase { "Single", QString() }, StationCase { "Named", QStringLiteral("东门岗亭") }),
    [](const auto& info) { return std::string(info.param.name); });

// The four status texts come from two questions: is the card registered, and did the door accept
// it. An unregistered card gets the text Null as its holder's name, not a database null.
struct StatusCase {
    const char* name;
    quint32 card;
    quint8 verdict;
    QString status;
    QString cardText;
    QString xinMing;
};
// GoogleTest finds this by argument lookup and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.name;
}

class StatusTable : public SwipeIntakeTest, public ::testing::WithParamInterface<StatusCase> { };

TEST_P(StatusTable, StoresTheStatusText)
{
    addCard(QStringLiteral("0000000042"), QStringLiteral("持卡"), QDate(2030, 1, 1));
    // 16777215 is 0x00FFFFFF, which is what 0xFFFFFFFF would become if cut to 24 bits. With this
    // card registered, such a cut would show up as a wrong holder and status.
    addCard(QStringLiteral("0016777215"), QStringLiteral("满位"), QDate(2030, 1, 1));
    const StatusCase& c = GetParam();
    m_intake->onSwipeReported(swipe(0x01, 0x01, c.card, c.verdict));
    const SqlRows rows = swipes();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("opt")).toString(), c.status);
    EXPECT_EQ(rows.value(0, QStringLiteral("CardID")).toString(), c.cardText);
    EXPECT_EQ(rows.value(0, QStringLiteral("XinMing")).toString(), c.xinMing);
}

// The refused unknown card has verdict 7: only 1 is seen to accept, so a plain test for non-zero
// would give the wrong status here.
INSTANTIATE_TEST_SUITE_P(Swipes, StatusTable,
    ::testing::Values(StatusCase { "RegisteredAccepted", 42, 1, QStringLiteral("注册卡"), QStringLiteral("0000000042"),
                          QStringLiteral("持卡") },
        StatusCase { "RegisteredRefused", 42, 0, QStringLiteral("过期卡"), QStringLiteral("0000000042"),
            QStringLiteral("持卡") },
        StatusCase {
            "UnknownAccepted", 43, 1, QStringLiteral("有效卡"), QStringLiteral("0000000043"), QStringLiteral("Null") },
        StatusCase {
            "UnknownRefused", 43, 7, QStringLiteral("无效卡"), QStringLiteral("0000000043"), QStringLiteral("Null") },
        // All 32 bits are kept: the number is not cut to the registered 0016777215.
        StatusCase { "Above24Bits", 0xFFFFFFFFu, 1, QStringLiteral("有效卡"), QStringLiteral("4294967295"),
            QStringLiteral("Null") },
        StatusCase { "Just24Bits", 0x00FFFFFFu, 1, QStringLiteral("注册卡"), QStringLiteral("0016777215"),
            QStringLiteral("满位") }),
    [](const auto& info) { return std::string(info.param.name); });

// The type of the expiry matters as well as its value: a date or date-time is stored as it is, a
// string marks a registered card whose expiry is null.
struct ExpiryCase {
    const char* name;
    QVariant expiry; // invalid: the card is not registered
    bool withdrawn;
};
void PrintTo(const ExpiryCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExpiryTable : public SwipeIntakeTest, public ::testing::WithParamInterface<ExpiryCase> { };

TEST_P(ExpiryTable, WithdrawsOnlyAnExpiredCard)
{
    const ExpiryCase& c = GetParam();
    if (c.expiry.isValid())
        addCard(QStringLiteral("0000000077"), QStringLiteral("到期"), c.expiry);
    // addCard has already stored the marker string, so it is replaced by a real null. The update
    // needs no condition, as this is the only card in the table.
    if (c.expiry.isValid() && c.expiry.metaType() == QMetaType::fromType<QString>()) {
        ASSERT_TRUE(m_db.Exec(QStringLiteral("update ZhuHuCard set ExpDate = null"), {}));
    }

    m_intake->onSwipeReported(swipe(0x12, 0x03, 77, 1));
    // The swipe is stored whether or not the card has expired; expiry only decides what is sent to
    // the door.
    EXPECT_EQ(swipes().size(), 1);
    EXPECT_TRUE(m_service.sent.isEmpty()); // never before the delay

    if (!c.withdrawn) {
        EXPECT_EQ(m_intake->pendingWithdrawals(), 0);
        // No withdrawal may even be scheduled. Looking at the requested delays catches a timer
        // that simply has not fired yet.
        EXPECT_FALSE(m_pacer.requested().contains(kWithdrawDelayMs));
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_service.sent.isEmpty());
        return;
    }
    // The pacer records the delay as it was asked for, not as shortened for the test. The list
    // also shows that nothing else asked for a delay.
    EXPECT_EQ(m_pacer.requested(), QList<int> { 5000 });
    EXPECT_EQ(m_intake->pendingWithdrawals(), 1);
    ASSERT_TRUE(waitUntil([this] { return m_intake->pendingWithdrawals() == 0; }));
    ASSERT_EQ(m_service.sent.size(), 1);
    // The first 7 bytes are the outer frame's header, and the 12 after them are the card command.
    // It is addressed to building 12, unit 3, the host that read the card, not to the holder's
    // home.
    EXPECT_EQ(m_service.sent[0].mid(7, 12),
        CardCommand(kCommandCardDelete, *CardNumber::parse(u"0000000077"), QStringLiteral("12"), QStringLiteral("3")));
    EXPECT_TRUE(debugLog().contains(QStringLiteral("删除卡：卡号：0000000077，栋号：12，单元号：3")));
    // The withdrawal is recorded as pending at that host for the blacklist download.
    const SqlRows door = m_db.Query(QStringLiteral("select DelFlag, DownloadFlag from CardidNDoor where CardID = "
                                                   "'0000000077' and DongHao = 12 and DanYuanHao = 3"));
    ASSERT_EQ(door.size(), 1);
    EXPECT_EQ(door.value(0, QStringLiteral("DelFlag")).toInt(), 1);
    EXPECT_EQ(door.value(0, QStringLiteral("DownloadFlag")).toInt(), 0);
}

// The boundary is the clock's day, 2026-01-15: a card expiring on the 15th is still good all that
// day, one that expired on the 14th is withdrawn.
INSTANTIATE_TEST_SUITE_P(Expiry, ExpiryTable,
    ::testing::Values(ExpiryCase { "ExpiresToday", QDate(2026, 1, 15), false },
        ExpiryCase { "ExpiresTomorrow", QDate(2026, 1, 16), false },
        ExpiryCase { "ExpiredYesterday", QDate(2026, 1, 14), true },
        // Only the day counts: the expiry's own time of day does not.
        ExpiryCase { "TodayLateInTheDay", QDateTime(QDate(2026, 1, 15), QTime(23, 59, 59)), false },
        // A card without an expiry date does not expire.
        ExpiryCase { "NoExpiryDate", QStringLiteral("null"), false },
        ExpiryCase { "NotRegistered", QVariant(), false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwipeIntakeTest, WindowKeepsWorkingWhileAWithdrawalWaits)
{
    addCard(QStringLiteral("0000000077"), QStringLiteral("到期"), QDate(2025, 12, 31));
    m_intake->onSwipeReported(swipe(0x12, 0x03, 77, 1));
    m_intake->onSwipeReported(swipe(0x12, 0x04, 77, 1));
    // Card 78 is not registered, so it adds a third row but no third withdrawal.
    m_intake->onSwipeReported(swipe(0x12, 0x03, 78, 1));
    EXPECT_EQ(swipes().size(), 3);
    EXPECT_EQ(m_intake->pendingWithdrawals(), 2);
    ASSERT_TRUE(waitUntil([this] { return m_intake->pendingWithdrawals() == 0; }));
    // One withdrawal per swipe of the expired card, each to the host that read it.
    ASSERT_EQ(m_service.sent.size(), 2);
    // Byte 4 after the 7-byte outer header is the unit. The commands leave in the order of the
    // swipes, unit 3 before unit 4.
    EXPECT_EQ(static_cast<quint8>(m_service.sent[0][7 + 4]), 0x03);
    EXPECT_EQ(static_cast<quint8>(m_service.sent[1][7 + 4]), 0x04);
}

TEST_F(SwipeIntakeTest, CardWithoutExpiryIsStoredWithNoExpiryAndKeepsItsNull)
{
    addCard(QStringLiteral("0000000077"), QStringLiteral("长期"), QVariant());
    m_intake->onSwipeReported(swipe(0x12, 0x03, 77, 1));
    const SqlRows rows = swipes();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("opt")).toString(), QStringLiteral("注册卡"));
    EXPECT_TRUE(rows.value(0, QStringLiteral("ExpDate")).isNull());
    EXPECT_EQ(m_intake->pendingWithdrawals(), 0);
    // The look-up must not write a made-up expiry back to the card's own record.
    EXPECT_TRUE(
        m_db.Query(QStringLiteral("select ExpDate from ZhuHuCard")).value(0, QStringLiteral("ExpDate")).isNull());
    EXPECT_FALSE(CardExpiredOn(CardExpiry(QVariant()), kToday.addYears(50)));
}

// A box whose event loop dispatches what arrives while it is open.
class LoopingPrompt final : public Prompt {
public:
    // Calls whileOpen before answering, so whatever it dispatches runs inside the caller that
    // opened the box. A second box opened from there would raise depth to 2, and maxDepth keeps
    // that after both have closed.
    PromptAnswer ask(const PromptRequest& request) override
    {
        shown.append(request.text);
        maxDepth = std::max(maxDepth, ++depth);
        if (whileOpen)
            whileOpen();
        --depth;
        return PromptAnswer::Abort;
    }
    QStringList shown;
    int depth = 0;
    int maxDepth = 0;
    std::function<void()> whileOpen;
};

TEST_F(SwipeIntakeTest, RefusedSwipesAreKeptAndWrittenInOrderWithOneBoxAtATime)
{
    LoopingPrompt boxes;
    installPrompt(&boxes);
    m_pacer = TestPacer(1); // the real delays: nothing fires by itself meanwhile
    addCard(QStringLiteral("0000000077"), QStringLiteral("到期"), QDate(2025, 12, 31));
    // Only the swipe table goes away. The look-up in ZhuHuCard still works, so the intake knows
    // that card 77 has expired although its row is refused.
    ASSERT_TRUE(m_db.Exec(QStringLiteral("alter table HistReadCard rename to HistReadCardAway"), {}));

    // While the box is open, 200 more swipes arrive and each batch fails.
    boxes.whileOpen = [this] {
        for (int i = 1; i <= 200; ++i)
            m_link->receiveDatagram(BuildOuterFrame(BuildSwipeReport(0x01, 0x01, 1000 + i, 1)));
        // This runs the event loop inside the open box, so the link delivers the 200 reports while
        // the first failure is still being handled.
        waitUntil([this] { return m_link->pendingReports() == 0; });
    };
    m_intake->onSwipeReported(swipe(0x12, 0x03, 77, 1));
    // The local prompt is swapped out here so that the rest of the test, and the objects torn down
    // later, do not use it.
    installPrompt(&m_prompt);

    EXPECT_EQ(boxes.shown, QStringList { kSwipeStoreErrorText });
    EXPECT_EQ(boxes.maxDepth, 1);
    EXPECT_EQ(m_intake->unstoredSwipes(), 201);
    // The first swipe fails alone, and the 200 fail in at least one more batch. How many batches
    // the link forms is not fixed, so only the lower bound is checked.
    EXPECT_GE(m_intake->storeFailures(), 2);
    // Each failure but the first, which has the box, counts as a suppressed warning.
    EXPECT_EQ(m_intake->suppressedWarnings(), m_intake->storeFailures() - 1);
    EXPECT_EQ(operationLog().count(QStringLiteral("写读卡记录错误：")), 1);
    // The later steps still ran: the expired card waits for its withdrawal.
    EXPECT_EQ(m_intake->pendingWithdrawals(), 1);

    // The store works again: the next swipe writes the kept ones first.
    ASSERT_TRUE(m_db.Exec(QStringLiteral("alter table HistReadCardAway rename to HistReadCard"), {}));
    QSignalSpy listChanged(m_intake.get(), &SwipeIntake::swipeListChanged);
    m_intake->onSwipeReported(swipe(0x01, 0x01, 5000, 1));
    EXPECT_EQ(m_intake->unstoredSwipes(), 0);
    const SqlRows rows = swipes();
    // 201 kept swipes and the new one. Row 0 is card 77, rows 1 to 200 are cards 1001 to 1200, and
    // row 201 is card 5000.
    ASSERT_EQ(rows.size(), 202);
    EXPECT_EQ(rows.value(0, QStringLiteral("CardID")).toString(), QStringLiteral("0000000077"));
    for (int i = 1; i <= 200; ++i)
        ASSERT_EQ(rows.value(i, QStringLiteral("CardID")).toString(), SwipeCardNumberText(1000 + i)) << i;
    EXPECT_EQ(rows.value(201, QStringLiteral("CardID")).toString(), QStringLiteral("0000005000"));
    // Kept and new swipes are announced by one signal that carries their total, so the list is
    // refreshed once rather than 202 times.
    ASSERT_EQ(listChanged.count(), 1);
    EXPECT_EQ(listChanged[0][0].toInt(), 202);
    EXPECT_TRUE(operationLog().contains(QStringLiteral("读卡记录已补写，共 202 条")));
}

TEST_F(SwipeIntakeTest, KeptSwipesAreBoundedAndTheDroppedCounted)
{
    m_intake->setMaxUnstored(50);
    ASSERT_TRUE(m_db.Exec(QStringLiteral("alter table HistReadCard rename to HistReadCardAway"), {}));
    for (int i = 0; i < 80; ++i)
        m_intake->onSwipeReported(swipe(0x01, 0x01, 100 + i, 1));
    EXPECT_EQ(m_prompt.shown().size(), 80) << "the scripted box closes at once: nothing to stack";
    EXPECT_EQ(m_intake->unstoredSwipes(), 50);
    // With room for 50, the 80 swipes leave 30 over.
    EXPECT_EQ(m_intake->droppedSwipes(), 30);
    ASSERT_TRUE(m_db.Exec(QStringLiteral("alter table HistReadCardAway rename to HistReadCard"), {}));
    // No new swipe needed: the retry writes them.
    ASSERT_TRUE(waitUntil([this] { return m_intake->unstoredSwipes() == 0; }, kStoreRetryMs * 3));
    const SqlRows rows = swipes();
    ASSERT_EQ(rows.size(), 50);
    // The last row is card 149, so cards 100 to 149 were kept and 150 to 179 dropped: a full store
    // refuses the newest swipes and leaves the older ones in place.
    EXPECT_EQ(rows.value(49, QStringLiteral("CardID")).toString(), SwipeCardNumberText(149));
    EXPECT_TRUE(operationLog().contains(QStringLiteral("读卡记录未能保存而丢弃 30 条")));
}

TEST_F(SwipeIntakeTest, WaitingWithdrawalsAreSentWhenTheStationCloses)
{
    addCard(QStringLiteral("0000000077"), QStringLiteral("到期"), QDate(2025, 12, 31));
    m_pacer = TestPacer(1); // the real 5 s: the close comes first
    m_intake->onSwipeReported(swipe(0x12, 0x03, 77, 1));
    m_intake->onSwipeReported(swipe(0x12, 0x04, 77, 1));
    ASSERT_EQ(m_intake->pendingWithdrawals(), 2);
    // Picks out the withdrawal timers by their interval. Qt's coarse timers may be off by 5
    // percent, which on 5000 ms is a quarter of a second, hence the precise type.
    for (const QTimer* timer : m_intake->findChildren<QTimer*>()) {
        if (timer->isActive() && timer->interval() == kWithdrawDelayMs) {
            EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
        }
    }
    // finish() sends what is still waiting without letting the 5 seconds pass, in the order of the
    // swipes.
    m_intake->finish();
    EXPECT_EQ(m_intake->pendingWithdrawals(), 0);
    ASSERT_EQ(m_service.sent.size(), 2);
    EXPECT_EQ(static_cast<quint8>(m_service.sent[0][7 + 4]), 0x03);
    EXPECT_EQ(static_cast<quint8>(m_service.sent[1][7 + 4]), 0x04);
    EXPECT_EQ(debugLog().count(QStringLiteral("删除卡：卡号：0000000077")), 2);
    // Gives a timer that was left running the chance to send a second time.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_service.sent.size(), 2) << "sent once";
}

TEST_F(SwipeIntakeTest, StationClosedDuringAnOutageWritesItsSwipesAtTheNextStartOnce)
{
    const QString spool = m_dir.filePath(kSwipeSpoolFileName);
    m_intake->useSpool(spool);
    addCard(QStringLiteral("0000000042"), QStringLiteral("持卡"), QDate(2030, 1, 1));
    ASSERT_TRUE(m_db.Exec(QStringLiteral("alter table HistReadCard rename to HistReadCardAway"), {}));
    QStringList expected;
    for (quint32 i = 1; i <= 5; ++i) {
        // Card 42 comes five times from the same reader with the clock standing still, so these
        // swipes are equal in everything reported. All five must still be stored, so their keys
        // have to differ by something other than the report's content.
        m_intake->onSwipesReported({ swipe(0x01, 0x01, 100 + i, 1), swipe(0x01, 0x02, 42, 1) });
        expected << SwipeCardNumberText(100 + i) << QStringLiteral("0000000042");
    }
    EXPECT_EQ(m_intake->unstoredSwipes(), 10);
    EXPECT_EQ(SwipeSpool(spool).load().swipes.size(), 10) << "each refused batch is on disk";
    m_intake->finish();
    EXPECT_TRUE(operationLog().contains(QStringLiteral("10 条已暂存于"))) << operationLog().toStdString();
    // The old intake is gone before the table comes back, so the rows below can only have come
    // through the spool.
    m_intake.reset();
    ASSERT_TRUE(m_db.Exec(QStringLiteral("alter table HistReadCardAway rename to HistReadCard"), {}));
    QFile file(spool);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are saved now because the next start empties the file; they are put back later to
    // replay the same spool.
    const QByteArray leftBehind = file.readAll();
    file.close();

    const auto start = [&] {
        m_intake = std::make_unique<SwipeIntake>(m_db, *m_link, m_log.get(), m_opLog.get());
        m_intake->useSpool(spool);
        m_intake->attach();
    };
    const auto cards = [&] {
        QStringList stored;
        const SqlRows rows = swipes();
        for (qsizetype i = 0; i < rows.size(); ++i)
            stored << rows.value(i, QStringLiteral("CardID")).toString();
        return stored;
    };
    start();
    EXPECT_EQ(m_intake->unstoredSwipes(), 0);
    EXPECT_EQ(cards(), expected) << "in the order they arrived";
    EXPECT_EQ(swipes().value(1, QStringLiteral("XinMing")).toString(), QStringLiteral("持卡"));
    EXPECT_EQ(QFileInfo(spool).size(), 0) << "emptied once the rows are committed";

    // The same spool again, as a station killed after the commit but before
    // the file was emptied leaves it: no row is written twice.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(leftBehind);
    file.close();
    // The running intake is dropped before start(), since assigning a new one would build it while
    // the old one still existed on the same spool.
    m_intake.reset();
    start();
    EXPECT_EQ(cards(), expected);
    // Ten rows with ten different keys: the replayed swipes were recognised by the keys saved in
    // the spool.
    EXPECT_EQ(m_db.Query(QStringLiteral("select count(distinct SwipeKey) as n from HistReadCard"))
                  .value(0, QStringLiteral("n"))
                  .toInt(),
        10);

    // Taking up an already stored spool must not block or swallow what comes after it.
    m_intake->onSwipeReported(swipe(0x01, 0x01, 999, 1));
    EXPECT_EQ(cards().size(), 11);
    EXPECT_EQ(cards().last(), SwipeCardNumberText(999));
}

TEST_F(SwipeIntakeTest, SpoolThatCannotBeReadIsLeftAlone)
{
    // Something that is no file where the spool belongs.
    const QString spool = m_dir.filePath(kSwipeSpoolFileName);
    // A folder with something in it can neither be opened as a file nor removed as one, so the
    // intake has to do without a spool.
    ASSERT_TRUE(QDir().mkpath(spool + QStringLiteral("/kept")));
    m_intake->useSpool(spool);
    // An empty path tells that no spool is in use; swipes that cannot be stored are then kept in
    // memory only.
    EXPECT_TRUE(m_intake->spoolFile().isEmpty());
    EXPECT_TRUE(operationLog().contains(QStringLiteral("本次运行不使用暂存文件"))) << operationLog().toStdString();
    EXPECT_TRUE(QFileInfo::exists(spool + QStringLiteral("/kept")));
    m_intake->onSwipeReported(swipe(0x01, 0x01, 5, 1));
    EXPECT_EQ(swipes().size(), 1) << "the swipes are still stored";
}

TEST_F(SwipeIntakeTest, SwipesWhoseLookUpsFailAreLookedUpWhenWritten)
{
    m_intake->useSpool(m_dir.filePath(kSwipeSpoolFileName));
    addCard(QStringLiteral("0000000042"), QStringLiteral("持卡"), QDate(2030, 1, 1));
    addCard(QStringLiteral("0000000077"), QStringLiteral("到期"), QDate(2025, 12, 31));
    ASSERT_TRUE(m_db.Exec(QStringLiteral("alter table ZhuHuCard rename to ZhuHuCardAway"), {}));

    // HistReadCard itself would take these rows. They are held back because a failed look-up is
    // not the same as a card that was not found, and would otherwise store holders as unknown.
    m_intake->onSwipesReported({ swipe(0x12, 0x03, 42, 1), swipe(0x12, 0x03, 77, 1) });
    EXPECT_EQ(swipes().size(), 0) << "not stored as cards that are not registered";
    EXPECT_EQ(m_intake->unstoredSwipes(), 2);
    EXPECT_EQ(m_intake->pendingWithdrawals(), 0) << "nothing is known about the cards yet";
    ASSERT_FALSE(m_prompt.shown().isEmpty());
    EXPECT_EQ(m_prompt.shown().front().text, kSwipeStoreErrorText);

    ASSERT_TRUE(m_db.Exec(QStringLiteral("alter table ZhuHuCardAway rename to ZhuHuCard"), {}));
    ASSERT_TRUE(m_intake->retryUnstored());
    const SqlRows rows = swipes();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.value(0, QStringLiteral("opt")).toString(), QStringLiteral("注册卡"));
    EXPECT_EQ(rows.value(0, QStringLiteral("XinMing")).toString(), QStringLiteral("持卡"));
    EXPECT_EQ(rows.value(0, QStringLiteral("FangHao")).toInt(), 301);
    EXPECT_EQ(rows.value(1, QStringLiteral("XinMing")).toString(), QStringLiteral("到期"));
    // The expired card is withdrawn now that its look-up succeeded, once.
    EXPECT_EQ(m_intake->pendingWithdrawals(), 1);
    ASSERT_TRUE(waitUntil([this] { return m_intake->pendingWithdrawals() == 0; }));
    // The first attempt must not have left a withdrawal of its own behind: card 77 gives one
    // command over both attempts, and card 42, valid until 2030, gives none.
    EXPECT_EQ(m_service.sent.size(), 1);
}

// Datagrams through the link's receive path, as the forwarding service
// delivers them.
struct DatagramCase {
    const char* name;
    QByteArray datagram;
    int rows;
    // Compared only when a row is expected, so the dropped cases leave it empty.
    QString cardText;
};
void PrintTo(const DatagramCase& c, std::ostream* os)
{
    *os << c.name;
}

class DatagramTable : public SwipeIntakeTest, public ::testing::WithParamInterface<DatagramCase> { };

TEST_P(DatagramTable, StoresEachSwipeOnce)
{
    const DatagramCase& c = GetParam();
    // Only queues the report; the row appears once the event loop has run, which is why the
    // pending count is waited for first.
    m_link->receiveDatagram(c.datagram);
    ASSERT_TRUE(waitUntil([this] { return m_link->pendingReports() == 0; }));
    const SqlRows rows = swipes();
    ASSERT_EQ(rows.size(), c.rows);
    if (c.rows == 1) {
        EXPECT_EQ(rows.value(0, QStringLiteral("CardID")).toString(), c.cardText);
        // Every case that stores a row is a refused, unregistered card: one is sent with verdict
        // 0, the other loses its verdict 1 to the cut.
        EXPECT_EQ(rows.value(0, QStringLiteral("opt")).toString(), QStringLiteral("无效卡"));
    }
}

QByteArray swipeDatagram(quint32 card, quint8 verdict)
{
    return BuildOuterFrame(BuildSwipeReport(0x01, 0x02, card, verdict));
}

// The lengths are 7 bytes of outer header plus the inner bytes kept: 9 end within the card number,
// 11 hold all of it but not the verdict. The number 0x01020304 is 16909060, stored padded to ten
// digits.
INSTANTIATE_TEST_SUITE_P(Datagrams, DatagramTable,
    ::testing::Values(DatagramCase { "Whole", swipeDatagram(0x01020304, 0), 1, QStringLiteral("0016909060") },
        // Cut in the card number: no number to store, nothing is made up.
        DatagramCase { "CutInTheCardNumber", swipeDatagram(0x01020304, 1).left(7 + 9), 0, QString() },
        // Ends before the verdict: stored as not accepted.
        DatagramCase {
            "EndsBeforeTheVerdict", swipeDatagram(0x01020304, 1).left(7 + 11), 1, QStringLiteral("0016909060") },
        DatagramCase { "OnlyTheType", swipeDatagram(0x01020304, 1).left(7 + 2), 0, QString() },
        DatagramCase { "UnknownType",
            BuildOuterFrame(BuildInnerFrame(0x75, 1, 2, QByteArrayView("\x01\x02\x03\x04\x01", 5))), 0, QString() },
        DatagramCase { "Acknowledgement", BuildOuterFrame(BuildAckReport(1, 2, 1)), 0, QString() }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwipeIntakeTest, ShortSwipeReportIsDroppedWithATraceOfItsBytes)
{
    // Four inner bytes are enough to be known as a swipe report but too few for a card number. The
    // trace shows the third byte, 0x0D, in decimal as 13 and the others in hexadecimal.
    m_link->receiveDatagram(BuildOuterFrame(QByteArray("\x5A\x74\x0D\x12", 4)));
    ASSERT_TRUE(waitUntil([this] { return m_link->pendingReports() == 0; }));
    EXPECT_EQ(swipes().size(), 0);
    EXPECT_EQ(m_link->droppedSwipeReports(), 1);
    EXPECT_TRUE(debugLog().contains(QStringLiteral("Short swipe report dropped:  --  0x5A 0x74 13 0x12")))
        << debugLog().toStdString();
}

TEST_F(SwipeIntakeTest, FloodOfReportsGivesOneRowPerReport)
{
    constexpr int kReports = 300;
    QSignalSpy listChanged(m_intake.get(), &SwipeIntake::swipeListChanged);
    // The event loop does not run between the datagrams, so all 300 are waiting when the first is
    // handled.
    for (int i = 0; i < kReports; ++i)
        m_link->receiveDatagram(swipeDatagram(static_cast<quint32>(1000 + i), 1));
    ASSERT_TRUE(waitUntil([this] { return m_link->pendingReports() == 0; }));
    const SqlRows rows
        = m_db.Query(QStringLiteral("select count(*) as n, count(distinct CardID) as d from HistReadCard"));
    EXPECT_EQ(rows.value(0, QStringLiteral("n")).toInt(), kReports);
    // The card numbers 1000 to 1299 are all different, so an equal count of rows and of distinct
    // cards rules out a loss that a doubled row would hide.
    EXPECT_EQ(rows.value(0, QStringLiteral("d")).toInt(), kReports);
    // Arrived together, stored together: the list is told once.
    ASSERT_EQ(listChanged.count(), 1);
    EXPECT_EQ(listChanged[0][0].toInt(), kReports);
}

} // namespace

// A database from a station that predates the swipe's expiry column gets the
// column at start-up, so the first swipe is stored rather than refused.
TEST_F(SwipeIntakeTest, OlderDatabaseTakesSwipesAfterStartUp)
{
    ASSERT_TRUE(m_db.ExecSql(QStringLiteral("alter table HistReadCard drop column ExpDate")));
    // The database is closed and opened again as at a station's start, so the upgrade meets a file
    // that already lacks the column.
    m_db.close();
    ASSERT_TRUE(m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
    // Opening alone must not add the column; otherwise the test would not show that UpgradeSchema
    // does.
    ASSERT_FALSE(m_db.FieldExists(QStringLiteral("HistReadCard"), QStringLiteral("ExpDate")));
    m_db.UpgradeSchema();
    EXPECT_TRUE(m_db.FieldExists(QStringLiteral("HistReadCard"), QStringLiteral("ExpDate")));
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << m_prompt.texts().join(u'\n').toStdString();

    addCard(QStringLiteral("0003768241"), QStringLiteral("王五"), QDate(2030, 6, 1));
    m_intake->onSwipeReported(swipe(0x12, 0x03, 3768241, 1));
    // An unregistered card has no expiry to store, so both kinds of row are tried against the
    // added column.
    m_intake->onSwipeReported(swipe(0x12, 0x03, 42, 0));
    ASSERT_TRUE(waitUntil([this] { return swipes().size() == 2; }));
    EXPECT_EQ(dialect::readDateTime(swipes().value(0, QStringLiteral("ExpDate"))),
        QDateTime(QDate(2030, 6, 1), QTime(0, 0, 1)));
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << m_prompt.texts().join(u'\n').toStdString();
}
