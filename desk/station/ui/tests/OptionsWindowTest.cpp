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

#include "station/ui/tests/WindowTestHelpers.h"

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
    if (m_desk.db().engine() == dialect::SqlEngine::PostgreSQL)
        GTEST_SKIP() << "keeps a copy of the database file; on a server it is refused (tested below)";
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

// The shared database of every station is never erased without a copy, and
// a station on a server makes none.
TEST_F(OptionsWindow, OnAServerInitialisationIsRefusedAndErasesNothing)
{
    if (m_desk.db().engine() != dialect::SqlEngine::PostgreSQL)
        GTEST_SKIP() << "the file's initialisation is tested above";
    ASSERT_TRUE(m_desk.addDoorHost(1, 1, 3));
    auto window = open(4);
    m_desk.prompt().setNextAnswer(PromptAnswer::Yes);
    QTest::mouseClick(childOf<QPushButton>(*window, "btn8"), Qt::LeftButton);
    ASSERT_EQ(m_desk.prompt().shown().size(), 2);
    const PromptRequest& refused = m_desk.prompt().shown().at(1);
    EXPECT_EQ(refused.icon, PromptIcon::Warning);
    EXPECT_TRUE(refused.text.startsWith(QStringLiteral("无法备份数据库，初始化未执行"))) << refused.text.toStdString();
    EXPECT_TRUE(refused.text.contains(kServerDatabaseNoFileCopy)) << refused.text.toStdString();
    EXPECT_FALSE(window->databaseInitialised());
    EXPECT_EQ(
        m_desk.db().Query(QStringLiteral("select count(*) as n from DoorIP")).value(0, QStringLiteral("n")).toInt(), 1);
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
    window->setDefaultPasswordSaver([](const QString&, QString*) { return true; });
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

} // namespace
} // namespace desk::test
