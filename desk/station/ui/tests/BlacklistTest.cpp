/*
 * Runs the main window against simulated door hosts over real UDP sockets on loopback and checks
 * how expired cards are deleted from the hosts. Starting the window sweeps expired cards into
 * pending rows and then asks whether to download them; the tests answer Yes, No, or arrange that
 * nothing is pending. Results are read from three sides: the simulated hosts' card sets, the
 * pending rows in the database, and the label and lamp of the window. Clock, pacer and prompts are
 * test doubles, while the replies of the hosts arrive through the event loop.
 */
#include "station/tests/StationFixture.h"

#include "station/ui/FormMain.h"

#include "console/ExpiredSweep.h"
#include "data/DataModule.h"
#include "link/ConverterRoutes.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "shell/Clock.h"
#include "sim/DoorSim.h"
#include "testkit/ManualClock.h"
#include "widgets/DownloadPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>

namespace desk::test {
namespace {

QHostAddress ip(const char* text)
{
    return QHostAddress(QString::fromLatin1(text));
}

// The main window over doorsim on loopback: door host 1-1 behind converter
// 127.0.37.2, 1-2 behind 127.0.37.3. Card 1001 expired on 10 January and is
// held by both hosts; card 1002 has no expiry and is held by 1-1.
class BlacklistTest : public StationFixture {
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        installClock(&m_clock);
        // Binding to port 0 lets the system pick a free port, and closing the probe releases it
        // for the simulator. Both converters can share this port because their loopback addresses
        // differ.
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(ip("127.0.37.2"), 0));
        const quint16 port = probe.localPort();
        probe.close();
        const int a = m_sim.addConverter({ ip("127.0.37.2"), port });
        const int b = m_sim.addConverter({ ip("127.0.37.3"), port });
        ASSERT_TRUE(m_sim.addHost(a, 0x01, 0x01));
        ASSERT_TRUE(m_sim.addHost(b, 0x01, 0x02));
        // The routes must repeat the simulator's layout: they tell the forwarder which converter
        // address leads to which door host.
        m_routes.add(0x01, 0x01, ip("127.0.37.2"));
        m_routes.add(0x01, 0x02, ip("127.0.37.3"));
        QString error;
        ASSERT_TRUE(m_sim.start(&error)) << error.toStdString();
        m_udp.setConfig({ 0, port, QHostAddress(), ip("127.0.0.1") });

        StationSetup s = setup();
        s.forwarding = &m_udp;
        m_runtime = std::make_unique<StationRuntime>(s);
        ASSERT_TRUE(m_runtime->create());
        TDataModule1& db = *m_runtime->dataModule();
        // The DoorIP rows give the database the same two hosts, so database, routes and simulator
        // agree on 1-1 and 1-2.
        for (const char* row : { "(1, 1, 1, 'east')", "(2, 1, 2, 'west')" })
            ASSERT_TRUE(db.ExecSql(QStringLiteral("insert into DoorIP (IPAddr, DongHao, DanYuanHao, BeiZhu) values ")
                + QLatin1String(row)));
        card(1001, QDate(2026, 1, 10), { 1, 2 });
        card(1002, QVariant(), { 1 });
        m_window = std::make_unique<TFormMain1>(*m_runtime);
    }
    void TearDown() override
    {
        // The window refers to the runtime, so it goes first. Both are gone before the test clock
        // is uninstalled, so neither sees the time jump.
        m_window.reset();
        m_runtime.reset();
        installClock(nullptr);
        StationFixture::TearDown();
    }
    void start()
    {
        // The station's port is known only after the window has started, so the simulator is told
        // of it afterwards. The window is shown last, because showing it triggers the sweep.
        ASSERT_TRUE(m_window->start());
        m_sim.setStation({ ip("127.0.0.1"), m_udp.boundPort() });
        m_window->show();
    }
    // Registers a card in the database and puts it into the memory of each listed host, as if it
    // had been downloaded earlier. A null expiry means the card never expires.
    void card(quint32 number, const QVariant& expiry, const QList<int>& units)
    {
        TDataModule1& db = *m_runtime->dataModule();
        // Card numbers are stored as ten digits with leading zeros, so 1001 becomes "0000001001";
        // the simulator keeps the plain number.
        const QString id = QStringLiteral("%1").arg(number, 10, 10, QChar(u'0'));
        ASSERT_TRUE(db.Exec(QStringLiteral("insert into ZhuHuCard (CardID, DongHao, DanYuanHao, FangHao, ExpDate) "
                                           "values (:c, 1, 1, 101, :e)"),
            { { QStringLiteral("c"), id }, { QStringLiteral("e"), expiry } }));
        for (const int unit : units) {
            ASSERT_TRUE(db.Exec(QStringLiteral("insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, "
                                               "DownloadFlag) values (:c, 1, :u, false, true)"),
                { { QStringLiteral("c"), id }, { QStringLiteral("u"), unit } }));
            m_sim.host(0x01, static_cast<quint8>(unit))->cards.insert(number);
        }
    }
    bool holds(int unit, quint32 number) { return m_sim.host(0x01, static_cast<quint8>(unit))->cards.contains(number); }
    template <typename T = QPushButton> T* child(const char* name) const
    {
        return m_window->findChild<T*>(QLatin1String(name));
    }

    // Five days after card 1001's expiry of 10 January, so the card counts as expired whatever the
    // real date is.
    ManualClock m_clock { QDateTime(QDate(2026, 1, 15), QTime(9, 30)) };
    sim::DoorSim m_sim;
    // Declared before the forwarder, which keeps a pointer to it, and therefore destroyed after
    // it.
    InMemoryRoutes m_routes;
    UdpForwarder m_udp { {}, &m_routes };
    std::unique_ptr<StationRuntime> m_runtime;
    std::unique_ptr<TFormMain1> m_window;
};

TEST_F(BlacklistTest, QuestionAfterTheSweepAndYesDeletesTheExpiredCardFromItsHosts)
{
    // The answer is set before start because the question comes up by itself once the window is
    // shown.
    m_prompt.setNextAnswer(PromptAnswer::Yes);
    start();
    // Two rows for one expired card: card 1001 is held by two hosts and each host needs its own
    // deletion.
    EXPECT_EQ(PendingBlacklist(*m_runtime->dataModule()).size(), 2) << "the sweep ran at show";
    ASSERT_TRUE(QTest::qWaitFor([this] { return !holds(1, 1001) && !holds(2, 1001); }, 5000));
    // The hosts drop the card before the run has finished its bookkeeping. The button being
    // enabled again marks the end, so the label, lamp and pending rows are read only after that.
    ASSERT_TRUE(QTest::qWaitFor([this] { return child("rzbtbtn13")->isEnabled(); }, 5000));
    EXPECT_TRUE(holds(1, 1002)) << "a card without expiry stays";
    EXPECT_TRUE(m_pacer.requested().contains(TFormMain1::kBlacklistPromptMs));
    const QList<PromptRequest>& shown = m_prompt.shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().text, QStringLiteral("需要下载黑名单卡吗？"));
    EXPECT_EQ(shown.first().icon, PromptIcon::Warning);
    EXPECT_FALSE(HasPendingBlacklist(*m_runtime->dataModule()));
    EXPECT_EQ(child<QLabel>("lblRow")->text(), QStringLiteral("2/2 - OK"));
    EXPECT_EQ(child<DownloadPanel>("pnlProcess")->lamp(), DownloadLamp::Good);
    EXPECT_EQ(m_pacer.requested().count(200), 2) << "200 ms after each row";
}

TEST_F(BlacklistTest, NoLeavesThePendingRowsAndTheButtonRunsThemLater)
{
    m_prompt.setNextAnswer(PromptAnswer::No);
    // Host 1-2 will not reply, so its row must fail while the row of 1-1 succeeds.
    m_sim.host(0x01, 0x02)->faults.silent = true;
    start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompt.shown().size() == 1; }, 5000));
    EXPECT_TRUE(holds(1, 1001));
    // The checks follow without a wait, so the click has to return only when the whole run is
    // over.
    child("rzbtbtn13")->click();
    EXPECT_FALSE(holds(1, 1001));
    EXPECT_TRUE(holds(2, 1001)) << "the silent host got nothing";
    EXPECT_EQ(PendingBlacklist(*m_runtime->dataModule()).size(), 1);
    // The counter still reaches 2/2 after a failure; NG reports the result, and the failed row
    // stays pending for the next run.
    EXPECT_EQ(child<QLabel>("lblRow")->text(), QStringLiteral("2/2 - NG"));
    EXPECT_EQ(child<DownloadPanel>("pnlProcess")->lamp(), DownloadLamp::Bad);
}

TEST_F(BlacklistTest, RefusedWhileAnotherRunHoldsTheStation)
{
    m_prompt.setNextAnswer(PromptAnswer::No);
    start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompt.shown().size() == 1; }, 5000));
    // The Run object holds the station until the end of the test, and its title is what the
    // refusal has to name.
    ConsoleWork::Run other = m_runtime->context()->work.begin(QStringLiteral("用户卡管理"));
    child("rzbtbtn13")->click();
    // The first text is the question answered No, the second is the refusal.
    ASSERT_EQ(m_prompt.texts().size(), 2);
    EXPECT_TRUE(m_prompt.texts().last().startsWith(kBlacklistBusyText + QLatin1Char('\n')));
    EXPECT_TRUE(m_prompt.texts().last().contains(QStringLiteral("用户卡管理")));
    EXPECT_TRUE(holds(1, 1001) && holds(2, 1001));
}

TEST_F(BlacklistTest, NothingPendingAsksNothing)
{
    // With no expiry left on any card the sweep has nothing to mark, so the question has no reason
    // to appear.
    ASSERT_TRUE(m_runtime->dataModule()->ExecSql(QStringLiteral("update ZhuHuCard set ExpDate = null")));
    start();
    // The absence of a prompt cannot be waited for, so the event loop runs for a fixed time in
    // which one would have shown.
    QTest::qWait(100);
    EXPECT_TRUE(m_prompt.shown().isEmpty());
}

} // namespace
} // namespace desk::test
