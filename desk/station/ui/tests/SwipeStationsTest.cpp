#include "station/tests/StationFixture.h"

#include "station/ui/FormMain.h"
#include "station/ui/SwipeListModel.h"
#include "station/ui/SwipeStationChoice.h"

#include "console/SwipeIntake.h"
#include "data/DataModule.h"
#include "link/Frame.h"
#include "shell/Clock.h"
#include "sim/DoorSim.h"
#include "testkit/EventLoop.h"
#include "testkit/PgTestServer.h"
#include "testkit/TestDesk.h"
#include "testkit/WindowShot.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMap>
#include <QTableView>
#include <QTest>

namespace desk::test {
namespace {

const QString kGate = QStringLiteral("东门岗亭");
const QString kOffice = QStringLiteral("物业办公室");

// The column of the list that names the swipe's station: the last one.
QString stationOf(const QAbstractItemModel& model, int row)
{
    return model.index(row, model.columnCount() - 1).data().toString();
}

QStringList stationsListed(const QAbstractItemModel& model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << stationOf(model, r);
    return out;
}

// The main window of a station on a database it shares: the live list can
// show every station's swipes or this station's, and keeps the choice.
class SwipeStationsWindowTest : public StationFixture {
protected:
    void start(const QString& name)
    {
        StationSetup s = setup();
        s.options.stationName = name;
        m_runtime = std::make_unique<StationRuntime>(s);
        ASSERT_TRUE(m_runtime->create()) << m_runtime->errorText().toStdString();
        m_window = std::make_unique<TFormMain1>(*m_runtime);
        ASSERT_TRUE(m_window->start());
        m_window->show();
        m_list = m_window->findChild<QTableView*>(QStringLiteral("dbgrdSwipe"));
        m_choice = m_window->findChild<QComboBox*>(QStringLiteral("cbSwipeStations"));
        ASSERT_NE(m_list, nullptr);
        ASSERT_NE(m_choice, nullptr);
    }
    void stop()
    {
        m_window.reset();
        m_runtime.reset();
    }
    // A swipe stored by another station on the same database.
    void otherStationSwipe(const QString& card)
    {
        ASSERT_TRUE(m_runtime->dataModule()->Exec(
            QStringLiteral("insert into HistReadCard (opt, occur, CardID, trgDongHao, trgDanYuanHao, XinMing, "
                           "StationName) values ('有效卡', :o, :c, 5, 1, 'Null', :s)"),
            { { QStringLiteral("o"), clock().now() }, { QStringLiteral("c"), card },
                { QStringLiteral("s"), kOffice } }));
    }
    void swipe(quint32 card) { m_forwarder.deliver(QByteArray(7, '\0') + BuildSwipeReport(0x01, 0x02, card, 1)); }
    bool waitForRows(int count)
    {
        return QTest::qWaitFor([this, count] { return m_list->model()->rowCount() == count; }, 2000);
    }
    void choose(int index)
    {
        m_choice->setCurrentIndex(index);
        emit m_choice->activated(index);
    }

    std::unique_ptr<StationRuntime> m_runtime;
    std::unique_ptr<TFormMain1> m_window;
    QTableView* m_list = nullptr;
    QComboBox* m_choice = nullptr;
};

TEST_F(SwipeStationsWindowTest, NamedStationShowsAllStationsOrItsOwnAndKeepsTheChoice)
{
    start(kGate);
    ASSERT_TRUE(m_choice->isVisible());
    EXPECT_EQ(m_choice->count(), 2);
    EXPECT_EQ(m_choice->itemText(0), QStringLiteral("全部工作站"));
    EXPECT_EQ(m_choice->itemText(1), QStringLiteral("本工作站"));
    EXPECT_EQ(m_choice->currentIndex(), 0) << "every station's swipes at first";
    EXPECT_EQ(
        m_window->findChild<QLabel*>(QStringLiteral("lblStationName"))->text(), QStringLiteral("本工作站：") + kGate);
    EXPECT_EQ(m_list->model()->headerData(m_list->model()->columnCount() - 1, Qt::Horizontal).toString(),
        QStringLiteral("工作站"));

    otherStationSwipe(QStringLiteral("0000009001"));
    swipe(1001);
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(stationsListed(*m_list->model()), QStringList({ kGate, kOffice }));
    EXPECT_EQ(m_list->model()->index(0, 2).data().toString(), QStringLiteral("0000001001"));
    testkit::saveWindowShot(*m_window, QStringLiteral("main-window-stations"));

    choose(1);
    ASSERT_TRUE(waitForRows(1));
    EXPECT_EQ(stationsListed(*m_list->model()), QStringList({ kGate }));
    // New swipes of either station follow the choice.
    otherStationSwipe(QStringLiteral("0000009002"));
    swipe(1002);
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(stationsListed(*m_list->model()), QStringList({ kGate, kGate }));

    // The next start shows this station's swipes again.
    stop();
    start(kGate);
    EXPECT_EQ(m_choice->currentIndex(), 1);
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(stationsListed(*m_list->model()), QStringList({ kGate, kGate }));
    choose(0);
    ASSERT_TRUE(waitForRows(4));
    EXPECT_EQ(stationsListed(*m_list->model()), QStringList({ kGate, kOffice, kGate, kOffice }));
}

TEST_F(SwipeStationsWindowTest, SingleStationHasNoChoiceAndNoStationColumn)
{
    start(QString());
    EXPECT_FALSE(m_choice->isVisible());
    EXPECT_EQ(m_list->model()->columnCount(), 9);
    swipe(1001);
    ASSERT_TRUE(waitForRows(1));
    const SqlRows stored = m_runtime->dataModule()->Query(QStringLiteral("select StationName from HistReadCard"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.value(0, QStringLiteral("StationName")).toString(), QString());
}

// Two stations on one server database, each with its own doorsim estate on
// loopback, take swipes at the same time: neither loses or doubles one, and
// each station's live list shows both stations' swipes, or its own alone.
TEST(TwoStationsTest, BothLiveListsShowEveryStationsSwipesOrTheirOwn)
{
    if (!PgTestServer::admin())
        GTEST_SKIP() << PgTestServer::kSkipReason;
    PgTestServer server;
    QString error;
    const auto database = server.scratch(&error);
    ASSERT_TRUE(database) << error.toStdString();

    struct Station {
        QString name;
        quint8 building;
        quint32 firstCard;
    };
    const Station stations[] = { { kGate, 1, 100000 }, { kOffice, 2, 200000 } };
    testkit::TestDesk gate({ .doorsim = true, .database = database });
    testkit::TestDesk office({ .doorsim = true, .database = database });
    testkit::TestDesk* desks[] = { &gate, &office };
    std::unique_ptr<SwipeIntake> intakes[2];
    for (int s = 0; s < 2; ++s) {
        testkit::TestDesk& desk = *desks[s];
        ASSERT_TRUE(desk.error().isEmpty()) << desk.error().toStdString();
        ASSERT_TRUE(desk.addDoorHost(stations[s].building, 1, s + 1));
        intakes[s] = std::make_unique<SwipeIntake>(desk.db(), desk.link(), nullptr);
        intakes[s]->setStationName(stations[s].name);
        intakes[s]->attach();
    }
    const auto storedBy = [&gate](const QString& name) {
        return gate.db()
            .Query(QStringLiteral("select count(*) from HistReadCard where StationName = :s"),
                { { QStringLiteral("s"), name } })
            .rows.value(0)
            .value(0)
            .toInt();
    };
    const auto swipe = [&](int s, quint32 card) {
        QString why;
        EXPECT_TRUE(desks[s]->sim().swipe(card, stations[s].building, 0x01, 1, &why)) << why.toStdString();
    };

    // Both estates at once, the intakes storing while the reports arrive.
    constexpr int kEach = 60;
    for (int i = 0; i < kEach; ++i) {
        swipe(0, stations[0].firstCard + i);
        swipe(1, stations[1].firstCard + i);
        if (i % 5 == 4)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(testkit::waitUntil([&] { return storedBy(kGate) == kEach && storedBy(kOffice) == kEach; }))
        << storedBy(kGate) << " / " << storedBy(kOffice);
    // One more at each, one after the other: the newest rows are known.
    for (int s = 0; s < 2; ++s) {
        swipe(s, stations[s].firstCard + kEach);
        ASSERT_TRUE(testkit::waitUntil([&] { return storedBy(stations[s].name) == kEach + 1; }));
    }
    const SqlRows totals = gate.db().Query(QStringLiteral(
        "select StationName, count(*) as n, count(distinct CardID) as d from HistReadCard group by StationName"));
    ASSERT_EQ(totals.size(), 2);
    for (qsizetype r = 0; r < totals.size(); ++r) {
        EXPECT_EQ(totals.value(r, QStringLiteral("n")).toInt(), kEach + 1);
        EXPECT_EQ(totals.value(r, QStringLiteral("d")).toInt(), kEach + 1) << "no swipe doubled";
    }

    SwipeListModel lists[2];
    for (int s = 0; s < 2; ++s) {
        SwipeListModel& list = lists[s];
        list.setStation(stations[s].name);
        ASSERT_TRUE(list.refresh(desks[s]->db()));
        ASSERT_EQ(list.rowCount(), 15);
        EXPECT_EQ(stationOf(list, 0), kOffice);
        EXPECT_EQ(stationOf(list, 1), kGate);
        EXPECT_EQ(
            list.index(1, 2).data().toString(), QStringLiteral("%1").arg(100000 + kEach, 10, 10, QLatin1Char('0')));
    }
    for (int r = 0; r < 15; ++r) {
        for (int c = 0; c < lists[0].columnCount(); ++c)
            EXPECT_EQ(lists[0].index(r, c).data(), lists[1].index(r, c).data()) << r << ", " << c;
    }
    for (int s = 0; s < 2; ++s) {
        SwipeListModel& list = lists[s];
        list.setThisStationOnly(true);
        ASSERT_TRUE(list.refresh(desks[s]->db()));
        ASSERT_EQ(list.rowCount(), 15);
        EXPECT_EQ(stationsListed(list), QStringList(15, stations[s].name));
        EXPECT_EQ(list.index(0, 2).data().toString(),
            QStringLiteral("%1").arg(stations[s].firstCard + kEach, 10, 10, QLatin1Char('0')));
    }
    for (testkit::TestDesk* desk : desks)
        EXPECT_TRUE(desk->prompt().shown().isEmpty()) << desk->prompt().texts().join(u'\n').toStdString();
}

} // namespace
} // namespace desk::test
