/*
 * Checks what the live list shows when several stations store swipes in one database. The fixture
 * tests run one station and write the other's swipes straight into the table, covering the choice
 * between all stations and this one, its survival across a restart, and the unnamed station that
 * has no choice. The last test runs two complete stations, each with its own simulator, against a
 * database server. It first compares the stored rows with the swipes sent, and then the two lists
 * with each other.
 */
#include "station/tests/StationFixture.h"

#include "station/ui/FormMain.h"
#include "station/ui/SwipeListModel.h"
#include "station/ui/SwipeStationChoice.h"

#include "data/DataModule.h"
#include "link/Frame.h"
#include "shell/Clock.h"
#include "shell/SettingsFile.h"
#include "sim/DoorSim.h"
#include "testkit/EventLoop.h"
#include "testkit/PgTestServer.h"
#include "testkit/WindowShot.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMap>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace desk::test {
namespace {

const QString kGate = QStringLiteral("东门岗亭");
const QString kOffice = QStringLiteral("物业办公室");

// The column of the list that names the swipe's station: the last one.
QString stationOf(const QAbstractItemModel& model, int row)
{
    // Holds only for a station with a name. Without one the list has no station column, and its
    // last column is something else.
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
    // Can be called again after stop(). The second start then finds the rows and the choice that
    // the first one left.
    void start(const QString& name)
    {
        StationSetup s = setup();
        // The name must be in the setup before the runtime is constructed from it.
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
        // The window refers to the runtime and so has to go first. Afterwards m_list and m_choice
        // point at deleted widgets until start() looks them up again.
        m_window.reset();
        m_runtime.reset();
    }
    // A swipe stored by another station on the same database.
    void otherStationSwipe(const QString& card)
    {
        // Writes to the table directly, past this station's intake, so the station can learn of
        // the row only by reading the database again.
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
        // Qt emits activated() only when a user picks an entry, not for setCurrentIndex(), so the
        // helper emits it itself.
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

    // Another station's swipe says nothing to this one: the list reads it
    // at its next look.
    otherStationSwipe(QStringLiteral("0000009001"));
    ASSERT_TRUE(waitForRows(1));
    // Shows that the wait for the other station's row went through the poll interval.
    EXPECT_TRUE(m_pacer.requested().contains(SwipeStationChoice::kOtherStationsPollMs));
    swipe(1001);
    ASSERT_TRUE(waitForRows(2));
    // The newest swipe is on top, so this station's own one stands above the other station's
    // earlier one.
    EXPECT_EQ(stationsListed(*m_list->model()), QStringList({ kGate, kOffice }));
    EXPECT_EQ(m_list->model()->index(0, 2).data().toString(), QStringLiteral("0000001001"));
    testkit::saveWindowShot(*m_window, QStringLiteral("main-window-stations"));

    choose(1);
    // The count falls from two to one as the other station's row leaves the list, although it
    // stays in the table.
    ASSERT_TRUE(waitForRows(1));
    EXPECT_EQ(stationsListed(*m_list->model()), QStringList({ kGate }));
    // New swipes of either station follow the choice.
    otherStationSwipe(QStringLiteral("0000009002"));
    swipe(1002);
    // Three swipes would be listed here if 9002 had got past the choice. The two rows are this
    // station's 1002 and 1001.
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(stationsListed(*m_list->model()), QStringList({ kGate, kGate }));

    // The next start shows this station's swipes again.
    stop();
    start(kGate);
    // The new window was given no choice, so index 1 can only come from what the previous run
    // kept.
    EXPECT_EQ(m_choice->currentIndex(), 1);
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(stationsListed(*m_list->model()), QStringList({ kGate, kGate }));
    choose(0);
    ASSERT_TRUE(waitForRows(4));
    // The swipes were stored as 9001 from the office, 1001 from the gate, 9002 from the office and
    // 1002 from the gate. Read newest first, that gives gate, office, gate, office.
    EXPECT_EQ(stationsListed(*m_list->model()), QStringList({ kGate, kOffice, kGate, kOffice }));
}

TEST_F(SwipeStationsWindowTest, SingleStationHasNoChoiceAndNoStationColumn)
{
    if (onServer())
        GTEST_SKIP() << "a station on a server always has a name: an empty one stands for the host's";
    start(QString());
    EXPECT_FALSE(m_choice->isVisible());
    // These are the nine columns of the plain list, with no tenth for the station.
    EXPECT_EQ(m_list->model()->columnCount(), 9);
    swipe(1001);
    ASSERT_TRUE(waitForRows(1));
    const SqlRows stored = m_runtime->dataModule()->Query(QStringLiteral("select StationName from HistReadCard"));
    ASSERT_EQ(stored.size(), 1);
    // toString() gives an empty string for a null value too, so this accepts either form in the
    // database.
    EXPECT_EQ(stored.value(0, QStringLiteral("StationName")).toString(), QString());
}

// One station of an estate company: its own folder, its own doorsim estate
// on loopback, its main window over a database on the server.
struct EstateStation {
    QString name;
    // Number of the estate's only door host, different for each station.
    quint8 building = 0;
    // The test uses the cards from this number up to 60 above it, so the ranges of two stations
    // must not overlap.
    quint32 firstCard = 0;
    QTemporaryDir dir;
    sim::DoorSim doors;
    std::unique_ptr<StationRuntime> runtime;
    // Members are destroyed in reverse order: the window, then the runtime, then the simulator and
    // the folder they worked with.
    std::unique_ptr<TFormMain1> window;

    // A failed ASSERT leaves only this function, so the caller has to check for a fatal failure
    // before using the station. signIn is kept by pointer in the setup and must outlive the start.
    void start(const DatabaseOptions& database, StationSignIn& signIn)
    {
        ASSERT_TRUE(dir.isValid());
        const QHostAddress loopback(QHostAddress::LocalHost);
        const int converter = doors.addConverter({ loopback, 0 });
        ASSERT_TRUE(doors.addHost(converter, building, 0x01));
        QString error;
        ASSERT_TRUE(doors.start(&error)) << error.toStdString();
        quint16 port = 0;
        {
            // The inner block ends the probe's life, which frees the port before the runtime binds
            // it.
            QUdpSocket probe;
            ASSERT_TRUE(probe.bind(loopback, 0));
            port = probe.localPort();
        }
        doors.setStation({ loopback, port });
        SystemInfo settings = DefaultSettings();
        settings.setConverterIp({ 127, 0, 0, 1 });
        // Read after doors.start(), because the converter was added with port 0 and has its real
        // port only then.
        settings.setRemotePort(doors.converterEndpoint(converter).port);
        settings.setLocalPort(port);
        // Must be on disk before create(), which works from this folder.
        ASSERT_TRUE(SaveSettings(dir.filePath(QStringLiteral("SystemInfo.dat")), settings));

        StationSetup setup;
        setup.dataDirectory = dir.path();
        setup.signIn = &signIn;
        setup.bindAddress = loopback;
        setup.options.database = database;
        setup.options.stationName = name;
        runtime = std::make_unique<StationRuntime>(setup);
        ASSERT_TRUE(runtime->create()) << runtime->errorText().toStdString();
        window = std::make_unique<TFormMain1>(*runtime);
        ASSERT_TRUE(window->start());
        window->show();
    }
    void swipe(quint32 card)
    {
        QString why;
        EXPECT_TRUE(doors.swipe(card, building, 0x01, 1, &why)) << why.toStdString();
    }
    int stored() const
    {
        // Counts in the database and not in the list, since the list holds only the newest rows.
        // Filtering by name keeps the other station's rows in the shared table out of the count.
        return runtime->dataModule()
            ->Query(QStringLiteral("select count(*) from HistReadCard where StationName = :s"),
                { { QStringLiteral("s"), name } })
            .rows.value(0)
            .value(0)
            .toInt();
    }
    const QAbstractItemModel& list() const
    {
        // Usable only while the window exists, that is after start() and before the window is
        // reset.
        return *window->findChild<QTableView*>(QStringLiteral("dbgrdSwipe"))->model();
    }
    QString card(int row) const { return list().index(row, 2).data().toString(); }
};

QString cardText(quint32 card)
{
    // Pads to ten digits in base ten, the form in which the list shows a card: 100060 becomes
    // 0000100060.
    return QStringLiteral("%1").arg(card, 10, 10, QLatin1Char('0'));
}

class TwoStationsTest : public StationFixture { };

// Two stations on one server database, each with its own doorsim estate,
// take swipes at the same time: neither loses or doubles one, and each
// station's live list shows both stations' swipes, or its own alone.
TEST_F(TwoStationsTest, BothLiveListsShowEveryStationsSwipesOrTheirOwn)
{
    if (!PgTestServer::admin())
        GTEST_SKIP() << PgTestServer::kSkipReason;
    PgTestServer server;
    QString error;
    const auto database = server.scratch(&error);
    ASSERT_TRUE(database) << error.toStdString();
    // Declared after the server object, so the stations are destroyed before it even when the test
    // returns early.
    EstateStation stations[2];
    stations[0].name = kGate;
    stations[0].building = 0x01;
    stations[0].firstCard = 100000;
    stations[1].name = kOffice;
    stations[1].building = 0x02;
    stations[1].firstCard = 200000;
    for (EstateStation& station : stations) {
        // Both stations get the same database, and only their names tell their rows apart. The
        // check that follows is needed because a failed ASSERT inside start() does not end this
        // test.
        station.start(*database, m_signIn);
        if (HasFatalFailure())
            return;
    }

    // Both estates at once, the stations storing while the reports arrive.
    constexpr int kEach = 60;
    for (int i = 0; i < kEach; ++i) {
        for (EstateStation& station : stations)
            station.swipe(station.firstCard + i);
        // Runs at i = 4, 9, 14 and so on, twelve times in all, so that reports are taken in while
        // others are still being sent.
        if (i % 5 == 4)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(testkit::waitUntil([&] { return stations[0].stored() == kEach && stations[1].stored() == kEach; }))
        << stations[0].stored() << " / " << stations[1].stored();
    // One more at each, one after the other: the newest rows are known.
    for (EstateStation& station : stations) {
        station.swipe(station.firstCard + kEach);
        // Waiting here before the next station swipes fixes the order: the gate's card 100060 is
        // stored first and the office's 200060 last.
        ASSERT_TRUE(testkit::waitUntil([&] { return station.stored() == kEach + 1; }));
    }
    const SqlRows totals = stations[0].runtime->dataModule()->Query(QStringLiteral(
        "select StationName, count(*) as n, count(distinct CardID) as d from HistReadCard group by StationName"));
    ASSERT_EQ(totals.size(), 2);
    for (qsizetype r = 0; r < totals.size(); ++r) {
        // Each station sent 60 swipes and then one more. A lost swipe would make n less than 61,
        // and a doubled one would make n greater than d.
        EXPECT_EQ(totals.value(r, QStringLiteral("n")).toInt(), kEach + 1);
        EXPECT_EQ(totals.value(r, QStringLiteral("d")).toInt(), kEach + 1) << "no swipe doubled";
    }

    // "全部工作站": both lists show the same newest swipes of both stations.
    for (EstateStation& station : stations) {
        // The office's last swipe must reach the gate's list as well, which happens only when that
        // station reads the database again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return station.card(0) == cardText(200000 + kEach); }, 2000));
        // The list stops at 15 rows although 122 swipes are stored.
        ASSERT_EQ(station.list().rowCount(), 15);
        EXPECT_EQ(stationOf(station.list(), 0), kOffice);
        EXPECT_EQ(stationOf(station.list(), 1), kGate);
        EXPECT_EQ(station.card(1), cardText(100000 + kEach));
    }
    for (int r = 0; r < 15; ++r) {
        // Compares cell by cell, so the two lists must agree on the order of the mixed swipes as
        // well as on their content.
        for (int c = 0; c < stations[0].list().columnCount(); ++c)
            EXPECT_EQ(stations[0].list().index(r, c).data(), stations[1].list().index(r, c).data()) << r << ", " << c;
    }
    // "本工作站": each list its own swipes only.
    for (EstateStation& station : stations) {
        auto* choice = station.window->findChild<QComboBox*>(QStringLiteral("cbSwipeStations"));
        ASSERT_NE(choice, nullptr);
        choice->setCurrentIndex(1);
        // setCurrentIndex() alone does not count as a user's pick, so the signal is emitted by
        // hand.
        emit choice->activated(1);
        // The row count is 15 before and after the choice and cannot show that the list has
        // changed. The top card is awaited instead; at the office it is the same card in both
        // views.
        ASSERT_TRUE(QTest::qWaitFor([&] { return station.card(0) == cardText(station.firstCard + kEach); }, 2000));
        ASSERT_EQ(station.list().rowCount(), 15);
        EXPECT_EQ(stationsListed(station.list()), QStringList(15, station.name));
    }
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << m_prompt.texts().join(u'\n').toStdString();
    for (EstateStation& station : stations) {
        // Each window goes before its runtime shuts down, while the server object still exists.
        station.window.reset();
        station.runtime->shutdown();
    }
}

} // namespace
} // namespace desk::test
