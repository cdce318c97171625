#include "cards/CardDownload.h"
#include "CardsFixture.h"
#include "link/AckWait.h"
#include "link/ConverterRoutes.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "shell/Pacer.h"
#include "sim/DoorSim.h"
#include "testkit/TestPacer.h"

#include <QUdpSocket>

#include <functional>
#include <ostream>

using namespace desk;
using desk::testing_cards::CardsDb;

namespace {

QHostAddress ip(const char* text)
{
    return QHostAddress(QString::fromLatin1(text));
}
quint8 packed(int n)
{
    return PackedByte(QString::number(n));
}

const QString kCard = QStringLiteral("0000000100");
constexpr quint32 kCardValue = 100;

CardDoorRow r(int building, int unit, bool delFlag, bool downloadFlag)
{
    return { kCard, building, unit, delFlag, downloadFlag };
}

class StopAfter final : public DownloadObserver {
public:
    explicit StopAfter(int steps)
        : m_left(steps)
    {
    }
    void stepFinished(const DownloadProgress&) override { --m_left; }
    bool stopRequested() override { return m_left <= 0; }

private:
    int m_left;
};

// The card download against doorsim on loopback: converter 127.0.35.2 with
// the hosts 1-1, 1-2 and 2-1.
class Estate : public CardsDb {
protected:
    void SetUp() override
    {
        CardsDb::SetUp();
        installPacer(&m_pacer);
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(ip("127.0.35.2"), 0));
        const quint16 port = probe.localPort();
        probe.close();
        const int a = m_sim.addConverter({ ip("127.0.35.2"), port });
        for (const auto& [b, u] : { std::pair(1, 1), std::pair(1, 2), std::pair(2, 1) }) {
            ASSERT_TRUE(m_sim.addHost(a, packed(b), packed(u)));
            m_routes.add(packed(b), packed(u), ip("127.0.35.2"));
        }
        QString error;
        ASSERT_TRUE(m_sim.start(&error)) << error.toStdString();
        m_forwarder.setConfig({ 0, port, QHostAddress(), ip("127.0.0.1") });
        ASSERT_TRUE(m_link.start()) << m_forwarder.errorText().toStdString();
        m_sim.setStation({ ip("127.0.0.1"), m_forwarder.boundPort() });
    }
    void TearDown() override
    {
        m_link.stop();
        installPacer(nullptr);
        CardsDb::TearDown();
    }

    sim::SimHost& host(int building, int unit) { return *m_sim.host(packed(building), packed(unit)); }
    int framesTaken()
    {
        int n = 0;
        for (const sim::SimHost& h : m_sim.hosts())
            n += h.framesTaken;
        return n;
    }

    TestPacer m_pacer { 10 };
    sim::DoorSim m_sim;
    InMemoryRoutes m_routes;
    UdpForwarder m_forwarder { {}, &m_routes };
    DeviceLink m_link { &m_forwarder, nullptr };
    AckWait m_wait { m_link };
    DownloadRun m_run { m_wait };
};

struct ListCase {
    const char* name;
    QList<CardDoorRow> before;
    std::function<void(Estate&)> faults;
    DownloadFilter filter;
    AfterDownload after;
    int stopAfterSteps; // 0: no stop
    QList<CardDoorRow> rowsAfter;
    QList<int> framesPerHost; // taken by 1-1, 1-2, 2-1 (a silent host takes none)
};
void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.name;
}

class ListDownload : public Estate, public ::testing::WithParamInterface<ListCase> {
public:
    using Estate::host;
};

TEST_P(ListDownload, MarksAndClearsOnlyWhatWasAcknowledgedInThisRun)
{
    const ListCase& c = GetParam();
    for (const CardDoorRow& row : c.before)
        addDoor(row.cardId, row.building, row.unit, row.delFlag, row.downloadFlag);
    if (c.faults)
        c.faults(*this);
    // The host holds the card where it was acknowledged before.
    for (const CardDoorRow& row : c.before) {
        if (!row.delFlag || !row.downloadFlag)
            host(row.building, row.unit).cards.insert(kCardValue);
    }
    UserCardLists lists(m_db);
    ASSERT_TRUE(lists.load(*CardNumber::parse(kCard)));
    StopAfter stop(c.stopAfterSteps > 0 ? c.stopAfterSteps : 1000);
    const CardDownloadResult result = DownloadCardLists(lists, m_run, c.filter, c.after, &stop, &stop);
    EXPECT_TRUE(result.ran);
    EXPECT_EQ(doors(kCard), c.rowsAfter);
    EXPECT_EQ((QList { host(1, 1).framesTaken, host(1, 2).framesTaken, host(2, 1).framesTaken }), c.framesPerHost);
    // The lists show the database.
    EXPECT_EQ(lists.authorised().size() + lists.withdrawn().size(), c.rowsAfter.size());
    if (c.stopAfterSteps == 0) {
        EXPECT_EQ(m_pacer.requested().count(kBetweenListsMs), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Card, ListDownload,
    ::testing::Values(
        ListCase { "AllAnswerKeepFailed", { r(1, 1, false, false), r(1, 2, true, false) }, {}, DownloadFilter::Pending,
            AfterDownload::KeepFailed, 0, { r(1, 1, false, true) }, { 1, 1, 0 } },
        // A withdrawal acknowledged in an earlier run is no longer this run's.
        ListCase { "EarlierAcknowledgedWithdrawalKept", { r(1, 1, false, true), r(1, 2, true, true) }, {},
            DownloadFilter::Pending, AfterDownload::ClearWithdrawn, 0, { r(1, 1, false, true), r(1, 2, true, true) },
            { 0, 0, 0 } },
        ListCase { "DownloadAllResendsAndClears", { r(1, 1, false, true), r(1, 2, true, true) }, {},
            DownloadFilter::All, AfterDownload::ClearWithdrawn, 0, { r(1, 1, false, true) }, { 1, 1, 0 } },
        // The host never confirmed the delete: clearing must not forget it.
        ListCase { "SilentHostClearAllKeepsTheWithdrawal", { r(1, 1, false, false), r(1, 2, true, false) },
            [](Estate& e) { static_cast<ListDownload&>(e).host(1, 2).faults.silent = true; }, DownloadFilter::Pending,
            AfterDownload::ClearWithdrawn, 0, { r(1, 1, false, true), r(1, 2, true, false) }, { 1, 0, 0 } },
        ListCase { "NackedAddStaysPending", { r(1, 1, false, false), r(2, 1, false, false) },
            [](Estate& e) { static_cast<ListDownload&>(e).host(1, 1).faults.nack = true; }, DownloadFilter::Pending,
            AfterDownload::KeepFailed, 0, { r(1, 1, false, false), r(2, 1, false, true) }, { 2, 0, 1 } },
        // Stopped after the first add: the withdrawal was never sent.
        ListCase { "StoppedBeforeTheWithdrawalClearAll", { r(1, 1, false, false), r(1, 2, true, false) }, {},
            DownloadFilter::Pending, AfterDownload::ClearWithdrawn, 1, { r(1, 1, false, true), r(1, 2, true, false) },
            { 1, 0, 0 } },
        ListCase { "KeepAll", { r(1, 2, true, false) }, {}, DownloadFilter::Pending, AfterDownload::KeepAll, 0,
            { r(1, 2, true, true) }, { 0, 1, 0 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Estate, ListWithABuildingAbove99IsRefusedBeforeAnythingIsSent)
{
    addDoor(kCard, 1, 1, false, false);
    addDoor(kCard, 100, 1, false, false);
    UserCardLists lists(m_db);
    ASSERT_TRUE(lists.load(*CardNumber::parse(kCard)));
    const CardDownloadResult result
        = DownloadCardLists(lists, m_run, DownloadFilter::Pending, AfterDownload::KeepFailed);
    EXPECT_FALSE(result.ran);
    EXPECT_EQ(result.message, QStringLiteral("栋号或单元号超出范围（0～99）：栋号:100, 单元:1，操作终止"));
    EXPECT_EQ(framesTaken(), 0);
    EXPECT_EQ(doors(kCard), (QList { r(1, 1, false, false), r(100, 1, false, false) }));
}

struct ChosenCase {
    const char* name;
    std::optional<DoorUnit> chosen;
    bool withdrawnMeanwhile; // the row changed after it was clicked
    QString message;
    QList<CardDoorRow> rowsAfter;
    bool hostHoldsCard;
};
void PrintTo(const ChosenCase& c, std::ostream* os)
{
    *os << c.name;
}
class ChosenRow : public Estate, public ::testing::WithParamInterface<ChosenCase> { };

TEST_P(ChosenRow, SendsTheRowsStateAtSendTime)
{
    const ChosenCase& c = GetParam();
    addDoor(kCard, 1, 1, false, false);
    host(1, 1).cards.insert(kCardValue);
    UserCardLists lists(m_db);
    ASSERT_TRUE(lists.load(*CardNumber::parse(kCard)));
    if (c.withdrawnMeanwhile) {
        ASSERT_TRUE(SetCardDoorState(m_db, kCard, 1, 1, true));
    }
    const CardDownloadResult result = DownloadChosenRow(lists, m_run, c.chosen);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.ran, c.message.isEmpty());
    if (!result.ran) {
        EXPECT_EQ(framesTaken(), 0);
    }
    EXPECT_EQ(doors(kCard), c.rowsAfter);
    EXPECT_EQ(host(1, 1).cards.contains(kCardValue), c.hostHoldsCard);
}

INSTANTIATE_TEST_SUITE_P(Card, ChosenRow,
    ::testing::Values(ChosenCase { "Add", DoorUnit { 1, 1 }, false, {}, { r(1, 1, false, true) }, true },
        ChosenCase { "WithdrawnAfterTheClick", DoorUnit { 1, 1 }, true, {}, { r(1, 1, true, true) }, false },
        ChosenCase { "NothingChosen", std::nullopt, false, kNoChosenRowText, { r(1, 1, false, false) }, true },
        ChosenCase {
            "ChosenUnitWithoutRow", DoorUnit { 0, 0 }, false, kNoChosenRowText, { r(1, 1, false, false) }, true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
