/*
 * Clicks through the backup, restore and import functions of the station and checks the result in
 * the database, in the files on disk and in the boxes shown. The first fixture builds each window
 * directly over a seeded test desk, with lambdas standing in for the file dialogs and the swap of
 * databases. The second starts a whole runtime with its main window and goes in by the tools menu,
 * so the real swap and the sign-in after it run too. Copies exist just for a file database, so
 * tests branch or skip on the engine. Handlers for modal windows are installed before the click
 * that opens them, because that click does not return until the window closes.
 */
#include "station/tests/StationFixture.h"

#include "station/ui/DatabaseWindows.h"
#include "station/ui/FormMain.h"
#include "station/ui/FormSysTools.h"
#include "station/ui/MigrationWindow.h"

#include "data/DataModule.h"
#include "migration/JetFile.h"
#include "operators/Operators.h"
#include "operators/Password.h"
#include "station/DatabaseBackup.h"
#include "testkit/ManualClock.h"
#include "testkit/TestDesk.h"
#include "testkit/WindowShot.h"

#include "station/ui/tests/WindowTestHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace desk::test {
namespace {

// Backup names and list entries are derived from this moment: 08:15:30 on 20 May 2026 becomes
// 20260520-081530 in the file name.
const QDateTime kMorning(QDate(2026, 5, 20), QTime(8, 15, 30));

// Returns the first cell of the first row, or -1 when the query fails or yields no row, so a
// broken statement cannot pass for a count of 0.
qint64 countOf(TDataModule1& db, const QString& statement)
{
    const SqlRows rows = db.Query(statement);
    return rows.ok && !rows.isEmpty() ? rows.rows[0][0].toLongLong() : -1;
}

// Seeds the rows that the tests count again in the copies: 12 swipes and one card.
class DatabaseWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPasswordHashCost(PasswordHashCost::Minimum);
        // The desk is built as a member, where no assertion can stop the test, so its error is
        // read here.
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        // Keeps the windows' settings out of the real user's profile. QSettings applies a path
        // just to objects created afterwards, so this comes before any window.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_desk.path(QStringLiteral("user")));
        // One swipe a minute going back from kMorning, 08:15:30 down to 08:04:30. The expected
        // counts of 12 and 13 further down rest on this number.
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into HistReadCard (opt, occur, CardID, DongHao, DanYuanHao) "
                                                   "values ('刷卡', :t, '0000012345', 1, 2)"),
                { { QStringLiteral("t"), kMorning.addSecs(-60 * i) } }));
        ASSERT_TRUE(
            m_desk.exec(QStringLiteral("insert into ZhuHuCard (CardID, XinMing) values ('0000012345', '张三')")));
    }
    // Gives the path without creating the folder; the server test relies on that when it checks
    // that none appeared.
    QString save() const { return m_desk.path(QStringLiteral("save")); }
    bool onServer() { return m_desk.db().engine() == dialect::SqlEngine::PostgreSQL; }

    // Declaration order matters: the clock is installed before the desk is built and outlives it,
    // since members are destroyed in reverse.
    ManualClock m_clock { kMorning };
    ScopedClock m_clockInstall { m_clock };
    testkit::TestDesk m_desk;
};

TEST_F(DatabaseWindows, BackupGoesToTheChosenFolderAndAFolderThatTakesNoFileSaysSo)
{
    if (onServer())
        GTEST_SKIP() << "copies of the database file; a station on a server makes none (tested below)";
    TfrmBackup window(m_desk.context(), save());
    const QString usb = m_desk.path(QStringLiteral("usb"));
    QStringList asked;
    // Takes the place of the folder dialog and records where it would have started, which must be
    // the folder shown in the window at that time.
    window.setChooser([&](DatabaseChoice what, const QString& start) {
        EXPECT_EQ(what, DatabaseChoice::BackupFolder);
        asked << start;
        return usb;
    });
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("备份数据库"));
    childOf<QPushButton>(window, "btnBrowse")->click();
    EXPECT_EQ(asked, QStringList { save() });
    EXPECT_EQ(childOf<QLineEdit>(window, "edtFolder")->text(), QDir::toNativeSeparators(usb));

    childOf<QPushButton>(window, "btnBackup")->click();
    ASSERT_FALSE(window.lastCopy().isEmpty()) << m_desk.prompt().texts().join(u'\n').toStdString();
    EXPECT_EQ(QFileInfo(window.lastCopy()).fileName(), QStringLiteral("MyData-backup-20260520-081530.GRes"));
    EXPECT_EQ(QFileInfo(window.lastCopy()).absolutePath(), QFileInfo(usb).absoluteFilePath());
    // value(0) gives an empty string when no box was shown, so the check fails instead of indexing
    // past the end.
    EXPECT_TRUE(m_desk.prompt().texts().value(0).startsWith(QStringLiteral("数据库已备份到")));
    auto* copies = childOf<QListWidget>(window, "lstCopies");
    ASSERT_EQ(copies->count(), 1);
    EXPECT_TRUE(copies->item(0)->text().startsWith(QStringLiteral("2026-05-20 08:15:30    手动备份")));
    {
        // Opens the copy as a database of its own, which proves more than the file's existence.
        // The scope destroys this second module before the next backup.
        TDataModule1 copy;
        ASSERT_TRUE(copy.open(window.lastCopy()).ok);
        EXPECT_EQ(countOf(copy, QStringLiteral("select count(*) from HistReadCard")), 12);
    }
    // File names are exact to the second, so the clock must move for the second copy to get a name
    // of its own: 09:15:30 instead of 08:15:30.
    m_clock.advanceSeconds(3600);
    childOf<QPushButton>(window, "btnBackup")->click();
    EXPECT_EQ(copies->count(), 2);
    testkit::saveWindowShot(window, QStringLiteral("backup"));

    // Drops the boxes of the two good backups, so that the count of one below belongs to the
    // failed attempt alone.
    m_desk.prompt().clear();
    // procfs accepts no new files, even from root, so the failure does not depend on the rights of
    // the account running the test.
    childOf<QLineEdit>(window, "edtFolder")->setText(QStringLiteral("/proc/self"));
    childOf<QPushButton>(window, "btnBackup")->click();
    // A failed attempt also clears the path left by the earlier success.
    EXPECT_TRUE(window.lastCopy().isEmpty());
    ASSERT_EQ(m_desk.prompt().shown().size(), 1);
    EXPECT_EQ(m_desk.prompt().shown()[0].icon, PromptIcon::Warning);
    EXPECT_TRUE(m_desk.prompt().texts()[0].contains(QStringLiteral("/proc/self")));
    EXPECT_TRUE(childOf<QLabel>(window, "lblState")->text().startsWith(QStringLiteral("备份失败")));
}

TEST_F(DatabaseWindows, RestoreShowsTheCopysDateAndCountsAndSwapsOnlyOnYes)
{
    if (onServer())
        GTEST_SKIP() << "copies of the database file; a station on a server makes none (tested below)";
    // The two copies differ by one swipe, 12 in the older and 13 in the newer, so the count shown
    // tells which copy was read. Their dates come from the argument, not from the clock.
    const BackupResult older = BackupDatabase(m_desk.context().data, save(), CopyKind::Daily, kMorning.addDays(-1));
    ASSERT_TRUE(older.ok);
    ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into HistReadCard (opt, CardID) values ('刷卡', '0000012345')")));
    const BackupResult newer = BackupDatabase(m_desk.context().data, save(), CopyKind::Manual, kMorning);
    ASSERT_TRUE(newer.ok);

    const QString staged = m_desk.path(QStringLiteral("MyData.GRes.restore"));
    TfrmRestore window(m_desk.context(), save(), staged);
    QList<StagedCopy> swapped;
    // Stands in for the real swap and keeps what it was handed. Returning true reports success,
    // after which the window is expected to close.
    window.setRestorer([&](const StagedCopy& copy) {
        swapped << copy;
        return true;
    });
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("恢复数据库"));
    auto* copies = childOf<QListWidget>(window, "lstCopies");
    auto* restore = childOf<QPushButton>(window, "btnRestore");
    ASSERT_EQ(copies->count(), 2);
    EXPECT_TRUE(copies->item(0)->text().contains(QStringLiteral("手动备份")));
    EXPECT_EQ(copies->currentRow(), 0) << "the newest copy is shown at once";
    auto* info = childOf<QTableWidget>(window, "tblInfo");
    EXPECT_EQ(info->item(0, 0)->text(), QStringLiteral("2026-05-20 08:15:30"));
    EXPECT_EQ(info->item(1, 0)->text(), QStringLiteral("1 张"));
    // The 12 swipes of SetUp plus the one inserted between the two copies.
    EXPECT_EQ(info->item(3, 0)->text(), QStringLiteral("13 条"));
    EXPECT_EQ(info->item(4, 0)->text(), QStringLiteral("2 人"));
    EXPECT_TRUE(restore->isEnabled());
    // The copy is already staged once it is selected, before the restore button is pressed.
    EXPECT_TRUE(QFileInfo::exists(staged));
    testkit::saveWindowShot(window, QStringLiteral("restore"));

    // Covers the next box only. The later click on the older copy sets no answer and is still
    // expected to go through.
    m_desk.prompt().setNextAnswer(PromptAnswer::No);
    restore->click();
    EXPECT_TRUE(swapped.isEmpty());
    ASSERT_EQ(m_desk.prompt().shown().size(), 1);
    EXPECT_EQ(m_desk.prompt().shown()[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(m_desk.prompt().texts()[0].contains(QStringLiteral("刷卡记录：13 条")));

    // Choosing another row must read and stage that copy afresh: the count falls from 13 to 12,
    // while the staged path stays the same.
    copies->setCurrentRow(1);
    EXPECT_EQ(info->item(3, 0)->text(), QStringLiteral("12 条"));
    restore->click();
    ASSERT_EQ(swapped.size(), 1);
    EXPECT_EQ(swapped[0].source, older.path);
    EXPECT_EQ(swapped[0].staged, staged);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(DatabaseWindows, OnAServerTheBackupSaysWhyAndMakesNoFolder)
{
    if (!onServer())
        GTEST_SKIP() << "the file's copies are tested above";
    TfrmBackup window(m_desk.context(), save());
    // Names a folder that does not exist yet, so the test can tell whether the refused backup
    // created it.
    window.setChooser([&](DatabaseChoice, const QString&) { return m_desk.path(QStringLiteral("usb")); });
    window.show();
    childOf<QPushButton>(window, "btnBrowse")->click();
    childOf<QPushButton>(window, "btnBackup")->click();
    EXPECT_TRUE(window.lastCopy().isEmpty());
    ASSERT_EQ(m_desk.prompt().shown().size(), 1);
    EXPECT_EQ(m_desk.prompt().shown()[0].icon, PromptIcon::Warning);
    // Compares the whole text, since a contains check would let extra advice slip through.
    EXPECT_EQ(m_desk.prompt().texts()[0], QStringLiteral("备份失败：%1。").arg(kServerDatabaseNoFileCopy))
        << "no advice to pick another folder";
    EXPECT_FALSE(QFileInfo::exists(m_desk.path(QStringLiteral("usb"))));
    // The daily copy at start-up is not tried at all.
    const DailyBackupResult daily = DailyBackup(m_desk.db(), save(), kMorning, 30);
    // Skipping is no failure: ok stays true, and made tells that no copy was written.
    EXPECT_TRUE(daily.backup.ok);
    EXPECT_FALSE(daily.made);
    EXPECT_FALSE(QFileInfo::exists(save()));
}

TEST_F(DatabaseWindows, AFileThatIsNoBackupOfOursIsRefusedBeforeAnyQuestion)
{
    const QString stray = m_desk.path(QStringLiteral("photo.GRes"));
    {
        // The extension is right and just the content is wrong, so the refusal must come from
        // reading the file. The scope closes it, which flushes the bytes before the window looks.
        QFile f(stray);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG not a database");
    }
    const QString staged = m_desk.path(QStringLiteral("MyData.GRes.restore"));
    TfrmRestore window(m_desk.context(), save(), staged);
    window.setChooser([&](DatabaseChoice what, const QString&) {
        EXPECT_EQ(what, DatabaseChoice::Backup);
        return stray;
    });
    bool swapped = false;
    // The assignment is also the return value, so one expression records the call and reports
    // success.
    window.setRestorer([&](const StagedCopy&) { return swapped = true; });
    window.show();
    childOf<QPushButton>(window, "btnBrowse")->click();
    EXPECT_FALSE(childOf<QPushButton>(window, "btnRestore")->isEnabled());
    ASSERT_EQ(m_desk.prompt().texts().size(), 1);
    EXPECT_TRUE(m_desk.prompt().texts()[0].contains(QStringLiteral("不是本系统的数据库")))
        << m_desk.prompt().texts()[0].toStdString();
    EXPECT_TRUE(m_desk.prompt().texts()[0].contains(QStringLiteral("当前数据库未作任何改动")));
    EXPECT_EQ(childOf<QTableWidget>(window, "tblInfo")->item(0, 0)->foreground().color(), QColor(0xb0, 0, 0));
    // Qt ignores click() on a disabled button, so this confirms that no swap starts by that way
    // either.
    childOf<QPushButton>(window, "btnRestore")->click();
    EXPECT_FALSE(swapped);
    // A refused file must leave no staged copy behind, and the live database keeps its 12 swipes.
    EXPECT_FALSE(QFileInfo::exists(staged));
    EXPECT_EQ(countOf(m_desk.context().data, QStringLiteral("select count(*) from HistReadCard")), 12);
}

// ---- from the tools menu of a running station --------------------------------

// Closes the migration's report window when it shows (the progress box
// before it is left to close itself).
class ReportCatcher final {
public:
    ReportCatcher()
    {
        // A zero interval fires whenever the event loop is idle, also in the nested loop of a
        // modal window, so the report can be closed while the menu click is still running.
        m_timer.setInterval(0);
        // With the timer as context object the connection ends with it, so the captured this is
        // not used after destruction.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // The visibility check keeps a report that is closed but not yet deleted from
                // being counted twice.
                if (auto* report = qobject_cast<TfrmMigrationReport*>(w); report && report->isVisible()) {
                    ++shown;
                    report->close();
                }
            }
        });
        m_timer.start();
    }
    int shown = 0;

private:
    QTimer m_timer;
};

// Runs the real runtime and main window with a scripted sign-in and prompt, so a swap is followed
// through to the new sign-in.
class DatabaseFromTheMenu : public StationFixture {
protected:
    void start()
    {
        m_signIn.optCode = QStringLiteral("8888");
        m_runtime = makeRuntime();
        ASSERT_TRUE(m_runtime->create());
        m_window = std::make_unique<TFormMain1>(*m_runtime);
        ASSERT_TRUE(m_window->start());
        m_window->show();
    }
    // Opens the tools menu and runs `inside` on it.
    void inTools(const std::function<void(TformSysTools&)>& inside)
    {
        // An ASSERT inside the lambda leaves just the lambda, so this flag tells the test whether
        // the work on the menu was completed.
        bool ran = false;
        NextModal menu([&](QWidget& modal) {
            auto* tools = qobject_cast<TformSysTools*>(&modal);
            ASSERT_NE(tools, nullptr);
            inside(*tools);
            ran = true;
        });
        m_window->findChild<QPushButton*>(QStringLiteral("btnSysTools"))->click();
        ASSERT_TRUE(ran);
    }
    qint64 count(const QString& statement) { return countOf(*m_runtime->dataModule(), statement); }
    QStringList saved(const QString& prefix)
    {
        return QDir(m_runtime->location().saveDirectory()).entryList({ prefix + QStringLiteral("*") }, QDir::Files);
    }
    // Declared before the window, which refers to it, so that the window is destroyed first.
    std::unique_ptr<StationRuntime> m_runtime;
    std::unique_ptr<TFormMain1> m_window;
};

// One file to import and the expected outcome; the name also becomes part of the test's name.
struct ImportRow {
    const char* name;
    const char* fixture; // copied as the operator's file; null: a truncated copy
    // Holds for a station on a database file; on a server the test turns it to false.
    bool replaced;
    const char16_t* says;
};

class ImportFromTheMenu : public DatabaseFromTheMenu, public ::testing::WithParamInterface<ImportRow> { };

TEST_P(ImportFromTheMenu, SwapsInOnlyAMigrationWithoutDifferences)
{
    start();
    // A marker row: if it is gone afterwards the database was swapped, if it is still there it was
    // not.
    ASSERT_TRUE(m_runtime->dataModule()->Exec(
        QStringLiteral("insert into HistReadCard (opt, CardID) values ('ours', '1')"), {}));
    const QString old = path(QStringLiteral("old station.GRes"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(DESK_JET_FIXTURES "/")
            + QString::fromLatin1(GetParam().fixture ? GetParam().fixture : "MyData.GRes"),
        old));
    // QFile::copy carries the permissions over, so a read-only fixture would otherwise make a copy
    // that cannot be opened for truncating.
    QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner);
    if (!GetParam().fixture) {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.resize(f.size() / 3);
    }
    // Read after the truncation, so a difference later can come from the import alone.
    const QByteArray before = fileBytes(old);
    // Forgets the sign-in of start(), so that a signIn found later belongs to the swap.
    m_log.calls.clear();
    ReportCatcher reports;
    inTools([&](TformSysTools& tools) {
        tools.setChooser([&](DatabaseChoice what, const QString&) {
            EXPECT_EQ(what, DatabaseChoice::OldDatabase);
            return old;
        });
        tools.button(SysToolButton::ImportOld)->click();
    });
    EXPECT_EQ(reports.shown, 1);
    EXPECT_EQ(fileBytes(old), before) << "the old file is only read";
    // The working file beside the database must be gone after success and failure alike.
    EXPECT_FALSE(QFileInfo::exists(m_runtime->location().databaseFile() + QStringLiteral(".import")));
    const QStringList texts = m_prompt.texts();
    // A station on a server swaps no file in: it cannot first set its
    // database aside, and says so.
    const bool replaced = GetParam().replaced && !onServer();
    const QString says
        = GetParam().replaced && onServer() ? kServerDatabaseNoFileCopy : QString::fromUtf16(GetParam().says);
    EXPECT_TRUE(texts.join(u'\n').contains(says)) << texts.join(u'\n').toStdString();
    if (replaced) {
        EXPECT_EQ(count(QStringLiteral("select count(*) from HistReadCard where opt='ours'")), 0);
        // Both complete fixtures are expected to bring 150 cards.
        EXPECT_EQ(count(QStringLiteral("select count(*) from ZhuHuCard")), 150);
        EXPECT_TRUE(CheckOperator(*m_runtime->dataModule(), QStringLiteral("0001"), QStringLiteral("6957")));
        // The database being replaced is set aside exactly once; without a swap no such copy may
        // appear.
        EXPECT_EQ(saved(QStringLiteral("MyData-before-import-")).size(), 1);
        EXPECT_TRUE(m_log.calls.contains(QStringLiteral("signIn")));
        EXPECT_TRUE(m_window->isVisible());
    } else {
        EXPECT_EQ(count(QStringLiteral("select count(*) from HistReadCard where opt='ours'")), 1);
        EXPECT_TRUE(saved(QStringLiteral("MyData-before-import-")).isEmpty());
        EXPECT_FALSE(m_log.calls.contains(QStringLiteral("signIn")));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ImportFromTheMenu,
    ::testing::Values(ImportRow { "CurrentColumns", "MyData.GRes", true, u"导入旧数据库完成" },
        ImportRow { "OlderInstallation", "MyData-old.GRes", true, u"导入旧数据库完成" },
        ImportRow { "Truncated", nullptr, false, u"当前数据库未作任何改动" }),
    [](const auto& info) { return std::string(info.param.name); });

// A refused sign-in does not undo the restore: the completion box and the set-aside copy are still
// there, but the main window closes.
TEST_F(DatabaseFromTheMenu, ARestoreWhoseSignInIsRefusedClosesTheStation)
{
    if (onServer())
        GTEST_SKIP() << "restores a copy of the database file; on a server the swap is refused (ImportFromTheMenu)";
    start();
    const BackupResult copy = BackupDatabase(*m_runtime->dataModule(), m_runtime->location().saveDirectory(),
        CopyKind::Manual, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    ASSERT_TRUE(copy.ok);
    // Set after start(), so the first sign-in succeeds and the one following the restore is
    // refused.
    m_signIn.signInOk = false;
    m_log.calls.clear();
    inTools([&](TformSysTools& tools) {
        // Installed while the tools menu is itself modal, so this handler waits for the window
        // that opens above it.
        NextModal restore([&](QWidget& window) {
            auto* list = childOf<QListWidget>(window, "lstCopies");
            ASSERT_GE(list->count(), 1);
            // Looks the copy up by the path kept in the item's data, since other copies may be
            // listed and its row is not fixed.
            for (int row = 0; row < list->count(); ++row)
                if (list->item(row)->data(Qt::UserRole).toString() == copy.path)
                    list->setCurrentRow(row);
            childOf<QPushButton>(window, "btnRestore")->click();
        });
        tools.button(SysToolButton::Restore)->click();
        EXPECT_EQ(restore.caption(), QStringLiteral("恢复数据库"));
    });
    EXPECT_TRUE(m_prompt.texts().join(u'\n').contains(QStringLiteral("恢复数据库完成")));
    EXPECT_TRUE(m_log.calls.contains(QStringLiteral("signIn")));
    EXPECT_FALSE(m_log.calls.contains(QStringLiteral("signOut 8888")));
    EXPECT_EQ(saved(QStringLiteral("MyData-before-restore-")).size(), 1);
    EXPECT_FALSE(m_window->isVisible());
}

} // namespace
} // namespace desk::test
