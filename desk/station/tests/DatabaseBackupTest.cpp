#include "StationFixture.h"

#include "console/SwipeIntake.h"
#include "data/DataModule.h"
#include "station/DatabaseBackup.h"
#include "testkit/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>

namespace desk::test {
namespace {

const QDateTime kNoon(QDate(2026, 3, 14), QTime(12, 0, 0));

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

qint64 countOf(TDataModule1& db, const QString& statement)
{
    const SqlRows rows = db.Query(statement);
    return rows.ok && !rows.isEmpty() ? rows.rows[0][0].toLongLong() : -1;
}

// A station database of its own in a scratch folder.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPasswordHashCost(PasswordHashCost::Minimum);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_db.open(path(QStringLiteral("MyData.GRes")), &HashPassword).ok);
        m_db.UpgradeSchema();
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    void addSwipes(int count, const QString& opt)
    {
        ASSERT_TRUE(m_db.beginTransaction());
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into HistReadCard (opt, occur, CardID) values (:o, :t, :c)"),
                { { QStringLiteral("o"), opt }, { QStringLiteral("t"), kNoon.addSecs(i) },
                    { QStringLiteral("c"), QStringLiteral("%1").arg(i % 1000, 10, 10, QLatin1Char('0')) } }));
        ASSERT_TRUE(m_db.commit());
    }

    ScriptedPrompt m_prompt;
    ScopedPrompt m_promptInstall { m_prompt };
    QTemporaryDir m_dir;
    TDataModule1 m_db;
};

// Swipes go on being committed by another connection while the copy is
// made: the copy holds every one committed before it started, and is one
// state of the database (the swipes it holds have no gap); the live
// database loses none.
TEST_F(BackupTest, TheCopyHoldsEverySwipeCommittedBeforeItStartedWhileSwipesArrive)
{
    addSwipes(20000, QStringLiteral("old"));
    std::atomic<int> committed { 0 };
    std::atomic<bool> stop { false };
    std::atomic<bool> failed { false };
    const QString file = m_db.filePath();
    std::thread writer([&] {
        const QString name = QStringLiteral("backup-writer");
        {
            QSqlDatabase con = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            con.setDatabaseName(file);
            con.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            if (!con.open()) {
                failed = true;
                return;
            }
            QSqlQuery q(con);
            for (int n = 1; !stop || n < 200; ++n) {
                q.prepare(
                    QStringLiteral("insert into HistReadCard (opt, occur, CardID) values ('live', :n, '0000000001')"));
                q.bindValue(QStringLiteral(":n"), n);
                if (!q.exec()) {
                    failed = true;
                    break;
                }
                committed = n;
            }
            q.finish();
            con.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    while (committed < 50 && !failed)
        std::this_thread::yield();
    const int before = committed;
    const BackupResult result = BackupDatabase(m_db, path(QStringLiteral("copies")), CopyKind::Manual, kNoon);
    const int after = committed;
    stop = true;
    writer.join();
    ASSERT_FALSE(failed);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_GT(after, before) << "no swipe arrived during the copy; the test proves nothing";

    TDataModule1 copy;
    ASSERT_TRUE(copy.open(result.path).ok);
    const qint64 live = countOf(copy, QStringLiteral("select count(*) from HistReadCard where opt='live'"));
    EXPECT_GE(live, before);
    EXPECT_EQ(
        countOf(copy, QStringLiteral("select max(cast(occur as integer)) from HistReadCard where opt='live'")), live);
    EXPECT_EQ(countOf(copy, QStringLiteral("select count(*) from HistReadCard where opt='old'")), 20000);
    copy.close();
    EXPECT_EQ(countOf(m_db, QStringLiteral("select count(*) from HistReadCard where opt='live'")), committed.load());
}

TEST_F(BackupTest, NamesTheCopyByItsTimeAndNeverOverwritesOne)
{
    const QString folder = path(QStringLiteral("copies"));
    const BackupResult first = BackupDatabase(m_db, folder, CopyKind::Manual, kNoon);
    const BackupResult second = BackupDatabase(m_db, folder, CopyKind::Manual, kNoon);
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_EQ(QFileInfo(first.path).fileName(), QStringLiteral("MyData-backup-20260314-120000.GRes"));
    EXPECT_EQ(QFileInfo(second.path).fileName(), QStringLiteral("MyData-backup-20260314-120000-1.GRes"));
    EXPECT_EQ(CopyTimeFromName(QFileInfo(second.path).fileName()), kNoon);
    EXPECT_FALSE(CopyTimeFromName(QStringLiteral("MyData-20260314-120000.GRes")).isValid());
    EXPECT_TRUE(BackupMessage(first).contains(QDir::toNativeSeparators(first.path)));
}

// A folder that takes no file, and a disk that fills up on the way: a
// clear message and no half copy.
TEST_F(BackupTest, AFolderThatCannotTakeTheCopyLeavesNoFile)
{
    const BackupResult system = BackupDatabase(m_db, QStringLiteral("/proc/self"), CopyKind::Manual, kNoon);
    EXPECT_FALSE(system.ok);
    EXPECT_TRUE(system.error.contains(QStringLiteral("不能写入"))) << system.error.toStdString();
    EXPECT_TRUE(BackupMessage(system).contains(QStringLiteral("没有留下不完整的备份文件")));

    QFile blocker(path(QStringLiteral("a file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const BackupResult under = BackupDatabase(m_db, path(QStringLiteral("a file/copies")), CopyKind::Manual, kNoon);
    EXPECT_FALSE(under.ok);
    EXPECT_TRUE(under.error.contains(QStringLiteral("无法创建文件夹"))) << under.error.toStdString();

    // The file-size limit stands in for a full disk: the engine's writes
    // fail part way through the copy.
    addSwipes(30000, QStringLiteral("old"));
    const QString folder = path(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkpath(folder));
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const BackupResult full = BackupDatabase(m_db, folder, CopyKind::Manual, kNoon);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(full.ok);
    EXPECT_TRUE(full.error.contains(QStringLiteral("MyData-backup-20260314-120000.GRes"))) << full.error.toStdString();
    EXPECT_EQ(filesIn(folder).join(u' ').toStdString(), "");
}

TEST_F(BackupTest, TheDailyCopyIsMadeOnceADayAndOnlyItsOwnOldCopiesArePruned)
{
    const QString save = path(QStringLiteral("save"));
    ASSERT_TRUE(QDir().mkpath(save));
    const QStringList foreign { QStringLiteral("MyData-20260101-120000.GRes"),
        QStringLiteral("MyData-backup-20260101-120000.GRes"), QStringLiteral("MyData-daily-notadate.GRes"),
        QStringLiteral("MyData-daily-20260101-120000.GRes.txt"), QStringLiteral("notes.txt") };
    for (const QString& name : foreign) {
        QFile f(QDir(save).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }

    for (int day = 0; day < 5; ++day) {
        const DailyBackupResult r = DailyBackup(m_db, save, kNoon.addDays(day), 3);
        EXPECT_TRUE(r.made) << day;
        EXPECT_EQ(r.pruned.size(), day < 3 ? 0 : 1) << day;
    }
    const DailyBackupResult again = DailyBackup(m_db, save, kNoon.addDays(4).addSecs(3600), 3);
    EXPECT_FALSE(again.made);
    EXPECT_TRUE(again.backup.ok);

    QStringList names;
    for (const QString& copy : DailyCopies(save))
        names << QFileInfo(copy).fileName();
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("MyData-daily-20260316-120000.GRes"),
            QStringLiteral("MyData-daily-20260317-120000.GRes"),
            QStringLiteral("MyData-daily-20260318-120000.GRes") }));
    for (const QString& name : foreign)
        EXPECT_EQ(bytesOf(QDir(save).filePath(name)), QByteArray("kept")) << name.toStdString();

    // Switched off: nothing made, nothing removed.
    const DailyBackupResult off = DailyBackup(m_db, save, kNoon.addDays(9), 0);
    EXPECT_FALSE(off.made);
    EXPECT_EQ(DailyCopies(save).size(), 3);
}

// ---- choosing a copy to restore -------------------------------------------

struct RefusalRow {
    const char* name;
    // Makes the file to restore from; returns its path.
    std::function<QString(BackupTest&, TDataModule1&)> make;
    const char16_t* says;
};

class RestoreRefusal : public BackupTest, public ::testing::WithParamInterface<RefusalRow> { };

TEST_P(RestoreRefusal, LeavesTheChosenFileAndNoStagedCopy)
{
    const QString source = GetParam().make(*this, m_db);
    const QByteArray before = bytesOf(source);
    const QString staged = path(QStringLiteral("MyData.GRes.restore"));
    const StagedCopy copy = StageCopy(source, staged, m_db.filePath());
    EXPECT_FALSE(copy.ok);
    EXPECT_TRUE(copy.error.contains(QString::fromUtf16(GetParam().says))) << copy.error.toStdString();
    EXPECT_FALSE(copy.error.contains(QStringLiteral(".restore"))) << "names the operator's file";
    EXPECT_FALSE(QFileInfo::exists(staged));
    EXPECT_FALSE(QFileInfo::exists(staged + QStringLiteral("-wal")));
    EXPECT_EQ(bytesOf(source), before);
}

INSTANTIATE_TEST_SUITE_P(Files, RestoreRefusal,
    ::testing::Values(RefusalRow { "NotADatabase",
                          [](BackupTest&, TDataModule1& db) {
                              const QString p = QFileInfo(db.filePath()).dir().filePath(QStringLiteral("notes.GRes"));
                              QFile f(p);
                              f.open(QIODevice::WriteOnly);
                              f.write("just some text, not a database at all");
                              return p;
                          },
                          u"不是本系统的数据库" },
        RefusalRow { "AnotherProgramsDatabase",
            [](BackupTest&, TDataModule1& db) {
                const QString p = QFileInfo(db.filePath()).dir().filePath(QStringLiteral("other.db"));
                {
                    QSqlDatabase con = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                    con.setDatabaseName(p);
                    con.open();
                    QSqlQuery(con).exec(QStringLiteral("create table Recipes (id integer, name text)"));
                    con.close();
                }
                QSqlDatabase::removeDatabase(QStringLiteral("other"));
                return p;
            },
            u"不是本系统的数据库" },
        RefusalRow { "Truncated",
            [](BackupTest&, TDataModule1& db) {
                db.beginTransaction();
                for (int i = 0; i < 5000; ++i)
                    (void)db.Exec(
                        QStringLiteral("insert into HistReadCard (opt, CardID) values ('x', '0000000001')"), {});
                db.commit();
                const BackupResult r = BackupDatabase(
                    db, QFileInfo(db.filePath()).dir().filePath(QStringLiteral("copies")), CopyKind::Manual, kNoon);
                QFile f(r.path);
                f.open(QIODevice::ReadWrite);
                f.resize(f.size() / 2);
                return r.path;
            },
            u"已损坏或不完整" },
        RefusalRow { "TheLiveDatabaseItself", [](BackupTest&, TDataModule1& db) { return db.filePath(); },
            u"就是当前正在使用的数据库" },
        RefusalRow { "Missing",
            [](BackupTest&, TDataModule1& db) {
                return QFileInfo(db.filePath()).dir().filePath(QStringLiteral("gone.GRes"));
            },
            u"不存在" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupTest, AGoodCopyIsStagedWithItsDateAndCounts)
{
    addSwipes(7, QStringLiteral("old"));
    const BackupResult backup = BackupDatabase(m_db, path(QStringLiteral("copies")), CopyKind::Manual, kNoon);
    ASSERT_TRUE(backup.ok);
    const StagedCopy copy = StageCopy(backup.path, path(QStringLiteral("MyData.GRes.restore")), m_db.filePath());
    ASSERT_TRUE(copy.ok) << copy.error.toStdString();
    EXPECT_EQ(copy.takenAt, kNoon);
    EXPECT_EQ(copy.counts.swipes, 7);
    EXPECT_EQ(copy.counts.operators, 2);
    EXPECT_TRUE(QFileInfo::exists(copy.staged));
    const QString question = RestoreQuestion(copy);
    EXPECT_TRUE(question.contains(QStringLiteral("2026-03-14 12:00:00")));
    EXPECT_TRUE(question.contains(QStringLiteral("刷卡记录：7 条")));
    EXPECT_TRUE(question.contains(QStringLiteral("操作员：2 人")));
}

// ---- the daily copy's setting ---------------------------------------------

struct KeepRow {
    const char* name;
    const char* file; // null: no file
    int keep;
    bool keyWritten; // the file is completed with the key
};

class BackupKeepSetting : public ::testing::TestWithParam<KeepRow> { };

TEST_P(BackupKeepSetting, IsReadAndAFileBeingCompletedGetsTheKey)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Desk.ini"));
    if (GetParam().file) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetParam().file);
    }
    EXPECT_EQ(LoadStationOptions(ini).backupKeep, GetParam().keep);
    QSettings written(ini, QSettings::IniFormat);
    EXPECT_EQ(written.contains(QStringLiteral("Backup/BackupKeep")), GetParam().keyWritten);
    EXPECT_EQ(LoadStationOptions(ini).backupKeep, GetParam().keep);
}

INSTANTIATE_TEST_SUITE_P(Values, BackupKeepSetting,
    ::testing::Values(KeepRow { "NoFile", nullptr, 30, true },
        KeepRow { "KeyMissingFromACompleteFile", "[Operators]\nDefaultPassword=2468\n", 30, false },
        KeepRow { "KeyMissingFromAFileBeingCompleted", "[Other]\nKey=1\n", 30, true },
        KeepRow { "Seven", "[Operators]\nDefaultPassword=2468\n[Backup]\nBackupKeep=7\n", 7, true },
        KeepRow { "Off", "[Operators]\nDefaultPassword=2468\n[Backup]\nBackupKeep=0\n", 0, true },
        KeepRow { "Negative", "[Operators]\nDefaultPassword=2468\n[Backup]\nBackupKeep=-3\n", 30, true },
        KeepRow { "NoNumber", "[Operators]\nDefaultPassword=2468\n[Backup]\nBackupKeep=many\n", 30, true }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- swapping a database in ----------------------------------------------

class ReplaceDatabase : public StationFixture {
protected:
    void SetUp() override
    {
        if (onServer())
            GTEST_SKIP() << "swaps the station's database file; a station on a server refuses the swap "
                            "(ImportFromTheMenu)";
        StationFixture::SetUp();
    }
    void start()
    {
        m_runtime = makeRuntime();
        ASSERT_TRUE(m_runtime->create());
        ASSERT_TRUE(m_runtime->startSession());
    }
    void swipe(const QString& opt)
    {
        ASSERT_TRUE(m_runtime->dataModule()->Exec(
            QStringLiteral("insert into HistReadCard (opt, CardID) values (:o, '0000000001')"),
            { { QStringLiteral("o"), opt } }));
    }
    qint64 swipes(const QString& opt)
    {
        return countOf(
            *m_runtime->dataModule(), QStringLiteral("select count(*) from HistReadCard where opt='%1'").arg(opt));
    }
    StagedCopy stagedBackup()
    {
        const BackupResult b
            = BackupDatabase(*m_runtime->dataModule(), path(QStringLiteral("copies")), CopyKind::Manual, kNoon);
        EXPECT_TRUE(b.ok);
        return StageCopy(b.path, path(QStringLiteral("MyData.GRes.restore")), m_runtime->location().databaseFile());
    }
    std::unique_ptr<StationRuntime> m_runtime;
};

TEST_F(ReplaceDatabase, TheSameModuleHoldsTheCopyTheOldOneIsKeptAsideAndSignInIsAskedAgain)
{
    start();
    TDataModule1* module = m_runtime->dataModule();
    swipe(QStringLiteral("before"));
    const StagedCopy copy = stagedBackup();
    ASSERT_TRUE(copy.ok) << copy.error.toStdString();
    swipe(QStringLiteral("after"));
    m_log.calls.clear();

    const ReplaceResult replaced = m_runtime->replaceDatabase(copy.staged, CopyKind::BeforeRestore);
    ASSERT_TRUE(replaced.ok) << replaced.error.toStdString();
    EXPECT_EQ(m_runtime->dataModule(), module);
    EXPECT_EQ(&m_runtime->context()->data, module);
    EXPECT_EQ(swipes(QStringLiteral("before")), 1);
    EXPECT_EQ(swipes(QStringLiteral("after")), 0);
    EXPECT_FALSE(QFileInfo::exists(copy.staged));
    EXPECT_TRUE(QFileInfo(replaced.keptAside).fileName().startsWith(QStringLiteral("MyData-before-restore-")));
    EXPECT_EQ(QFileInfo(replaced.keptAside).absolutePath(),
        QFileInfo(m_runtime->location().saveDirectory()).absoluteFilePath());
    {
        TDataModule1 aside;
        ASSERT_TRUE(aside.open(replaced.keptAside).ok);
        EXPECT_EQ(countOf(aside, QStringLiteral("select count(*) from HistReadCard where opt='after'")), 1);
    }
    // New swipes go into the restored database.
    swipe(QStringLiteral("later"));
    EXPECT_EQ(swipes(QStringLiteral("later")), 1);

    EXPECT_TRUE(m_runtime->signInAgain());
    EXPECT_TRUE(m_log.calls.contains(QStringLiteral("signIn")));
    EXPECT_FALSE(m_runtime->signInLost());
}

// A copy made before the swipes carried their station gets the column when
// it is swapped in: the intake's named swipes are stored, not refused.
TEST_F(ReplaceDatabase, ACopyFromBeforeTheStationColumnTakesNamedSwipes)
{
    start();
    const StagedCopy copy = stagedBackup();
    ASSERT_TRUE(copy.ok) << copy.error.toStdString();
    {
        TDataModule1 old;
        ASSERT_TRUE(old.open(copy.staged).ok);
        ASSERT_TRUE(old.ExecSql(QStringLiteral("drop index ixHistReadCardStation")));
        ASSERT_TRUE(old.ExecSql(QStringLiteral("alter table HistReadCard drop column StationName")));
    }
    const ReplaceResult replaced = m_runtime->replaceDatabase(copy.staged, CopyKind::BeforeRestore);
    ASSERT_TRUE(replaced.ok) << replaced.error.toStdString();
    SwipeRecord record;
    record.cardId = QStringLiteral("0000000001");
    record.occur = kNoon;
    record.stationName = QStringLiteral("东门岗亭");
    QString error;
    ASSERT_TRUE(StoreSwipe(*m_runtime->dataModule(), record, &error)) << error.toStdString();
    EXPECT_EQ(countOf(*m_runtime->dataModule(),
                  QStringLiteral("select count(*) from HistReadCard where StationName = '东门岗亭'")),
        1);
}

TEST_F(ReplaceDatabase, ARefusedSignInEndsTheSessionWithoutAskingAgainAtClose)
{
    start();
    const StagedCopy copy = stagedBackup();
    ASSERT_TRUE(m_runtime->replaceDatabase(copy.staged, CopyKind::BeforeRestore).ok);
    m_signIn.signInOk = false;
    EXPECT_FALSE(m_runtime->signInAgain());
    EXPECT_TRUE(m_runtime->signInLost());
    m_log.calls.clear();
    EXPECT_TRUE(m_runtime->closeQuery());
    EXPECT_FALSE(m_log.calls.contains(QStringLiteral("signOut")));
}

TEST_F(ReplaceDatabase, AFileThatWillNotOpenPutsTheOldDatabaseBack)
{
    start();
    swipe(QStringLiteral("kept"));
    const QString staged = path(QStringLiteral("MyData.GRes.restore"));
    {
        QFile f(staged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    const ReplaceResult r = m_runtime->replaceDatabase(staged, CopyKind::BeforeRestore);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("已换回原来的数据库"))) << r.error.toStdString();
    ASSERT_TRUE(m_runtime->dataModule()->isOpen());
    EXPECT_EQ(swipes(QStringLiteral("kept")), 1);
    EXPECT_FALSE(QFileInfo::exists(staged));
}

TEST_F(ReplaceDatabase, AFileAnotherProgramHoldsIsNotSwapped)
{
    start();
    const StagedCopy copy = stagedBackup();
    ASSERT_TRUE(copy.ok);
    swipe(QStringLiteral("kept"));
    const QString name = QStringLiteral("other-program");
    ReplaceResult r;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        other.setDatabaseName(m_runtime->location().databaseFile());
        ASSERT_TRUE(other.open());
        QSqlQuery read(other);
        ASSERT_TRUE(read.exec(QStringLiteral("select count(*) from HistReadCard")));
        r = m_runtime->replaceDatabase(copy.staged, CopyKind::BeforeRestore);
        read.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("正被其他程序使用"))) << r.error.toStdString();
    ASSERT_TRUE(m_runtime->dataModule()->isOpen());
    EXPECT_EQ(swipes(QStringLiteral("kept")), 1);
    EXPECT_FALSE(QFileInfo::exists(copy.staged));
}

TEST_F(ReplaceDatabase, AStartAfterASwapCutShortTakesTheOldDatabaseBack)
{
    start();
    swipe(QStringLiteral("kept"));
    m_runtime->shutdown();
    const QString live = path(QStringLiteral("MyData.GRes"));
    ASSERT_TRUE(QFile::rename(live, ReplacedDatabasePath(live)));
    start();
    EXPECT_EQ(swipes(QStringLiteral("kept")), 1);
    EXPECT_FALSE(QFileInfo::exists(ReplacedDatabasePath(live)));
}

TEST_F(ReplaceDatabase, TheFirstStartOfADayCopiesTheDatabaseIntoSave)
{
    ManualClock clock(kNoon);
    ScopedClock clockInstall(clock);
    start();
    ASSERT_TRUE(m_runtime->dailyBackup().made) << m_runtime->dailyBackup().backup.error.toStdString();
    EXPECT_EQ(QFileInfo(m_runtime->dailyBackup().backup.path).fileName(),
        QStringLiteral("MyData-daily-20260314-120000.GRes"));
    EXPECT_EQ(DailyCopies(m_runtime->location().saveDirectory()).size(), 1);
}

} // namespace
} // namespace desk::test
