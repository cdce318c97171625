/*
 * Runs the station's runtime and main window against a door simulator over UDP on loopback. The
 * simulator starts first because the settings file needs its real port. The runtime is then
 * created on the folder holding that file, and the window's start() signs in and puts the station
 * on line. From there a simulated swipe is followed into the database and on to the screen list.
 * Signing out closes the window and the runtime's data module, after which the settings file is
 * read back.
 */
#include "station/StationRuntime.h"
#include "station/ui/FormMain.h"
#include "station/ui/LogonSignIn.h"

#include "data/DataModule.h"
#include "link/Frame.h"
#include "operators/Password.h"
#include "shell/Prompt.h"
#include "shell/SettingsFile.h"
#include "sim/DoorSim.h"
#include "testkit/ScriptedPrompt.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace desk {
namespace {

const QHostAddress kStation(QStringLiteral("127.0.0.1"));
const QHostAddress kConverter(QStringLiteral("127.0.0.2"));

// Binding to port 0 lets the system pick a free port. The probe socket is destroyed on return,
// which releases the port for the station to bind. A result of 0 means that the bind failed.
quint16 freeUdpPort(const QHostAddress& address)
{
    QUdpSocket probe;
    return probe.bind(address, 0) ? probe.localPort() : 0;
}

// Answers the next sign-in window with the code and password once it is up.
void answerLogon(const QString& code, const QString& password)
{
    // The sign-in window is modal and blocks the call that opens it, so this must be queued before
    // that call. The zero timer then fires inside the window's own event loop. Code and password
    // are captured by value because the function has returned by then.
    QTimer::singleShot(0, [code, password] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        auto* codeEdit = window->findChild<QLineEdit*>(QStringLiteral("EditGongHao"));
        auto* passwordEdit = window->findChild<QLineEdit*>(QStringLiteral("EditMima"));
        ASSERT_NE(codeEdit, nullptr);
        ASSERT_NE(passwordEdit, nullptr);
        // A read-only code field keeps its text. The closing step passes an empty code, which must
        // not overwrite it.
        if (!codeEdit->isReadOnly())
            codeEdit->setText(code);
        passwordEdit->setText(password);
        window->findChild<QPushButton*>(QStringLiteral("btn1"))->click();
    });
}

// The station on loopback against the door-host simulator: a new
// installation signs in with the built-in administrator, tells the devices
// the check mode, takes in a swipe and closes through the sign-out window.
TEST(StationEndToEndTest, SignsInReceivesASwipeAndCloses)
{
    setPasswordHashCost(PasswordHashCost::Minimum);
    ScriptedPrompt boxes;
    // Collects the text of message boxes. The test expects none, and checks that at its end.
    installPrompt(&boxes);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The remembered window size goes to the test's folder, not the user's.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());

    sim::DoorSim doors;
    const int converter = doors.addConverter({ kConverter, 0 });
    ASSERT_TRUE(doors.addHost(converter, 0x01, 0x02));
    QString error;
    ASSERT_TRUE(doors.start(&error)) << error.toStdString();
    // Both sides need the other's port before the station starts: the simulator is told this one,
    // and the settings get the one the converter received.
    const quint16 stationPort = freeUdpPort(kStation);
    ASSERT_NE(stationPort, 0);
    doors.setStation({ kStation, stationPort });

    // The installer's settings: where the converter is and the two ports.
    SystemInfo settings = DefaultSettings();
    settings.setConverterIp({ 127, 0, 0, 2 });
    // The converter was added with port 0, so its real port can be read only after doors.start().
    settings.setRemotePort(doors.converterEndpoint(converter).port);
    settings.setLocalPort(stationPort);
    settings.setTitleText(QStringLiteral("欢迎"));
    const QString settingsFile = dir.filePath(QStringLiteral("SystemInfo.dat"));
    ASSERT_TRUE(SaveSettings(settingsFile, settings));

    LogonSignIn logon;
    StationSetup setup;
    setup.dataDirectory = dir.path();
    setup.signIn = &logon;
    setup.bindAddress = kStation;
    StationRuntime runtime(setup);
    ASSERT_TRUE(runtime.create()) << runtime.errorText().toStdString();
    TFormMain1 window(runtime);

    // The spy is attached before start(), so a command sent during start-up is recorded as well.
    QSignalSpy frames(&doors, &sim::DoorSim::frameReceived);
    answerLogon(QStringLiteral("0001"), QStringLiteral("6957"));
    ASSERT_TRUE(window.start());
    window.show();
    EXPECT_EQ(runtime.signedIn().OptName, QStringLiteral("管理员"));

    ASSERT_TRUE(frames.wait(3000)) << "the check-mode command reached the converter";
    EXPECT_EQ(frames.first().at(1).toByteArray(), BuildOuterFrame(CheckModePayload(0)));
    EXPECT_EQ(doors.host(0x01, 0x02)->checkMode, 0);

    QSignalSpy listed(&runtime, &StationRuntime::swipeListChanged);
    ASSERT_TRUE(doors.swipe(1234567, 0x01, 0x02, 1, &error)) << error.toStdString();
    // wait() returns true only for a signal that arrives while it waits, or false after three
    // seconds.
    ASSERT_TRUE(listed.wait(3000));

    const SqlRows rows = runtime.dataModule()->Query(QStringLiteral("select * from HistReadCard"));
    ASSERT_EQ(rows.size(), 1);
    // The card number is stored as text padded to ten digits, so 1234567 becomes 0001234567.
    EXPECT_EQ(rows.value(0, QStringLiteral("CardID")).toString(), QStringLiteral("0001234567"));
    EXPECT_EQ(rows.value(0, QStringLiteral("trgDongHao")).toString(), QStringLiteral("1"));
    EXPECT_EQ(rows.value(0, QStringLiteral("trgDanYuanHao")).toString(), QStringLiteral("2"));
    auto* list = window.findChild<QTableView*>(QStringLiteral("dbgrdSwipe"));
    ASSERT_NE(list, nullptr);
    // The list follows within its refresh interval.
    EXPECT_TRUE(QTest::qWaitFor([list] { return list->model()->rowCount() == 1; }, 1000));

    // Closing asks for the password of the signed-in operator again.
    answerLogon(QString(), QStringLiteral("6957"));
    // close() returns true only if the window really closed, so a refused password would show up
    // here.
    EXPECT_TRUE(window.close());
    // A null data module shows that closing the window also shut the runtime's database side down.
    EXPECT_EQ(runtime.dataModule(), nullptr);
    SystemInfo saved;
    ASSERT_TRUE(LoadSettings(settingsFile, saved));
    EXPECT_EQ(saved.LocalPort(), stationPort);
    EXPECT_EQ(saved.TitleText(), QStringLiteral("欢迎"));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    installPrompt(nullptr);
}

} // namespace
} // namespace desk
