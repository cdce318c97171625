/*
 * Drives the station's main window through real widget events and checks what the operator sees
 * and which frames are sent. Most tests begin with startAs, which builds a runtime, seeds the
 * database, opens the window and empties the frame log. They then find widgets by object name,
 * click or read them, and compare the results held in the fixture's m_log and m_prompt, while
 * m_signIn and m_forwarder decide how sign-in, sign-out and sending turn out. Anything the runtime
 * takes in at start-up, such as the clock, the settings file or the header picture, is put in
 * place before startAs.
 */
#include "station/tests/StationFixture.h"

#include "station/ui/FormMain.h"
#include "station/ui/StatusPane.h"

#include "data/DataModule.h"
#include "link/ConverterRoutes.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "registry/ConverterRegister.h"
#include "registry/RegistryChanged.h"
#include "registry/ui/FormDoorIP.h"
#include "registry/ui/FrmSwitchIP.h"
#include "shell/Clock.h"
#include "testkit/ManualClock.h"
#include "widgets/WindowGeometry.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

namespace desk::test {
namespace {

// Keeps the runtime and the window as members, so that the tests and the parameterised fixtures
// derived from it work on the same started station.
class MainWindowTest : public StationFixture {
protected:
    // A station with a door host of each kind, signed in as `code` (at
    // `level` when given).
    void startAs(const QString& code, int level = -1)
    {
        m_signIn.optCode = code;
        m_runtime = makeRuntime();
        // A failing ASSERT here leaves startAs only; the calling test carries on with its next
        // line.
        ASSERT_TRUE(m_runtime->create());
        // The default of -1 keeps the operator's stored level. The update needs the data module,
        // so it follows create(), and it comes before start() so that the window opens with the
        // new level.
        if (level >= 0) {
            ASSERT_TRUE(
                m_runtime->dataModule()->ExecSql(QStringLiteral("update Operator set OptLevel = :L where OptCode = :C"),
                    { { QStringLiteral("L"), level }, { QStringLiteral("C"), code } }));
        }
        // The rows go in unsorted, building 3 unit 2 ahead of building 2 unit 1, so a sorted host
        // list cannot come from insertion order alone. Two of the four are there to be filtered
        // out.
        for (const char* row : { "(1, 3, 2, 'east')", "(1, 0, 1, 'gate')", "(1, 1, 12, 'lobby')", "(1, 2, 1, 'B')" })
            ASSERT_TRUE(m_runtime->dataModule()->ExecSql(
                QStringLiteral("insert into DoorIP (IPAddr, DongHao, DanYuanHao, BeiZhu) values ")
                + QLatin1String(row)));
        m_window = std::make_unique<TFormMain1>(*m_runtime);
        ASSERT_TRUE(m_window->start());
        m_window->show();
        // Start-up sends frames of its own. Dropping them here lets a later count of 1 mean
        // exactly the one frame the test caused.
        m_log.frames.clear();
    }
    // Searches the whole widget tree by object name and type, and gives null when nothing matches.
    // One test relies on that null to show that a button is gone.
    template <typename T> T* child(const char* name) const { return m_window->findChild<T*>(QLatin1String(name)); }

    std::unique_ptr<StationRuntime> m_runtime;
    // Declared after the runtime so that it is destroyed first, since the window is built on a
    // reference to it.
    std::unique_ptr<TFormMain1> m_window;
};

TEST_F(MainWindowTest, ShowsTheSignedInOperatorPanesAndLists)
{
    startAs(QStringLiteral("0001"));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("智能楼宇联网管理系统"));
    // Laid out for 1024 x 765; on a screen too small for that with a title
    // bar, what the screen's free area leaves.
    EXPECT_EQ(m_window->size(), FitClientSize(QSize(1024, 765), QSize(800, 540), AvailableArea(m_window.get())));
    EXPECT_EQ(m_window->statusPanel(1)->text(), QStringLiteral("0001"));
    EXPECT_EQ(m_window->statusPanel(3)->text(), QStringLiteral("管理员"));
    EXPECT_EQ(m_window->statusPanel(5)->text(), QStringLiteral("3"));
    // Compared with the runtime's own sign-in time rather than the current time, so a second
    // ticking over cannot fail the test.
    EXPECT_EQ(
        m_window->statusPanel(9)->text(), m_runtime->signedInAt().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    EXPECT_EQ(child<QLabel>("lblVersion")->text(), QStringLiteral("Ver:2.1.0"));

    auto* udp = child<StatusPane>("rzstspn1");
    ASSERT_NE(udp, nullptr);
    EXPECT_EQ(udp->text(), QStringLiteral("UDP"));
    // Dark green behind bright green marks a working link; the tests with a failed port expect the
    // same pair in red.
    EXPECT_EQ(udp->background(), QColor(0, 128, 0));
    EXPECT_EQ(udp->textColour(), QColor(0, 255, 0));
    auto* crc = child<StatusPane>("rzstspn2");
    EXPECT_EQ(crc->text(), QStringLiteral("CRC8"));
    EXPECT_EQ(crc->toolTip(), QStringLiteral("双击更新校验方式"));

    // Real units only: building 0 and unit 12 are left out; ordered by building and unit.
    auto* hosts = child<QTableWidget>("lstDoorHost");
    ASSERT_EQ(hosts->rowCount(), 2);
    // The two columns are joined for the comparison: "2" and "1" give "21", meaning building 2,
    // unit 1.
    EXPECT_EQ(hosts->item(0, 0)->text() + hosts->item(0, 1)->text(), QStringLiteral("21"));
    EXPECT_EQ(hosts->item(1, 0)->text() + hosts->item(1, 1)->text(), QStringLiteral("32"));

    // The memo's tab is the maintainer's: for anyone else it holds the
    // title lines and the traces never reach it.
    auto* memo = child<QPlainTextEdit>("Memo1");
    EXPECT_EQ(
        memo->toPlainText(), m_runtime->settings().TitleText() + QStringLiteral("\n============================="));
}

TEST_F(MainWindowTest, MemoShowsStampedTracesWhenVisibleAndKeepsTheNewest)
{
    const ManualClock clock(QDateTime(QDate(2026, 1, 15), QTime(9, 30, 0, 250)));
    // Installed before startAs so that the trace written during start-up already carries the fixed
    // time, 09:30:00.250.
    installClock(&clock);
    startAs(QStringLiteral("8888"));
    auto* memo = child<QPlainTextEdit>("Memo1");
    EXPECT_TRUE(QFontInfo(memo->font()).fixedPitch());
    // The two blocks are the title and the separator line.
    ASSERT_EQ(memo->blockCount(), 2) << "the start-up trace waits while the tab is not shown";

    // Showing the tab brings in the trace that was waiting, which makes the third line.
    child<QTabWidget>("pgcMain")->setCurrentIndex(1);
    QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), m_runtime->settings().TitleText());
    EXPECT_EQ(lines.at(1), QStringLiteral("============================="));
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("09:30:00.250 Snd data: "))) << lines.at(2).toStdString();

    // A long session: the memo keeps its newest lines, in order.
    for (int i = 0; i < TFormMain1::kMemoLines + 500; ++i)
        emit m_runtime->traceLine(QStringLiteral("line %1").arg(i));
    // The loop's last index is kMemoLines + 499, so the literal 2499 holds for a kMemoLines of
    // 2000 and has to change with it. The wait gives the memo up to two seconds to take in the
    // lines through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([memo] { return memo->toPlainText().endsWith(QStringLiteral(" line 2499")); }, 2000));
    // More than kMemoLines lines were added in total, so an exact match shows that the oldest ones
    // were dropped.
    EXPECT_EQ(memo->blockCount(), TFormMain1::kMemoLines);
    installClock(nullptr);
}

TEST_F(MainWindowTest, FocusStartsOnTheSwipeListAndTheResetTakesItByTabOnly)
{
    startAs(QStringLiteral("0001"));
    m_window->activateWindow();
    // Qt reports a focus widget only for an active window, so the focus checks have to wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    EXPECT_EQ(QApplication::focusWidget(), child<QTableView>("dbgrdSwipe"));
    // Space and Enter on the window as it opened reach no door host.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(m_log.frames.isEmpty());
    EXPECT_TRUE(m_prompt.texts().isEmpty());

    auto* reset = child<QPushButton>("btn3");
    // With Qt::TabFocus a mouse click does not move the focus to the button; only the keyboard
    // does.
    EXPECT_EQ(reset->focusPolicy(), Qt::TabFocus);
    // Grabbed while the list still has the focus, as the reference for the comparison at the end.
    const QImage plain = reset->grab().toImage();
    // Tab leaves the list for the window's next control and comes round to it.
    for (int i = 0; i < 16 && !reset->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The loop gives up after 16 Tabs, so a button missing from the tab order fails here instead
    // of looping forever.
    ASSERT_TRUE(reset->hasFocus());
    EXPECT_NE(reset->grab().toImage(), plain) << "the focused button looks focused on the blue header";
}

struct FailedSendCase {
    const char* name;
    bool reset; // the network reset button; otherwise a double click on the check-mode pane
};

// WithParamInterface adds the parameter to the existing fixture, so startAs and child stay
// available to TEST_P.
class MainWindowFailedSendTest : public MainWindowTest, public ::testing::WithParamInterface<FailedSendCase> { };

TEST_P(MainWindowFailedSendTest, ShowsTheWarningAloneWithoutTheSuccessText)
{
    startAs(QStringLiteral("0001"));
    // Set after startAs, so that only the send under test fails and not those of start-up.
    m_forwarder.succeed = false;
    if (GetParam().reset)
        child<QPushButton>("btn3")->click();
    else
        QTest::mouseDClick(child<StatusPane>("rzstspn2"), Qt::LeftButton);
    // The log records the frame even though the send fails, so one entry means one attempt and no
    // retry.
    EXPECT_EQ(m_log.frames.size(), 1);
    // The whole list is compared: a success text shown after the warning would make a second entry
    // and fail the test.
    EXPECT_EQ(m_prompt.texts(), QStringList { QStringLiteral("错误：网络连接失败，请稍候操作") });
}

// The lambda turns each case's name into the test's suffix, such as NetworkReset. GoogleTest needs
// these suffixes to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sends, MainWindowFailedSendTest,
    ::testing::Values(FailedSendCase { "NetworkReset", true }, FailedSendCase { "CheckMode", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, ClosingRemembersTheSizeTheOperatorChose)
{
    startAs(QStringLiteral("0001"));
    m_window->resize(900, 600);
    ASSERT_TRUE(m_window->close());
    // The second window is only constructed, never started, so the saved size has to be applied by
    // the constructor. It shares the runtime that the first window's close has already stopped.
    TFormMain1 next(*m_runtime);
    EXPECT_EQ(next.size(), QSize(900, 600));
}

struct LevelCase {
    const char* name;
    const char* code;
    bool messageTab;
};

class MainWindowLevelTest : public MainWindowTest, public ::testing::WithParamInterface<LevelCase> { };

// The level is not set here, so the tab depends on the operator code alone. The code 4711 still
// gets a started window, but without the message tab.
TEST_P(MainWindowLevelTest, MessageTabOnlyForTheMaintainer)
{
    startAs(QLatin1String(GetParam().code));
    auto* pages = child<QTabWidget>("pgcMain");
    // The tab is hidden rather than removed, so index 1 refers to the same page for every
    // operator.
    EXPECT_EQ(pages->isTabVisible(1), GetParam().messageTab);
    EXPECT_EQ(pages->currentIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, MainWindowLevelTest,
    ::testing::Values(LevelCase { "Administrator", "0001", false }, LevelCase { "Maintainer", "8888", true },
        LevelCase { "Unknown", "4711", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, NetworkResetSendsToEveryHostWithoutWaiting)
{
    startAs(QStringLiteral("0001"));
    child<QPushButton>("btn3")->click();
    // No events are processed between the click and this check, so the frame must have gone out
    // within click(). One frame is expected although two hosts are listed.
    ASSERT_EQ(m_log.frames.size(), 1);
    EXPECT_EQ(m_log.frames.first(), BuildOuterFrame(NetworkResetFrame()));
    EXPECT_EQ(m_prompt.texts(), QStringList { QStringLiteral("网络复位完成") });
}

TEST_F(MainWindowTest, DoubleClickOnCheckModePaneSendsItAgain)
{
    startAs(QStringLiteral("0001"));
    // An acknowledgement raises the flag; the double click clears it.
    m_forwarder.deliver(QByteArray(7, '\0') + BuildAckReport(0x01, 0x01, 1));
    // Lets the handling of the delivered report run before the flag is read.
    QCoreApplication::processEvents();
    ASSERT_EQ(m_runtime->link()->ackFlag(), 1);

    QTest::mouseDClick(child<StatusPane>("rzstspn2"), Qt::LeftButton);
    ASSERT_EQ(m_log.frames.size(), 1);
    EXPECT_EQ(m_log.frames.first(), CheckModeWire());
    EXPECT_EQ(m_runtime->link()->ackFlag(), 0);
    EXPECT_EQ(m_prompt.texts(), QStringList { QStringLiteral("更新完成") });
}

// Builds the window by hand instead of through startAs, because it needs the state between
// construction and start().
TEST_F(MainWindowTest, ComesForwardOnlyOnceSignedIn)
{
    m_runtime = makeRuntime();
    ASSERT_TRUE(m_runtime->create());
    m_window = std::make_unique<TFormMain1>(*m_runtime);
    // Before start() this call must leave the window hidden; after it, the same call shows the
    // window.
    m_window->bringToFront();
    EXPECT_FALSE(m_window->isVisible()) << "a later start during sign-in does not open the main window";
    ASSERT_TRUE(m_window->start());
    m_window->bringToFront();
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(MainWindowTest, HeaderPictureAndSerialPaneFollowTheInstallation)
{
    // The installation's header picture, and an RS-485 port that cannot be opened.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("ad")));
    QImage picture(200, 60, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(path(QStringLiteral("ad/Title.BMP")), "BMP"));
    SystemInfo settings = DefaultSettings();
    settings.setUseRs485(true);
    settings.setComPort(QStringLiteral("COM9"));
    // The picture and the settings are both on disk before startAs, because the station picks them
    // up while starting.
    ASSERT_TRUE(SaveSettings(path(QStringLiteral("SystemInfo.dat")), settings));

    startAs(QStringLiteral("0001"));
    auto* img2 = child<QLabel>("img2");
    EXPECT_TRUE(img2->isVisible());
    EXPECT_FALSE(img2->pixmap().isNull());
    auto* pane = child<StatusPane>("rzstspn1");
    // The pane names the configured interface even when its port failed to open; the failure shows
    // only in the colours.
    EXPECT_EQ(pane->text(), QStringLiteral("485"));
    EXPECT_EQ(pane->background(), QColor(128, 0, 0));
    EXPECT_EQ(pane->textColour(), QColor(255, 0, 0));
    // Frames still go through the forwarding service.
    child<QPushButton>("btn3")->click();
    EXPECT_EQ(m_log.frames.size(), 1);
}

// Another program holds the station's UDP port: the operator learns which
// port and what it costs, and the pane turns red instead of staying green.
TEST_F(MainWindowTest, TakenUdpPortIsNamedAndThePaneTurnsRed)
{
    QUdpSocket holder;
    // Port 0 lets the system choose a free port. The holder keeps it until the test ends, so the
    // runtime's own bind to that number must fail.
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0));
    SystemInfo settings = DefaultSettings();
    settings.setLocalPort(holder.localPort());
    ASSERT_TRUE(SaveSettings(path(QStringLiteral("SystemInfo.dat")), settings));

    // Uses a separate runtime instead of startAs, because the fixture's forwarder would stand in
    // for the UDP service whose bind is being tested.
    StationSetup own = setup();
    own.forwarding = nullptr; // the station's own UDP service
    // The same loopback address as the holder, so that the two binds collide.
    own.bindAddress = QHostAddress::LocalHost;
    StationRuntime runtime(own);
    ASSERT_TRUE(runtime.create());
    TFormMain1 window(runtime);
    // A link that is down does not stop the window from starting; it is reported by one prompt and
    // by the pane.
    ASSERT_TRUE(window.start());
    EXPECT_FALSE(runtime.linkUp());
    EXPECT_EQ(runtime.interfacePane(), InterfacePane::UdpDown);

    ASSERT_EQ(m_prompt.shown().size(), 1) << m_prompt.texts().join(u'|').toStdString();
    const QStringList lines = m_prompt.shown().at(0).text.split(u'\n');
    // One message with two lines: the general network error, then the port number and the swipe
    // records that are affected.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("错误：网络连接失败，请稍候操作"));
    EXPECT_TRUE(lines[1].contains(QString::number(holder.localPort()))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("刷卡记录")));

    auto* pane = window.findChild<StatusPane*>(QStringLiteral("rzstspn1"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text(), QStringLiteral("UDP"));
    EXPECT_EQ(pane->background(), QColor(128, 0, 0));
    EXPECT_EQ(pane->textColour(), QColor(255, 0, 0));
    // Closing the window is what stops the service in other tests. This window is never closed, so
    // the runtime is shut down directly.
    runtime.shutdown();
}

TEST_F(MainWindowTest, SwipesHeldBackStayInSightUntilStored)
{
    startAs(QStringLiteral("0001"));
    QLabel* alert = child<QLabel>("lblAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(alert->isVisible());
    // The signal is emitted directly, with no real store failure: 3 records are waiting and 2
    // attempts have failed, and both numbers must appear in the text.
    emit m_runtime->swipeStoreStateChanged(3, 2);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(alert->text().contains(QStringLiteral("3 条待补写"))) << alert->text().toStdString();
    EXPECT_TRUE(alert->text().contains(QStringLiteral("失败 2 次"))) << alert->text().toStdString();
    // With nothing left waiting the alert goes away, although the failure count is still 2, so the
    // first argument decides whether it shows.
    emit m_runtime->swipeStoreStateChanged(0, 2);
    EXPECT_FALSE(alert->isVisible());
}

TEST_F(MainWindowTest, CloseAsksForThePasswordAndStaysWhenRefused)
{
    startAs(QStringLiteral("0001"));
    m_signIn.signOutOk = false;
    // close() returns false when the window refuses the close event, here because the sign-out was
    // turned down.
    EXPECT_FALSE(m_window->close());
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_log.calls.contains(QStringLiteral("StopService")));

    m_signIn.signOutOk = true;
    EXPECT_TRUE(m_window->close());
    // Both attempts ask for the sign-out, the refused one included, hence two entries.
    EXPECT_EQ(m_log.calls.filter(QStringLiteral("signOut 0001")).size(), 2);
    EXPECT_TRUE(m_log.calls.contains(QStringLiteral("StopService")));
    // An accepted close releases the data module, so database checks have to come before it.
    EXPECT_EQ(m_runtime->dataModule(), nullptr);
}

// "业主信息" opens the resident-card register for administrators and above.
struct ResidentsCase {
    const char* name;
    const char* code;
    bool enabled;
};

class ResidentsButtonTest : public MainWindowTest, public ::testing::WithParamInterface<ResidentsCase> { };

TEST_P(ResidentsButtonTest, OpensTheCardRegisterFromLevelThree)
{
    startAs(QLatin1String(GetParam().code));
    auto* button = child<QPushButton>("btnZhuHuXinXi");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("业主信息"));
    EXPECT_EQ(button->isEnabled(), GetParam().enabled);
    // For the disabled case the test ends here, as there is no dialog to open.
    if (!button->isEnabled())
        return;
    QString caption;
    // Queued before the click because the dialog blocks inside click(). The zero timer fires in
    // the dialog's own event loop, reads the title and closes it, which lets click() return.
    QTimer::singleShot(0, m_window.get(), [&caption] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            caption = modal->windowTitle();
            modal->close();
        }
    });
    button->click();
    // If no dialog opened, the caption is still empty and this comparison fails.
    EXPECT_EQ(caption, QStringLiteral("业主信息管理"));
}

INSTANTIATE_TEST_SUITE_P(Levels, ResidentsButtonTest,
    ::testing::Values(ResidentsCase { "Administrator", "0001", true }, ResidentsCase { "Maintainer", "8888", true },
        ResidentsCase { "Unknown", "4711", false }),
    [](const auto& info) { return std::string(info.param.name); });

// The door-host register and the tools menu are the administrator's.
struct RegisterButtonsRow {
    const char* name;
    int level;
    bool enabled;
};

class RegisterButtons : public MainWindowTest, public ::testing::WithParamInterface<RegisterButtonsRow> { };

// The operator stays 0001 and only the stored level changes, so the buttons are shown to follow
// the level and not the code.
TEST_P(RegisterButtons, FollowTheLevel)
{
    startAs(QStringLiteral("0001"), GetParam().level);
    for (const char* name : { "btnDoorIP", "btnSysTools" }) {
        auto* button = child<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->isEnabled(), GetParam().enabled) << name;
    }
    EXPECT_EQ(child<QPushButton>("btnDoorIP")->text(), QStringLiteral("单元管理"));
    EXPECT_EQ(child<QPushButton>("btnSysTools")->text(), QStringLiteral("系统工具"));
    EXPECT_EQ(child<QPushButton>("btnSwitchIP"), nullptr) << "the converter register moved into the tools menu";
}

INSTANTIATE_TEST_SUITE_P(Levels, RegisterButtons,
    ::testing::Values(RegisterButtonsRow { "Operator", 2, false }, RegisterButtonsRow { "Administrator", 3, true },
        RegisterButtonsRow { "Maintainer", 4, true }),
    [](const auto& info) { return std::string(info.param.name); });

// A host added in the register is routed and listed at once: its next frame
// goes to its converter, and the main window's list shows it, without a
// restart.
TEST_F(MainWindowTest, HostAddedInTheRegisterIsRoutedAndListedAtOnce)
{
    startAs(QStringLiteral("0001"));
    ASSERT_NE(m_runtime->registryChanged(), nullptr);
    ASSERT_TRUE(InitialiseConverters(*m_runtime->dataModule(), { 127, 0, 0, 0 }, m_runtime->registryChanged()).ok());
    // Proves that building 5, unit 1 has no route yet, so the route found later can only come from
    // the register window.
    ASSERT_FALSE(m_runtime->routes()->converterFor(0x05, 0x01).has_value());

    bool added = false;
    // Runs inside the register's modal loop, as the click on btnDoorIP does not return until that
    // window closes.
    QTimer::singleShot(0, this->m_window.get(), [&added] {
        auto* window = qobject_cast<TFormDoorIP*>(QApplication::activeModalWidget());
        if (!window) {
            // Some other dialog, such as a warning, is closed so that the click can return; added
            // then stays false and the assertion after it fails.
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        auto find = [window](const char* name) { return window->findChild<QWidget*>(QLatin1String(name)); };
        // The order matters: btnAdd begins the new entry, the spin boxes fill it in, and
        // btnExecute stores it.
        QTest::mouseClick(qobject_cast<QPushButton*>(find("btnAdd")), Qt::LeftButton);
        qobject_cast<QSpinBox*>(find("seDongHao"))->setValue(5);
        qobject_cast<QSpinBox*>(find("seDanYuanHao"))->setValue(1);
        qobject_cast<QSpinBox*>(find("seConverter"))->setValue(3);
        QTest::mouseClick(qobject_cast<QPushButton*>(find("btnExecute")), Qt::LeftButton);
        added = true;
        // Ends the modal loop. The host was already stored by btnExecute, so rejecting the window
        // does not undo it.
        window->reject();
    });
    QTest::mouseClick(child<QPushButton>("btnDoorIP"), Qt::LeftButton);
    ASSERT_TRUE(added) << "the register window opened over the main window";
    EXPECT_TRUE(m_prompt.texts().isEmpty()) << m_prompt.texts().join(u'\n').toStdString();

    const auto route = m_runtime->routes()->converterFor(0x05, 0x01);
    ASSERT_TRUE(route.has_value());
    EXPECT_EQ(*route, QHostAddress(QStringLiteral("127.0.0.3")));
    auto* hosts = child<QTableWidget>("lstDoorHost");
    // The two valid hosts from startAs plus the new one. Building 5 sorts last, so it is in row 2
    // and reads "51".
    ASSERT_EQ(hosts->rowCount(), 3);
    EXPECT_EQ(hosts->item(2, 0)->text() + hosts->item(2, 1)->text(), QStringLiteral("51"));
}

} // namespace
} // namespace desk::test
