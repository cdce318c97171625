#include "station/tests/StationFixture.h"

#include "station/ui/FormInstructions.h"
#include "station/ui/FormMain.h"
#include "station/ui/FormSysTools.h"
#include "station/ui/FormSystemOption.h"
#include "station/ui/StatusPane.h"
#include "station/ui/SysToolsOpeners.h"

#include "data/DataModule.h"
#include "operators/Password.h"
#include "registry/RegistryChanged.h"
#include "shell/SettingsFile.h"
#include "shell/StationOptions.h"
#include "shell/SystemInfo.h"
#include "testkit/EventLoop.h"
#include "testkit/ManualClock.h"
#include "testkit/TestDesk.h"
#include "testkit/WindowShot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QValidator>

#include <gtest/gtest.h>

#include <functional>

namespace desk::test {
namespace {

template <typename T> T* childOf(const QWidget& window, const char* name)
{
    T* w = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs `inside` on the next modal window once it shows, then closes it;
// returns its caption through `caption`.
void onNextModal(QObject* context, QString* caption, std::function<void(QWidget&)> inside = {})
{
    QTimer::singleShot(0, context, [context, caption, inside] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            onNextModal(context, caption, inside);
            return;
        }
        if (caption)
            *caption = modal->windowTitle();
        if (inside)
            inside(*modal);
        modal->close();
    });
}

// ---- the tools menu -------------------------------------------------------

struct MenuRow {
    const char* name;
    int level;
    bool installerShown;
};

class DeskWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPasswordHashCost(PasswordHashCost::Minimum);
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_desk.path(QStringLiteral("user")));
    }
    testkit::TestDesk m_desk;
};

class ToolsMenu : public DeskWindows, public ::testing::WithParamInterface<MenuRow> { };

const SysToolButton kEveryones[] = { SysToolButton::Operators, SysToolButton::Password, SysToolButton::Options,
    SysToolButton::Help, SysToolButton::Residents };
const SysToolButton kInstallers[]
    = { SysToolButton::DoorHosts, SysToolButton::Converters, SysToolButton::Ports, SysToolButton::AVConfig };

TEST_P(ToolsMenu, ShowsTheInstallersButtonsOnlyToTheMaintainerAndOpensWhatIsWired)
{
    TformSysTools tools(m_desk.context(), GetParam().level, m_desk.path(QString()));
    tools.show();
    EXPECT_EQ(tools.windowTitle(), QStringLiteral(" 系统工具"));
    for (SysToolButton which : kEveryones) {
        QToolButton* b = tools.button(which);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->objectName(), TformSysTools::objectNameOf(which));
        EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    }
    for (SysToolButton which : kInstallers)
        EXPECT_EQ(tools.button(which)->isVisible(), GetParam().installerShown)
            << TformSysTools::objectNameOf(which).toStdString();
    EXPECT_EQ(childOf<QToolButton>(tools, "RzShapeButton7")->text(), QStringLiteral("帮    助"));
    EXPECT_EQ(childOf<QToolButton>(tools, "rzbtbtnSysOption")->text(), QStringLiteral("系统选项"));

    // Help and the outside program work from the start; the rest waits for
    // the station's openers.
    EXPECT_TRUE(tools.button(SysToolButton::Help)->isEnabled());
    EXPECT_TRUE(tools.button(SysToolButton::AVConfig)->isEnabled());
    QToolButton* operators = tools.button(SysToolButton::Operators);
    EXPECT_FALSE(operators->isEnabled());
    EXPECT_TRUE(operators->toolTip().contains(QStringLiteral("尚未装入"))) << operators->toolTip().toStdString();

    int opened = 0;
    tools.setOpener(SysToolButton::Operators, [&opened] { ++opened; });
    EXPECT_TRUE(operators->isEnabled());
    EXPECT_FALSE(operators->toolTip().contains(QStringLiteral("尚未装入")));
    QTest::mouseClick(operators, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    tools.setOpener(SysToolButton::Operators, {});
    EXPECT_FALSE(operators->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Levels, ToolsMenu,
    ::testing::Values(MenuRow { "Administrator", 3, false }, MenuRow { "Maintainer", 4, true }),
    [](const auto& info) { return std::string(info.param.name); });

// The outside configuration program: the configured file itself runs, the
// menu stays drawn and takes no input until it ends.
class OutsideProgram : public DeskWindows { };

TEST_F(OutsideProgram, RunsThePathWithSpacesAndKeepsTheMenuFromInputWhileItRuns)
{
    const QString folder = m_desk.path(QStringLiteral("av tools"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString flag = m_desk.path(QStringLiteral("go on"));
    const QString ran = m_desk.path(QStringLiteral("ran"));
    const QString script = folder + QStringLiteral("/av config.sh");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Waits for the test's word (at most ten seconds), then says it ran.
        f.write("#!/bin/sh\nn=0\nwhile [ ! -e '" + flag.toUtf8()
            + "' ] && [ $n -lt 1000 ]; do sleep 0.01; n=$((n+1)); done\n"
              "echo ran > '"
            + ran.toUtf8() + "'\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    m_desk.settings().setAVConfigPath(script);
    TformSysTools tools(m_desk.context(), 4, m_desk.path(QString()));
    int opened = 0;
    tools.setOpener(SysToolButton::Operators, [&opened] { ++opened; });
    tools.show();

    bool disabledWhileRunning = false;
    bool stillOpen = false;
    QTimer::singleShot(0, &tools, [&] {
        EXPECT_TRUE(testkit::waitUntil([&] { return tools.waiting(); }));
        disabledWhileRunning = !tools.isEnabled();
        QTest::mouseClick(tools.button(SysToolButton::Operators), Qt::LeftButton);
        QTest::keyClick(&tools, Qt::Key_Escape);
        tools.close();
        stillOpen = tools.isVisible();
        QFile(flag).open(QIODevice::WriteOnly);
    });
    tools.launchAVConfig();
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_TRUE(stillOpen) << "the menu cannot be closed while the program runs";
    EXPECT_EQ(opened, 0) << "no click reached the menu meanwhile";
    EXPECT_TRUE(tools.isEnabled());
    EXPECT_EQ(fileBytes(ran), QByteArray("ran\n"));
    EXPECT_TRUE(m_desk.prompt().texts().isEmpty()) << m_desk.prompt().texts().join(u'\n').toStdString();
}

struct PathRow {
    const char* name;
    std::function<QString(testkit::TestDesk&)> make;
    const char16_t* firstLine;
};

class OutsideProgramPaths : public DeskWindows, public ::testing::WithParamInterface<PathRow> { };

TEST_P(OutsideProgramPaths, ThatCannotRunAreRefusedWithAWarning)
{
    m_desk.settings().setAVConfigPath(GetParam().make(m_desk));
    TformSysTools tools(m_desk.context(), 4, m_desk.path(QString()));
    QTest::mouseClick(tools.button(SysToolButton::AVConfig), Qt::LeftButton);
    ASSERT_EQ(m_desk.prompt().shown().size(), 1);
    const PromptRequest& box = m_desk.prompt().shown().front();
    EXPECT_EQ(box.icon, PromptIcon::Warning);
    EXPECT_EQ(box.buttons, PromptButtons::Abort);
    EXPECT_TRUE(box.text.section(u'\n', 0, 0).startsWith(QString::fromUtf16(GetParam().firstLine)))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.section(u'\n', 0, 0).endsWith(QStringLiteral("操作终止。")));
}

INSTANTIATE_TEST_SUITE_P(Paths, OutsideProgramPaths,
    ::testing::Values(
        PathRow { "NotDefined", [](auto&) { return QString(); }, u"提示: 未定义AVConfig的执行路径，操作终止。" },
        PathRow { "Missing", [](auto& d) { return d.path(QStringLiteral("nothing here.exe")); },
            u"提示: 未定义AVConfig的执行路径，操作终止。" },
        PathRow { "Directory",
            [](auto& d) {
                QDir().mkpath(d.path(QStringLiteral("a folder")));
                return d.path(QStringLiteral("a folder"));
            },
            u"提示: AVConfig的执行路径" },
        PathRow { "NoRunPermission",
            [](auto& d) {
                const QString file = d.path(QStringLiteral("config.txt"));
                QFile f(file);
                f.open(QIODevice::WriteOnly);
                f.write("x");
                return file;
            },
            u"提示: 文件" }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the options window ---------------------------------------------------

class OptionsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPasswordHashCost(PasswordHashCost::Minimum);
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_desk.path(QStringLiteral("user")));
        m_desk.settings() = DefaultSettings();
    }
    std::unique_ptr<TFormSystemOption> open(int level)
    {
        auto window = std::make_unique<TFormSystemOption>(m_desk.context(), level);
        window->show();
        return window;
    }
    testkit::TestDesk m_desk { { .level = 4 } };
};

TEST_F(OptionsWindow, TheMaintainersTabShowsAboveLevelThree)
{
    for (int level : { 3, 4 }) {
        auto window = open(level);
        auto* tabs = childOf<QTabWidget>(*window, "pgc1");
        EXPECT_EQ(tabs->count(), 3);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("选      项"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("报警端口设置"));
        EXPECT_EQ(tabs->tabText(2), QStringLiteral("系统配置"));
        EXPECT_EQ(tabs->isTabVisible(0), level == 4) << level;
        EXPECT_EQ(childOf<QPushButton>(*window, "btn8")->isVisible(), level == 4);
        EXPECT_EQ(childOf<QPushButton>(*window, "btn11")->isVisible(), level == 4);
        EXPECT_EQ(childOf<QPushButton>(*window, "btn4")->text(), QStringLiteral("确定"));
        EXPECT_EQ(childOf<QPushButton>(*window, "btn5")->text(), QStringLiteral("取消"));
    }
}

// The record goes through the window and back to the settings file with
// every byte as it was, but RecordEnabled.
TEST_F(OptionsWindow, ConfirmedUnchangedTheSettingsFileKeepsEveryByteButRecordEnabled)
{
    SystemInfo& r = m_desk.settings();
    r.setTitleText(QStringLiteral("欢迎 \"花园\" 100%"));
    r.setComPort(QStringLiteral("COM7"));
    r.setBaudRate(4800);
    r.setFrameColour(0x00123456);
    r.setHistoryDays(40000);
    r.setRecordEnabled(true);
    r.setUseRs485(true);
    r.setAlarmName(2, QStringLiteral("车库"));
    QByteArray bytes = r.bytes();
    bytes[SystemInfoLayout::Reserved + 100] = '\x42';
    r.overwrite(bytes);
    const QString before = m_desk.path(QStringLiteral("before.dat"));
    const QString after = m_desk.path(QStringLiteral("after.dat"));
    ASSERT_TRUE(SaveSettings(before, r));
    SystemInfo loaded;
    ASSERT_TRUE(LoadSettings(before, loaded));
    r = loaded;

    auto window = open(4);
    EXPECT_TRUE(childOf<QRadioButton>(*window, "rbCom5")->isChecked());
    EXPECT_EQ(childOf<QLineEdit>(*window, "edt6")->text(), QStringLiteral("COM7"));
    EXPECT_EQ(childOf<QComboBox>(*window, "cbb1")->currentText(), QStringLiteral("4800"));
    EXPECT_TRUE(childOf<QRadioButton>(*window, "rb485")->isChecked());
    EXPECT_FALSE(childOf<QCheckBox>(*window, "chkRec")->isChecked());
    EXPECT_EQ(childOf<QLineEdit>(*window, "edt3")->text(), QStringLiteral("车库"));
    QTest::mouseClick(childOf<QPushButton>(*window, "btn4"), Qt::LeftButton);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    ASSERT_TRUE(SaveSettings(after, r));

    QByteArray expected = fileBytes(before);
    expected[SettingsFileLayout::HeaderSize + SystemInfoLayout::RecordEnabled] = '\0';
    EXPECT_EQ(fileBytes(after), expected);
    EXPECT_TRUE(m_desk.prompt().texts().isEmpty());
}

TEST_F(OptionsWindow, EditsReachTheRecordOnConfirmAndNotOnCancel)
{
    SystemInfo& r = m_desk.settings();
    for (bool confirm : { false, true }) {
        r = DefaultSettings();
        r.setRecordEnabled(true);
        auto window = open(3);
        childOf<QRadioButton>(*window, "rb485")->click();
        childOf<QRadioButton>(*window, "rbNoneCRC")->click();
        childOf<QComboBox>(*window, "cbb1")->setCurrentText(QStringLiteral("1200"));
        childOf<QRadioButton>(*window, "rbCom2")->click();
        childOf<QLineEdit>(*window, "edtTitle")->setText(QStringLiteral("新的标题"));
        childOf<QLineEdit>(*window, "edt1")->setText(QStringLiteral("前门"));
        childOf<QSpinBox>(*window, "seSaveDays")->setValue(30);
        childOf<QSpinBox>(*window, "seWatchTV")->setValue(9);
        childOf<QCheckBox>(*window, "chk1")->setChecked(true);
        childOf<QComboBox>(*window, "clrbxFrame")->setCurrentText(QStringLiteral("红色"));
        childOf<QLineEdit>(*window, "edtAVConfig")->setText(QStringLiteral("/opt/av config/run.sh"));
        QTest::mouseClick(childOf<QPushButton>(*window, confirm ? "btn4" : "btn5"), Qt::LeftButton);
        EXPECT_FALSE(r.RecordEnabled()) << "switched off as the window opened";
        if (!confirm) {
            SystemInfo expected = DefaultSettings();
            EXPECT_EQ(r, expected);
            continue;
        }
        EXPECT_TRUE(r.UseRs485());
        EXPECT_FALSE(r.UseCheckByte());
        EXPECT_EQ(r.BaudRate(), 1200);
        EXPECT_EQ(r.ComPort(), QStringLiteral("COM2"));
        EXPECT_EQ(r.TitleText(), QStringLiteral("新的标题"));
        EXPECT_EQ(r.TitleTextLen(), 8);
        EXPECT_EQ(r.AlarmName(0), QStringLiteral("前门"));
        EXPECT_EQ(r.HistoryDays(), 30);
        EXPECT_EQ(r.PatrolSeconds(), 9);
        EXPECT_TRUE(r.ShowLocationBox());
        EXPECT_EQ(r.FrameColour(), 0x0000FFu);
        EXPECT_EQ(r.AVConfigPath(), QStringLiteral("/opt/av config/run.sh"));
    }
}

TEST_F(OptionsWindow, BadInputIsRefusedAndLeavesTheRecordAsItWas)
{
    SystemInfo& r = m_desk.settings();
    auto window = open(4);
    // Boxes take only what fits their fields unchanged.
    QValidator::State state;
    int pos = 0;
    QString five = QStringLiteral("一二三四五");
    state = childOf<QLineEdit>(*window, "edt1")->validator()->validate(five, pos);
    EXPECT_EQ(state, QValidator::Invalid);
    QString four = QStringLiteral("一二三四");
    EXPECT_EQ(childOf<QLineEdit>(*window, "edt1")->validator()->validate(four, pos), QValidator::Acceptable);
    QString emoji = QStringLiteral("/opt/\U0001F600");
    EXPECT_EQ(childOf<QLineEdit>(*window, "edtAVConfig")->validator()->validate(emoji, pos), QValidator::Invalid);
    QString longText(10000, u'x');
    EXPECT_EQ(childOf<QLineEdit>(*window, "edtTitle")->validator()->validate(longText, pos), QValidator::Invalid);

    // Another port without a name.
    const SystemInfo before = r;
    childOf<QRadioButton>(*window, "rbCom5")->click();
    childOf<QLineEdit>(*window, "edt6")->clear();
    childOf<QRadioButton>(*window, "rb485")->click();
    QTest::mouseClick(childOf<QPushButton>(*window, "btn4"), Qt::LeftButton);
    EXPECT_TRUE(window->isVisible()) << "the window stays open to be corrected";
    ASSERT_EQ(m_desk.prompt().shown().size(), 1);
    EXPECT_EQ(m_desk.prompt().shown().front().icon, PromptIcon::Warning);
    EXPECT_TRUE(m_desk.prompt().texts().front().contains(QStringLiteral("其  他")));
    EXPECT_EQ(r, before);
}

struct PasswordRow {
    const char* name;
    const char16_t* typed;
    bool saverWorks;
    bool saverAsked; // the password passed the window's checks
    bool saved; // the record follows and the window closes
};

class DefaultPassword : public OptionsWindow, public ::testing::WithParamInterface<PasswordRow> { };

TEST_P(DefaultPassword, IsStoredOnlyWhenItCanBeAndTheRecordFollowsOnlyThen)
{
    const PasswordRow& row = GetParam();
    auto window = open(4);
    QStringList asked;
    auto* edit = childOf<QLineEdit>(*window, "edtDefaultPassword");
    EXPECT_FALSE(edit->isEnabled()) << "without a saver the password cannot be changed here";
    window->setDefaultPasswordSaver([&](const QString& password, QString* error) {
        asked << password;
        if (!row.saverWorks)
            *error = QStringLiteral("Desk.ini 只读");
        return row.saverWorks;
    });
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->text(), m_desk.options().defaultPassword);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    const QString typed = QString::fromUtf16(row.typed);
    edit->insert(typed);
    childOf<QLineEdit>(*window, "edtTitle")->setText(QStringLiteral("changed"));
    QTest::mouseClick(childOf<QPushButton>(*window, "btn4"), Qt::LeftButton);
    EXPECT_EQ(asked, row.saverAsked ? QStringList { typed } : QStringList {});
    EXPECT_EQ(m_desk.settings().TitleText() == QStringLiteral("changed"), row.saved);
    EXPECT_EQ(window->isVisible(), !row.saved);
    EXPECT_EQ(m_desk.prompt().shown().size(), row.saved ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Passwords, DefaultPassword,
    ::testing::Values(PasswordRow { "Stored", u"n3w'pass%", true, true, true },
        PasswordRow { "Emoji", u"\U0001F511key", true, true, true }, PasswordRow { "Empty", u"", true, false, false },
        PasswordRow { "LeadingSpace", u" 1234", true, false, false },
        PasswordRow { "FileNotWritable", u"5678", false, true, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionsWindow, InitialisationAsksFirstKeepsACopyAndTellsTheRegisters)
{
    m_desk.options().defaultPassword = QStringLiteral("1357");
    ASSERT_TRUE(m_desk.addDoorHost(1, 1, 3));
    const ManualClock clock(QDateTime(QDate(2026, 12, 31), QTime(12, 0, 5)));
    const ScopedClock clockInstall(clock);
    auto window = open(4);
    QSignalSpy hosts(&m_desk.registryChanged(), &RegistryChanged::doorHostsChanged);
    QSignalSpy converters(&m_desk.registryChanged(), &RegistryChanged::convertersChanged);

    m_desk.prompt().setNextAnswer(PromptAnswer::No);
    QTest::mouseClick(childOf<QPushButton>(*window, "btn8"), Qt::LeftButton);
    ASSERT_EQ(m_desk.prompt().shown().size(), 1);
    EXPECT_EQ(m_desk.prompt().shown().front().text, TFormSystemOption::kInitialiseQuestion);
    EXPECT_EQ(m_desk.prompt().shown().front().icon, PromptIcon::Warning);
    EXPECT_EQ(
        m_desk.db().Query(QStringLiteral("select count(*) as n from DoorIP")).value(0, QStringLiteral("n")).toInt(), 1);

    m_desk.prompt().clear();
    m_desk.prompt().setNextAnswer(PromptAnswer::Yes);
    QTest::mouseClick(childOf<QPushButton>(*window, "btn8"), Qt::LeftButton);
    ASSERT_EQ(m_desk.prompt().shown().size(), 2);
    const PromptRequest& done = m_desk.prompt().shown().at(1);
    EXPECT_EQ(done.icon, PromptIcon::Information);
    EXPECT_TRUE(done.text.startsWith(QStringLiteral("初始化数据库完成!\n"))) << done.text.toStdString();
    const QString copy
        = QFileInfo(m_desk.db().filePath()).dir().filePath(QStringLiteral("save/MyData-20261231-120005.GRes"));
    EXPECT_TRUE(done.text.contains(QDir::toNativeSeparators(copy))) << done.text.toStdString();
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_TRUE(window->databaseInitialised());
    EXPECT_EQ(hosts.size(), 1);
    EXPECT_EQ(converters.size(), 1);
    EXPECT_EQ(
        m_desk.db().Query(QStringLiteral("select count(*) as n from DoorIP")).value(0, QStringLiteral("n")).toInt(), 0);
    const QString adminPw = m_desk.db()
                                .Query(QStringLiteral("select Pw from Operator where OptCode = '0001'"))
                                .value(0, QStringLiteral("Pw"))
                                .toString();
    EXPECT_TRUE(VerifyPassword(adminPw, QStringLiteral("1357"))) << "the default password of the options";

    m_desk.prompt().clear();
    QTest::mouseClick(childOf<QPushButton>(*window, "btn11"), Qt::LeftButton);
    ASSERT_EQ(m_desk.prompt().texts().size(), 1);
    EXPECT_TRUE(m_desk.prompt().texts().front().startsWith(QStringLiteral("操作完成")));
}

TEST_F(OptionsWindow, Screenshots)
{
    SystemInfo& r = m_desk.settings();
    r.setTitleText(QStringLiteral("欢迎使用智能楼宇联网管理系统"));
    r.setAlarmName(0, QStringLiteral("前门"));
    r.setAlarmName(1, QStringLiteral("后门"));
    r.setAlarmName(2, QStringLiteral("车库"));
    r.setAVConfigPath(QStringLiteral("C:\\Program Files\\AV Config\\AVConfig.exe"));
    auto window = open(4);
    auto* tabs = childOf<QTabWidget>(*window, "pgc1");
    const QSize size = window->frameGeometry().size();
    EXPECT_LE(size.width(), 1366);
    EXPECT_LE(size.height(), 768 - 40);
    tabs->setCurrentIndex(2);
    testkit::saveWindowShot(*window, QStringLiteral("system-option"));
    tabs->setCurrentIndex(0);
    testkit::saveWindowShot(*window, QStringLiteral("system-option-maintainer"));
    tabs->setCurrentIndex(1);
    testkit::saveWindowShot(*window, QStringLiteral("system-option-alarm"));
}

// ---- the instructions window ---------------------------------------------

TEST(Instructions, ListsEverySectionOfTheGuideAndShowsTheChosenOne)
{
    QTemporaryDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    const QList<GuideSection> sections = GuideSections();
    QStringList files;
    for (const GuideSection& s : sections)
        files << s.file;
    EXPECT_TRUE(files.contains(QStringLiteral("00-index.md"))) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("12-options.md")));
    EXPECT_EQ(files, [&] {
        QStringList sorted = files;
        sorted.sort();
        return sorted;
    }());

    TFormInstructions window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("使用说明"));
    auto* list = childOf<QListWidget>(window, "lstSections");
    auto* browser = childOf<QTextBrowser>(window, "txtGuide");
    ASSERT_EQ(list->count(), sections.size());
    EXPECT_EQ(list->item(0)->text(), sections.front().title);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("使用说明"))) << "the index is shown first";

    ASSERT_TRUE(window.showSection(QStringLiteral("12-options.md")));
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("系统工具与系统选项"));
    EXPECT_TRUE(browser->toPlainText().startsWith(QStringLiteral("系统工具与系统选项")));
    EXPECT_FALSE(window.showSection(QStringLiteral("99-nothing.md")));
    testkit::saveWindowShot(window, QStringLiteral("help"));
}

// ---- through the main window ---------------------------------------------

class ToolsFromTheMainWindow : public StationFixture {
protected:
    void start(const QString& code)
    {
        m_signIn.optCode = code;
        m_runtime = makeRuntime();
        ASSERT_TRUE(m_runtime->create());
        m_window = std::make_unique<TFormMain1>(*m_runtime);
        ASSERT_TRUE(m_window->start());
        m_window->show();
    }
    std::unique_ptr<StationRuntime> m_runtime;
    std::unique_ptr<TFormMain1> m_window;
};

// Every button the station has a window for opens it; the interface chosen
// in the options is applied to the pane as the options window closes.
TEST_F(ToolsFromTheMainWindow, EveryWiredButtonOpensItsWindow)
{
    start(QStringLiteral("8888"));
    auto* sysTools = m_window->findChild<QPushButton*>(QStringLiteral("btnSysTools"));
    ASSERT_NE(sysTools, nullptr);
    ASSERT_TRUE(sysTools->isEnabled());

    struct Opened {
        SysToolButton button;
        QString caption;
    };
    const QList<Opened> expected { { SysToolButton::Options, QStringLiteral("系统选项") },
        { SysToolButton::Help, QStringLiteral("使用说明") }, { SysToolButton::DoorHosts, QStringLiteral("单元管理") },
        { SysToolButton::Converters, QStringLiteral("Switch IP定义") } };
    QStringList opened;
    QStringList disabled;
    QString toolsCaption;
    onNextModal(m_window.get(), &toolsCaption, [&](QWidget& modal) {
        auto* tools = qobject_cast<TformSysTools*>(&modal);
        ASSERT_NE(tools, nullptr);
        testkit::saveWindowShot(*tools, QStringLiteral("sys-tools"));
        for (const Opened& row : expected) {
            QString caption;
            onNextModal(tools, &caption);
            tools->button(row.button)->click();
            opened << caption;
        }
        for (SysToolButton which :
            { SysToolButton::Operators, SysToolButton::Password, SysToolButton::Residents, SysToolButton::Ports }) {
            if (!tools->button(which)->isEnabled())
                disabled << TformSysTools::objectNameOf(which);
        }
        // RS-485 on a port this machine does not have: the pane says so at once.
        onNextModal(tools, nullptr, [](QWidget& options) {
            options.findChild<QRadioButton*>(QStringLiteral("rb485"))->click();
            options.findChild<QRadioButton*>(QStringLiteral("rbCom5"))->click();
            options.findChild<QLineEdit*>(QStringLiteral("edt6"))->setText(QStringLiteral("XQ9"));
            options.findChild<QPushButton*>(QStringLiteral("btn4"))->click();
        });
        tools->button(SysToolButton::Options)->click();
    });
    sysTools->click();
    EXPECT_EQ(toolsCaption, QStringLiteral(" 系统工具"));
    QStringList captions;
    for (const Opened& row : expected)
        captions << row.caption;
    EXPECT_EQ(opened, captions);
    // Left for the windows other parts of the station bring.
    EXPECT_EQ(disabled.size(), 4) << disabled.join(u' ').toStdString();

    EXPECT_TRUE(m_runtime->settings().UseRs485());
    auto* pane = m_window->findChild<StatusPane*>(QStringLiteral("rzstspn1"));
    EXPECT_EQ(pane->text(), QStringLiteral("485"));
    EXPECT_EQ(m_runtime->interfacePane(), InterfacePane::Rs485Failed);

    m_runtime->settings().setUseRs485(false);
    m_runtime->applyInterfaceChoice();
    EXPECT_EQ(pane->text(), QStringLiteral("UDP"));
    EXPECT_EQ(m_runtime->interfacePane(), InterfacePane::Udp);
}

TEST_F(ToolsFromTheMainWindow, TheDefaultPasswordIsWrittenToTheOptionsFileAndUsedAtOnce)
{
    start(QStringLiteral("8888"));
    QString error;
    ASSERT_TRUE(m_runtime->saveDefaultPassword(QStringLiteral("a'b%c"), &error)) << error.toStdString();
    EXPECT_EQ(m_runtime->context()->options.defaultPassword, QStringLiteral("a'b%c"));
    EXPECT_EQ(LoadStationOptions(path(QStringLiteral("Desk.ini"))).defaultPassword, QStringLiteral("a'b%c"));
    EXPECT_FALSE(m_runtime->saveDefaultPassword(QString(), &error));
    EXPECT_EQ(m_runtime->context()->options.defaultPassword, QStringLiteral("a'b%c"));
}

} // namespace
} // namespace desk::test
