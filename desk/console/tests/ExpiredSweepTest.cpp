/*
 * Runs the sweep of expired cards and the download of their deletions against a real database in a
 * temporary folder and simulated door hosts on loopback. The sweep turns the authorisations of
 * expired cards to DelFlag 1 and DownloadFlag 0, which makes them pending; the download then sends
 * one deletion per pending row and sets DownloadFlag to 1 once the host has acknowledged it. The
 * tests follow this through flags(), where "1/0" is pending and "1/1" is done, and through the
 * cards left in the simulated hosts.
 */
#include "console/ExpiredSweep.h"
#include "data/DataModule.h"
#include "link/AckWait.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"
#include "sim/DoorSim.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TestPacer.h"

#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace desk;
using namespace Qt::StringLiterals;

namespace {

QHostAddress ip(const char* text)
{
    return QHostAddress(QString::fromLatin1(text));
}

quint8 packed(int n)
{
    return PackedByte(QString::number(n));
}

// The tests pass this day to the sweep themselves, so the expiry dates below do not depend on the
// clock.
const QDate kToday(2026, 1, 15);

// Collects the finished steps and, through `onAttempt`, lets a test run code in the middle of a
// download.
class Progress final : public DownloadObserver {
public:
    void stepFinished(const DownloadProgress& p) override { finished.append(p); }
    void attemptStarted(const DownloadProgress& p) override
    {
        if (onAttempt)
            onAttempt(p);
    }
    QList<DownloadProgress> finished;
    std::function<void(const DownloadProgress&)> onAttempt;
};

// An estate on loopback: converter 127.0.36.2 with door hosts 1-1 and 1-2,
// both holding the cards their rows say were downloaded.
class Sweep : public ::testing::Test {
protected:
    void SetUp() override
    {
        installPacer(&m_pacer);
        installPrompt(&m_prompt);
        ASSERT_TRUE(m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
        m_db.UpgradeSchema();

        // Binding to port 0 lets the system pick a free port; the probe is closed again so that
        // the simulator can take that port.
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(ip("127.0.36.2"), 0));
        const quint16 port = probe.localPort();
        probe.close();
        const int converter = m_sim.addConverter({ ip("127.0.36.2"), port });
        for (const int unit : { 1, 2 }) {
            ASSERT_TRUE(m_sim.addHost(converter, packed(1), packed(unit)));
            m_routes.add(packed(1), packed(unit), ip("127.0.36.2"));
        }
        QString error;
        ASSERT_TRUE(m_sim.start(&error)) << error.toStdString();
        m_forwarder.setConfig({ 0, port, QHostAddress(), ip("127.0.0.1") });
        ASSERT_TRUE(m_link.start()) << m_forwarder.errorText().toStdString();
        // The station's port is read from the forwarder, so this comes after the link has started.
        m_sim.setStation({ ip("127.0.0.1"), m_forwarder.boundPort() });

        // Four cards with five authorisation rows in all, since card 1001 has one for each host.
        card(1001, QDate(2026, 1, 10), { 1, 2 }, true); // expired, downloaded to both hosts
        card(1002, QVariant(), { 1 }, true); // no expiry date
        card(1003, kToday, { 1 }, true); // expires today: still good
        card(1004, kToday.addDays(-1), { 2 }, false); // expired, never downloaded
    }
    void TearDown() override
    {
        // The link stops while the pacer and prompt are still installed; both are then taken out
        // before the fixture's members they point to are destroyed.
        m_link.stop();
        installPrompt(nullptr);
        installPacer(nullptr);
    }

    void card(quint32 number, const QVariant& expiry, const QList<int>& units, bool downloaded)
    {
        // Padded to the ten digits the tables use: 1001 is stored as "0000001001".
        const QString id = QStringLiteral("%1").arg(number, 10, 10, QChar(u'0'));
        ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into ZhuHuCard (CardID, DongHao, DanYuanHao, FangHao, ExpDate) "
                                             "values (:c, 1, 1, 101, :e)"),
            { { QStringLiteral("c"), id }, { QStringLiteral("e"), expiry } }));
        for (const int unit : units) {
            ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, "
                                                 "DownloadFlag) values (:c, 1, :u, false, :d)"),
                { { QStringLiteral("c"), id }, { QStringLiteral("u"), unit }, { QStringLiteral("d"), downloaded } }));
            // The host gets the card only when the row says so, so that database and host agree at
            // the start.
            if (downloaded)
                host(unit).cards.insert(number);
        }
    }
    // The result of the look-up is dereferenced unchecked, so `unit` has to be 1 or 2, the hosts
    // added in SetUp().
    sim::SimHost& host(int unit) { return *m_sim.host(packed(1), packed(unit)); }
    // "card@unit:DelFlag/DownloadFlag" for every authorisation.
    QStringList flags()
    {
        QStringList out;
        const SqlRows rows = m_db.Query(QStringLiteral(
            "select CardID, DanYuanHao, DelFlag, DownloadFlag from CardidNDoor order by CardID, DanYuanHao"));
        // toInt() drops the leading zeros, so a fresh row of card 1001 on unit 1 reads
        // "1001@1:0/1".
        for (qsizetype i = 0; i < rows.size(); ++i) {
            out.append(QStringLiteral("%1@%2:%3/%4")
                           .arg(rows.value(i, QStringLiteral("CardID")).toInt())
                           .arg(rows.value(i, QStringLiteral("DanYuanHao")).toInt())
                           .arg(rows.value(i, QStringLiteral("DelFlag")).toInt())
                           .arg(rows.value(i, QStringLiteral("DownloadFlag")).toInt()));
        }
        return out;
    }

    // 3 s waits become 300 ms on loopback.
    TestPacer m_pacer { 10 };
    ScriptedPrompt m_prompt;
    QTemporaryDir m_dir;
    TDataModule1 m_db;
    sim::DoorSim m_sim;
    InMemoryRoutes m_routes;
    // The forwarder points to the routes, the link to the forwarder and the wait to the link, so
    // the members have to stay declared in this order.
    UdpForwarder m_forwarder { {}, &m_routes };
    DeviceLink m_link { &m_forwarder, nullptr };
    AckWait m_wait { m_link };
};

TEST_F(Sweep, WithdrawsExpiredCardsAndLeavesTheOthers)
{
    EXPECT_FALSE(HasPendingBlacklist(m_db));
    const SweepResult r = ExpiredSweep(m_db, kToday);
    // Counts cards, not rows: 1001 and 1004 are expired, but with the two rows of 1001 three rows
    // become pending.
    EXPECT_EQ(r.expiredCards, 2);
    EXPECT_EQ(r.failed, 0);
    // Card 1004 was never downloaded and still becomes pending, going from 0/0 to 1/0.
    EXPECT_EQ(
        flags(), (QStringList { u"1001@1:1/0"_s, u"1001@2:1/0"_s, u"1002@1:0/1"_s, u"1003@1:0/1"_s, u"1004@2:1/0"_s }));
    EXPECT_TRUE(HasPendingBlacklist(m_db));
    EXPECT_EQ(PendingBlacklist(m_db).size(), 3);
    EXPECT_TRUE(m_prompt.shown().isEmpty());
}

// One case of the download: whether unit 2 keeps silent, and the flags and cards expected
// afterwards.
struct DownloadRow {
    const char* name;
    bool unit2Silent;
    QStringList flagsAfter;
    QList<quint32> unit2CardsAfter;
};

class BlacklistRun : public Sweep, public ::testing::WithParamInterface<DownloadRow> { };

TEST_P(BlacklistRun, DeletesFromTheHostsAndMarksOnlyWhatTheyAcknowledged)
{
    const DownloadRow& row = GetParam();
    host(2).faults.silent = row.unit2Silent;
    ExpiredSweep(m_db, kToday);
    bool busy = false;
    BlacklistDownload download(m_db, m_wait, [&busy] { return busy; });
    Progress progress;
    const BlacklistReport report = download.run(&progress);

    ASSERT_FALSE(report.refused);
    EXPECT_EQ(report.download.end, RunEnd::Completed);
    // A step finishes for each pending row, acknowledged or not, so the silent host gives three as
    // well.
    EXPECT_EQ(progress.finished.size(), 3);
    EXPECT_FALSE(host(1).cards.contains(1001));
    EXPECT_TRUE(host(1).cards.contains(1002));
    EXPECT_TRUE(host(1).cards.contains(1003));
    // Copied and sorted so that the comparison does not depend on the container's order.
    QList<quint32> unit2(host(2).cards.begin(), host(2).cards.end());
    std::sort(unit2.begin(), unit2.end());
    EXPECT_EQ(unit2, row.unit2CardsAfter);
    EXPECT_EQ(flags(), row.flagsAfter);
    // one try of 3 s per row and 200 ms after each
    EXPECT_EQ(m_pacer.requested().count(3000), 3);
    EXPECT_EQ(m_pacer.requested().count(200), 3);

    // A later start withdraws nothing again: acknowledged rows stay done.
    ExpiredSweep(m_db, kToday);
    // Done rows stay at 1/1 and do not fall back to 1/0, although their cards are still expired.
    EXPECT_EQ(flags(), row.flagsAfter);
}

// With unit 2 silent only 1001@1 reaches 1/1, and that host keeps card 1001. Card 1004 is missing
// from its list in both cases because it was never put there.
INSTANTIATE_TEST_SUITE_P(Hosts, BlacklistRun,
    ::testing::Values(DownloadRow { "AllAnswer", false,
                          { u"1001@1:1/1"_s, u"1001@2:1/1"_s, u"1002@1:0/1"_s, u"1003@1:0/1"_s, u"1004@2:1/1"_s }, {} },
        DownloadRow { "SilentHostRowsStayPending", true,
            { u"1001@1:1/1"_s, u"1001@2:1/0"_s, u"1002@1:0/1"_s, u"1003@1:0/1"_s, u"1004@2:1/0"_s }, { 1001 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sweep, BusyStationOrARunUnderWayRefuses)
{
    ExpiredSweep(m_db, kToday);
    const QStringList pending = flags();
    bool busy = true;
    BlacklistDownload download(m_db, m_wait, [&busy] { return busy; });
    const BlacklistReport refused = download.run();
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.refusalText, kBlacklistBusyText);
    // A refusal comes before anything is sent: no host has seen a frame and the flags are
    // unchanged.
    EXPECT_EQ(host(1).framesTaken + host(2).framesTaken, 0);
    EXPECT_EQ(flags(), pending);

    // From inside its own wait (a button pressed again while it runs).
    busy = false;
    Progress progress;
    QList<BlacklistReport> inner;
    // The hook fires on each attempt, so only the first one starts the inner run.
    progress.onAttempt = [&](const DownloadProgress&) {
        if (inner.isEmpty())
            inner.append(download.run());
    };
    const BlacklistReport outer = download.run(&progress);
    ASSERT_EQ(inner.size(), 1);
    EXPECT_TRUE(inner[0].refused);
    EXPECT_FALSE(outer.refused);
    // One frame for each of the three pending rows; the refused inner run added none.
    EXPECT_EQ(host(1).framesTaken + host(2).framesTaken, 3);
    EXPECT_FALSE(HasPendingBlacklist(m_db));
}

TEST_F(Sweep, RowsThatCannotBeSentDoNotHoldBackTheOthers)
{
    ExpiredSweep(m_db, kToday);
    // An empty card number and building 100 are the two rows that cannot be sent; they join the
    // three pending from the sweep.
    ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, DownloadFlag) "
                                         "values ('', 1, 1, true, false), ('0000001001', 100, 1, true, false)"),
        {}));
    BlacklistDownload download(m_db, m_wait);
    const BlacklistReport report = download.run();
    EXPECT_EQ(report.download.end, RunEnd::Completed);
    EXPECT_EQ(report.unsendable.size(), 2);
    EXPECT_EQ(report.marked, 3);
    // Of five pending rows three were marked, and the unsendable two are still pending.
    EXPECT_EQ(PendingBlacklist(m_db).size(), 2);
}

} // namespace
