/*
 * Drives the tools menu, the instructions window and the main window through real widgets and
 * checks what a user would see. The first suites build TformSysTools directly on a TestDesk, the
 * guide tests need only a settings folder, and the last ones start a whole station runtime and
 * click through from its main window. A modal window or a running outside program holds up the
 * call that started it, so checks on it are queued beforehand, by a timer or a NextModal, and run
 * inside that call. What they record in local variables is judged after the call returns.
 */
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
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QValidator>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace desk::test {
namespace {

// ---- the tools menu -------------------------------------------------------

struct MenuRow {
    // Becomes the last part of the test's name, so it must be unique among the rows and hold only
    // letters and digits.
    const char* name;
    int level;
    bool installerShown;
};

// googletest builds a new fixture object for each test, so settings and prompts kept in m_desk do
// not carry over from one test to the next.
class DeskWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cheapest hash keeps tests that touch passwords short.
        setPasswordHashCost(PasswordHashCost::Minimum);
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a desk
        // that could not be built.
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        // Affects only QSettings objects created afterwards, so it has to come before a test
        // builds its first window.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_desk.path(QStringLiteral("user")));
    }
    testkit::TestDesk m_desk;
};

class ToolsMenu : public DeskWindows, public ::testing::WithParamInterface<MenuRow> { };

// Visible at both levels of the suite, whatever installerShown says.
const SysToolButton kEveryones[] = { SysToolButton::Operators, SysToolButton::Password, SysToolButton::Options,
    SysToolButton::Help, SysToolButton::Residents, SysToolButton::Backup };
// Visible exactly when the row's installerShown is true: hidden at level 3, shown at level 4.
const SysToolButton kInstallers[] = { SysToolButton::DoorHosts, SysToolButton::Converters, SysToolButton::Ports,
    SysToolButton::AVConfig, SysToolButton::Restore, SysToolButton::ImportOld, SysToolButton::CopyToServer,
    SysToolButton::CopyFromServer };

TEST_P(ToolsMenu, ShowsTheInstallersButtonsOnlyToTheMaintainerAndOpensWhatIsWired)
{
    // The level is handed straight to the window, so both rows run without signing anyone in.
    TformSysTools tools(m_desk.context(), GetParam().level, m_desk.path(QString()));
    // Needed before the visibility checks: a child widget counts as visible only once its window
    // is shown.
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
    // Looked up by literal names here, so a change to objectNameOf() and the buttons together
    // would still be noticed.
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
    // A disabled button ignores the click, so a count of 1 shows both that the opener enabled the
    // button and that it ran once.
    QTest::mouseClick(operators, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    // An empty function takes the opener away again, and the button goes back to disabled.
    tools.setOpener(SysToolButton::Operators, {});
    EXPECT_FALSE(operators->isEnabled());
}

// The two levels lie on either side of the step at which the installers' buttons appear.
INSTANTIATE_TEST_SUITE_P(Levels, ToolsMenu,
    ::testing::Values(MenuRow { "Administrator", 3, false }, MenuRow { "Maintainer", 4, true }),
    [](const auto& info) { return std::string(info.param.name); });

// The outside configuration program: the configured file itself runs, the
// menu stays drawn and takes no input until it ends.
class OutsideProgram : public DeskWindows { };

// The script and the test wait for each other: the script loops until the flag file exists, and
// the timer's lambda creates that file only after trying to get at the menu. The attempts are
// therefore made while the program is certainly running.
TEST_F(OutsideProgram, RunsThePathWithSpacesAndKeepsTheMenuFromInputWhileItRuns)
{
    const QString folder = m_desk.path(QStringLiteral("av tools"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString flag = m_desk.path(QStringLiteral("go on"));
    const QString ran = m_desk.path(QStringLiteral("ran"));
    // Both the folder and the file name hold a space, so a path split at spaces would not start
    // the script.
    const QString script = folder + QStringLiteral("/av config.sh");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Waits for the test's word (at most ten seconds), then says it ran.
        f.write("#!/bin/sh\nn=0\nwhile [ ! -e '" + flag.toUtf8()
            + "' ] && [ $n -lt 1000 ]; do sleep 0.01; n=$((n+1)); done\n"
              "echo ran > '"
            + ran.toUtf8() + "'\n");
        // Closing writes out the buffered text; some systems also refuse to run a file that is
        // still open for writing.
        f.close();
        // Without the owner's run permission the launch would be refused, as in the
        // NoRunPermission row below.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    m_desk.settings().setAVConfigPath(script);
    TformSysTools tools(m_desk.context(), 4, m_desk.path(QString()));
    int opened = 0;
    tools.setOpener(SysToolButton::Operators, [&opened] { ++opened; });
    tools.show();

    bool disabledWhileRunning = false;
    bool stillOpen = false;
    // Queued now but run only when launchAVConfig() processes events. The captured locals outlive
    // it because that call returns after the program has ended.
    QTimer::singleShot(0, &tools, [&] {
        EXPECT_TRUE(testkit::waitUntil([&] { return tools.waiting(); }));
        // Noted here and checked after the launch, when the menu is enabled again.
        disabledWhileRunning = !tools.isEnabled();
        QTest::mouseClick(tools.button(SysToolButton::Operators), Qt::LeftButton);
        QTest::keyClick(&tools, Qt::Key_Escape);
        tools.close();
        // Covers both attempts to leave, the Escape key and close().
        stillOpen = tools.isVisible();
        // An empty file is enough, since the script tests only that it exists. The temporary QFile
        // closes at once, and the script leaves its loop within about 0.01 seconds.
        QFile(flag).open(QIODevice::WriteOnly);
    });
    // Returns once the script has ended, so its output file can be read below without waiting.
    tools.launchAVConfig();
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_TRUE(stillOpen) << "the menu cannot be closed while the program runs";
    EXPECT_EQ(opened, 0) << "no click reached the menu meanwhile";
    EXPECT_TRUE(tools.isEnabled());
    // echo adds the newline. The text is written after the loop, so it also shows that the script
    // ran to its end.
    EXPECT_EQ(fileBytes(ran), QByteArray("ran\n"));
    EXPECT_TRUE(m_desk.prompt().texts().isEmpty()) << m_desk.prompt().texts().join(u'\n').toStdString();
}

struct PathRow {
    const char* name;
    // A function rather than a string, because the rows are built when the tests are registered,
    // before there is a desk whose folder could be named.
    std::function<QString(testkit::TestDesk&)> make;
    // Compared with startsWith, so a row may stop where the fixed words of its message end.
    const char16_t* firstLine;
};

class OutsideProgramPaths : public DeskWindows, public ::testing::WithParamInterface<PathRow> { };

TEST_P(OutsideProgramPaths, ThatCannotRunAreRefusedWithAWarning)
{
    m_desk.settings().setAVConfigPath(GetParam().make(m_desk));
    TformSysTools tools(m_desk.context(), 4, m_desk.path(QString()));
    QTest::mouseClick(tools.button(SysToolButton::AVConfig), Qt::LeftButton);
    // Fatal, because front() below needs an entry in the list.
    ASSERT_EQ(m_desk.prompt().shown().size(), 1);
    const PromptRequest& box = m_desk.prompt().shown().front();
    EXPECT_EQ(box.icon, PromptIcon::Warning);
    EXPECT_EQ(box.buttons, PromptButtons::Abort);
    EXPECT_TRUE(box.text.section(u'\n', 0, 0).startsWith(QString::fromUtf16(GetParam().firstLine)))
        << box.text.toStdString();
    // Checked apart from the row's text, since the shorter rows stop before these closing words.
    EXPECT_TRUE(box.text.section(u'\n', 0, 0).endsWith(QStringLiteral("操作终止。")));
}

INSTANTIATE_TEST_SUITE_P(Paths, OutsideProgramPaths,
    ::testing::Values(
        PathRow { "NotDefined", [](auto&) { return QString(); }, u"提示: 未定义AVConfig的执行路径，操作终止。" },
        PathRow { "Missing", [](auto& d) { return d.path(QStringLiteral("nothing here.exe")); },
            u"提示: 未定义AVConfig的执行路径，操作终止。" },
        PathRow { "Directory",
            [](auto& d) {
                // Folders usually carry the execute bit, so a test of run permission alone would
                // let this one through.
                QDir().mkpath(d.path(QStringLiteral("a folder")));
                return d.path(QStringLiteral("a folder"));
            },
            u"提示: AVConfig的执行路径" },
        PathRow { "NoRunPermission",
            [](auto& d) {
                // A file made by QFile gets no run permission by default, and f closes it as the
                // lambda returns. What is left exists and is a plain file, so only the permission
                // stands in the way.
                const QString file = d.path(QStringLiteral("config.txt"));
                QFile f(file);
                f.open(QIODevice::WriteOnly);
                f.write("x");
                return file;
            },
            u"提示: 文件" }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the instructions window ---------------------------------------------

TEST(Instructions, ListsEverySectionOfTheGuideAndShowsTheChosenOne)
{
    // Declared before the window and so destroyed after it: the settings folder is still there
    // while the window goes away.
    QTemporaryDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    const QList<GuideSection> sections = GuideSections();
    QStringList files;
    for (const GuideSection& s : sections)
        files << s.file;
    EXPECT_TRUE(files.contains(QStringLiteral("00-index.md"))) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("12-options.md")));
    // The lambda makes a sorted copy, so this holds only if the guide is already in file name
    // order. With two-digit prefixes that is also number order: "00-index.md" comes before
    // "12-options.md".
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
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("12 系统工具与系统选项"));
    EXPECT_TRUE(browser->toPlainText().startsWith(QStringLiteral("12 系统工具与系统选项")));
    // An unknown file is answered with false, not with an empty page.
    EXPECT_FALSE(window.showSection(QStringLiteral("99-nothing.md")));

    // A link of the index opens its section; a link out of the guide opens nothing.
    ASSERT_TRUE(window.showSection(QStringLiteral("00-index.md")));
    // Emitting the signal stands for a click on the link, without having to find where it is
    // drawn.
    emit browser->anchorClicked(QUrl(QStringLiteral("12-options.md")));
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("12 系统工具与系统选项"));
    emit browser->anchorClicked(QUrl(QStringLiteral("https://example.com/x.md")));
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("12 系统工具与系统选项"));
    // The list alone could stay put while the browser loaded the outside page; the scheme shows
    // that the text still comes from the built-in resources.
    EXPECT_EQ(browser->source().scheme(), QStringLiteral("qrc"));
    ASSERT_TRUE(window.showSection(QStringLiteral("12-options.md")));
    testkit::saveWindowShot(window, QStringLiteral("help"));
}

// Every section loads in the window, every picture it names resolves to an
// image, and the index links every other section.
TEST(Instructions, LoadsEverySectionWithItsPicturesAndTheIndexLinksThemAll)
{
    QTemporaryDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    TFormInstructions window;
    window.show();
    auto* browser = childOf<QTextBrowser>(window, "txtGuide");
    const QList<GuideSection> sections = GuideSections();
    // Keeps the loops below from passing because there was little or nothing to go through.
    ASSERT_GT(sections.size(), 10);
    // Captures the target of a Markdown picture: "![door](img/door.png)" gives "img/door.png".
    const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\(([^)]+)\))"));
    // Captures links to numbered sections only: "](12-options.md)" gives "12-options.md", while a
    // web address does not match.
    const QRegularExpression link(QStringLiteral(R"(\]\((\d\d-[a-z0-9-]+\.md)\))"));
    QSet<QString> linked;
    for (const GuideSection& section : sections) {
        SCOPED_TRACE(section.file.toStdString());
        const QString source = QString::fromUtf8(fileBytes(QStringLiteral(":/guide/") + section.file));
        ASSERT_FALSE(source.isEmpty());
        ASSERT_TRUE(window.showSection(section.file));
        EXPECT_TRUE(browser->toPlainText().startsWith(section.title)) << browser->toPlainText().left(40).toStdString();
        // Only links in the index count; sections linking each other do not make up for one
        // missing there.
        if (section.file == QStringLiteral("00-index.md")) {
            for (auto m = link.globalMatch(source); m.hasNext();)
                linked << m.next().captured(1);
        }
        // Picture names as the Markdown source gives them, to be compared with those in the
        // laid-out document. Both are lists, so order and number must agree too.
        QStringList named;
        for (auto m = picture.globalMatch(source); m.hasNext();)
            named << m.next().captured(1);
        QStringList shown;
        for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
            // A fragment is a run of text with one character format, and an inline picture appears
            // as a fragment whose format is an image format.
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isImageFormat())
                    shown << format.toImageFormat().name();
            }
        }
        EXPECT_EQ(shown, named) << "every picture of the text is shown";
        for (const QString& name : shown) {
            // The browser resolves a relative name against the page it shows, so this must run
            // while the section is still open.
            const QVariant image = browser->loadResource(QTextDocument::ImageResource, QUrl(name));
            EXPECT_FALSE(image.value<QImage>().isNull()) << name.toStdString() << " does not resolve";
        }
    }
    // A second pass, because the set of links is complete only once the index has been read,
    // wherever it stands in the list.
    for (const GuideSection& section : sections) {
        if (section.file != QStringLiteral("00-index.md")) {
            EXPECT_TRUE(linked.contains(section.file)) << "the index does not link " << section.file.toStdString();
        }
    }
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
    // Declared before m_window, so it is destroyed after the window that was built on it.
    std::unique_ptr<StationRuntime> m_runtime;
    std::unique_ptr<TFormMain1> m_window;
};

// Every button the station has a window for opens it, and a button without
// one says so; the interface chosen in the options is applied to the pane as
// the options window closes.
TEST_F(ToolsFromTheMainWindow, EveryButtonOpensItsWindowOrSaysItCannot)
{
    start(QStringLiteral("8888"));
    auto* sysTools = m_window->findChild<QPushButton*>(QStringLiteral("btnSysTools"));
    ASSERT_NE(sysTools, nullptr);
    ASSERT_TRUE(sysTools->isEnabled());

    // The windows the station has now; the rest come with their windows.
    const std::map<SysToolButton, QString> known { { SysToolButton::Options, QStringLiteral("系统选项") },
        { SysToolButton::Help, QStringLiteral("使用说明") }, { SysToolButton::DoorHosts, QStringLiteral("单元管理") },
        { SysToolButton::Converters, QStringLiteral("Switch IP定义") },
        { SysToolButton::Backup, QStringLiteral("备份数据库") },
        { SysToolButton::Restore, QStringLiteral("恢复数据库") } };
    QStringList unwired;
    // A failed ASSERT inside the lambda leaves only the lambda. This stays false then, and the
    // check after the click stops the test.
    bool walked = false;
    // Has to exist before the click on btnSysTools, which does not return until the menu closes.
    // The catcher runs the whole walk inside that click and then closes the menu.
    NextModal menu([&](QWidget& modal) {
        auto* tools = qobject_cast<TformSysTools*>(&modal);
        ASSERT_NE(tools, nullptr);
        testkit::saveWindowShot(*tools, QStringLiteral("sys-tools"));
        // AVConfig and ImportOld are not in this list because they answer through the prompt; they
        // are clicked separately below.
        for (SysToolButton which : { SysToolButton::Operators, SysToolButton::Password, SysToolButton::Options,
                 SysToolButton::Help, SysToolButton::Residents, SysToolButton::DoorHosts, SysToolButton::Converters,
                 SysToolButton::Ports, SysToolButton::Backup, SysToolButton::Restore }) {
            QToolButton* button = tools->button(which);
            const std::string name = TformSysTools::objectNameOf(which).toStdString();
            // The list includes installers' buttons such as DoorHosts, so the signed-in operator
            // needs a level that shows them.
            ASSERT_TRUE(button->isVisible()) << name;
            // A disabled button passes only if its tooltip says so and the table above names no
            // window for it.
            if (!button->isEnabled()) {
                EXPECT_TRUE(button->toolTip().contains(QStringLiteral("尚未装入"))) << name;
                EXPECT_EQ(known.count(which), 0u) << name << " has a window";
                unwired << TformSysTools::objectNameOf(which);
                continue;
            }
            // Created while the menu is the active modal window, so it passes over the menu and
            // catches only what opens above it.
            NextModal window;
            button->click();
            EXPECT_FALSE(window.caption().isEmpty()) << name << " opened nothing";
            if (known.count(which)) {
                // A window missing from the table needs only some caption; the others must match
                // exactly.
                EXPECT_EQ(window.caption(), known.at(which)) << name;
            }
        }
        // The import asks for the old station's file first, through the
        // prompt's file dialog.
        const qsizetype asked = m_prompt.fileRequests().size();
        tools->button(SysToolButton::ImportOld)->click();
        // The count taken before the click is also the index of the first new request: with 2
        // requests before, the new one is at(2).
        ASSERT_GT(m_prompt.fileRequests().size(), asked) << "rzbtbtnImport asked for no file";
        EXPECT_EQ(m_prompt.fileRequests().at(asked).title, QStringLiteral("选择旧系统的数据库"));
        // The outside program is not set: the warning is its answer.
        m_prompt.clear();
        tools->button(SysToolButton::AVConfig)->click();
        // value(0) gives an empty string when there was no prompt, so the check fails instead of
        // reading past the list.
        EXPECT_TRUE(m_prompt.texts().value(0).startsWith(QStringLiteral("提示: 未定义AVConfig的执行路径，操作终止。")));

        // RS-485 on a port this machine does not have: the pane says so at once.
        NextModal options([](QWidget& window) {
            window.findChild<QRadioButton*>(QStringLiteral("rb485"))->click();
            window.findChild<QRadioButton*>(QStringLiteral("rbCom5"))->click();
            window.findChild<QLineEdit*>(QStringLiteral("edt6"))->setText(QStringLiteral("XQ9"));
            window.findChild<QPushButton*>(QStringLiteral("btn4"))->click();
        });
        // The second opening of this window; the loop above closed the first one without changing
        // anything.
        tools->button(SysToolButton::Options)->click();
        walked = true;
    });
    sysTools->click();
    ASSERT_TRUE(walked);
    // The catcher keeps its own copy of the title, so it can be read after the menu has closed.
    EXPECT_EQ(menu.caption(), QStringLiteral(" 系统工具"));
    // Shown for the lead: the buttons whose windows are still to come.
    RecordProperty("unwired", unwired.join(u' ').toStdString());

    EXPECT_TRUE(m_runtime->settings().UseRs485());
    auto* pane = m_window->findChild<StatusPane*>(QStringLiteral("rzstspn1"));
    EXPECT_EQ(pane->text(), QStringLiteral("485"));
    // The pane's text names the interface chosen, even when its port did not open; the failure
    // shows only in this state.
    EXPECT_EQ(m_runtime->interfacePane(), InterfacePane::Rs485Failed);

    // The setting is changed first, since applyInterfaceChoice() takes no argument to tell it the
    // new choice.
    m_runtime->settings().setUseRs485(false);
    m_runtime->applyInterfaceChoice();
    EXPECT_EQ(pane->text(), QStringLiteral("UDP"));
    EXPECT_EQ(m_runtime->interfacePane(), InterfacePane::Udp);
}

TEST_F(ToolsFromTheMainWindow, TheDefaultPasswordIsWrittenToTheOptionsFileAndUsedAtOnce)
{
    start(QStringLiteral("8888"));
    QString error;
    // The quote and the percent sign are characters that quoting or escaping in an options file
    // could alter, so they must come back unchanged.
    ASSERT_TRUE(m_runtime->saveDefaultPassword(QStringLiteral("a'b%c"), &error)) << error.toStdString();
    EXPECT_EQ(m_runtime->context()->options.defaultPassword, QStringLiteral("a'b%c"));
    // Loaded afresh from the file, which shows that the password was written and not just kept in
    // memory.
    EXPECT_EQ(LoadStationOptions(path(QStringLiteral("Desk.ini"))).defaultPassword, QStringLiteral("a'b%c"));
    // An empty password is refused, and the earlier one stays in use.
    EXPECT_FALSE(m_runtime->saveDefaultPassword(QString(), &error));
    EXPECT_EQ(m_runtime->context()->options.defaultPassword, QStringLiteral("a'b%c"));
}

} // namespace
} // namespace desk::test
