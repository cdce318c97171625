/*
 * Tests what concerns the SQLite file itself: its permissions and durability settings, the refusal
 * of files that are not the station's database, and the read-only grid connection beside the
 * module's own. The fixture supplies a temporary directory, a scripted prompt and a closed module,
 * and the tests open it themselves. The refusal tests put a file in place, try to open it and then
 * compare its bytes. Foreign databases are made with SQLite's C interface, so the module under
 * test has no part in them.
 */
#include "data/DataModule.h"
#include "data/Schema.h"
#include "shell/LogFile.h"
#include "shell/Prompt.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>

#include "FilePermissions.h"
#include "testkit/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

using namespace Qt::StringLiterals;
using desk::TDataModule1;

// TearDown does not close the module. `m_dm` is declared last and so destroyed first, while the
// log it points to and the directory holding its file still exist.
class DataStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        desk::installPrompt(&m_prompt);
    }
    void TearDown() override { desk::installPrompt(nullptr); }

    QString path(const QString& name = u"MyData.GRes"_s) const { return m_dir.filePath(name); }

    // A new, upgraded database.
    void openUpgraded()
    {
        const desk::OpenResult r = m_dm.open(path());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        m_dm.UpgradeSchema();
        ASSERT_TRUE(m_prompt.shown().isEmpty()) << m_prompt.texts().join(u'\n').toStdString();
    }

    QTemporaryDir m_dir;
    desk::ScriptedPrompt m_prompt;
    desk::TssnRWLogFile m_log { m_dir.filePath(u"Log"_s) };
    TDataModule1 m_dm { &m_log };
};

// The tables and operators themselves are checked on both engines
// (DataModuleEnginesTest); here what belongs to the file.
TEST_F(DataStore, NewFileIsTheOwnersAndDurable)
{
    const desk::OpenResult r = m_dm.open(path(), [](const QString& p) { return u"$hash$"_s + p; });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.created);
    // No file with the ".new" suffix may be left beside the finished database.
    EXPECT_FALSE(QFile::exists(path() + u".new"_s));

    // The file holds the operators' hashes: it and its journal are the owner's only.
    EXPECT_EQ(desk::test::ModeOf(path()), 0600u);
    // The "-wal" and "-shm" files exist while a connection in WAL mode is open, so they are
    // checked before anything is closed. 0600 means read and write for the owner and nothing for
    // others.
    EXPECT_EQ(desk::test::ModeOf(path() + u"-wal"_s), 0600u);
    EXPECT_EQ(desk::test::ModeOf(path() + u"-shm"_s), 0600u);

    // Durable settings on the open connection.
    QSqlQuery q(m_dm.connection());
    // The journal mode is a property of the file, but `synchronous` belongs to a connection. These
    // queries therefore check the grid connection; the module's own is asked through `Query` in a
    // later test.
    ASSERT_TRUE(q.exec(u"PRAGMA journal_mode"_s) && q.next());
    EXPECT_EQ(q.value(0).toString(), u"wal"_s);
    ASSERT_TRUE(q.exec(u"PRAGMA synchronous"_s) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 2) << "FULL";
}

// The content is a QByteArray, since it can hold zero bytes and can be empty.
struct ForeignFile {
    const char* name;
    QByteArray bytes;
};

class NotADatabase : public DataStore, public ::testing::WithParamInterface<ForeignFile> { };

TEST_P(NotADatabase, IsRefusedAndLeftUntouched)
{
    const QByteArray bytes = GetParam().bytes;
    {
        // The block closes the file, so its bytes are written out before the module looks at it.
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const desk::OpenResult r = m_dm.open(path());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(m_dm.isOpen());
    EXPECT_FALSE(m_dm.ExecSql(u"delete from Operator"_s)) << "a closed module executes nothing";
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    // The listing also catches journal or half-made files that a refused open might leave behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList({ u"MyData*"_s }, QDir::Files), QStringList { u"MyData.GRes"_s });
}

QByteArray garbageAfterHeader()
{
    // The signature is 15 characters and a zero byte. The length 16 is given because construction
    // from the bare literal would stop at the zero. With 4096 filler bytes the file has 4112, so a
    // check of the signature alone would accept it.
    QByteArray b("SQLite format 3\0", 16);
    b.append(QByteArray(4096, '\x5a'));
    return b;
}

// The bytes of a database of this engine made by `statements`.
QByteArray engineFile(const char* statements)
{
    // The database is built in a directory of its own, which is deleted on return; only the bytes
    // survive.
    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.filePath(u"other.db"_s));
    sqlite3* handle = nullptr;
    sqlite3_open(file.constData(), &handle);
    sqlite3_exec(handle, statements, nullptr, nullptr, nullptr);
    // Closing comes before reading, so the file is complete on disk.
    sqlite3_close(handle);
    QFile f(QString::fromLocal8Bit(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "Text" needs its explicit length because it begins with a zero byte and would otherwise be
// empty. "EmptyDatabase" creates a table and drops it again, since SQLite writes no content to a
// new file until something changes.
INSTANTIATE_TEST_SUITE_P(DataStore, NotADatabase,
    ::testing::Values(ForeignFile { "Text", QByteArray("\0\1\0\0 some other program's file", 26) },
        ForeignFile { "Empty", QByteArray() }, ForeignFile { "ShortHeader", QByteArray("SQLite") },
        ForeignFile { "CorruptAfterHeader", garbageAfterHeader() },
        ForeignFile { "AnotherProgramsDatabase", engineFile("create table Notes (id integer, text text)") },
        ForeignFile { "EmptyDatabase", engineFile("create table t (x); drop table t") }),
    [](const auto& info) { return std::string(info.param.name); });

// A database of another program gets the same answer as a file of another
// kind; one that lacks some of the station's tables names them. Neither is
// changed.
TEST_F(DataStore, ForeignOrIncompleteDatabaseIsRefusedUnchanged)
{
    QFile::remove(path());
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(engineFile("create table Notes (id integer)"));
    }
    desk::OpenResult r = m_dm.open(path());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, u"文件 "_s + QDir::toNativeSeparators(path()) + u" 不是本系统的数据库文件，未作任何改动"_s);

    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(m_dm.open(path()).ok);
    ASSERT_TRUE(m_dm.ExecSql(u"drop table Operator"_s));
    ASSERT_TRUE(m_dm.ExecSql(u"drop table DoorIP"_s));
    m_dm.close();
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Read after `close`, when the journal's content has been moved into the file; the bytes can
    // then be compared with those after the refused open.
    const QByteArray before = f.readAll();
    f.close();
    r = m_dm.open(path());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(u"Operator"_s) && r.error.contains(u"DoorIP"_s)) << r.error.toStdString();
    // A table that is present must not be listed among the missing ones.
    EXPECT_FALSE(r.error.contains(u"ZhuHuCard"_s));
    EXPECT_FALSE(m_dm.isOpen());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(DataStore, DatabaseThatCannotBeWrittenIsRefusedAtOpen)
{
    // A complete database is made first, so the refusal below can come only from the permissions.
    ASSERT_TRUE(m_dm.open(path()).ok);
    m_dm.close();
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner));
    desk::OpenResult r;
    {
        const desk::test::NoPermissionOverride asUser;
        r = m_dm.open(path());
    }
    // Write permission is restored straight after the attempt, ahead of the checks.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(m_dm.isOpen());
    EXPECT_TRUE(r.error.contains(QDir::toNativeSeparators(path()))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(u"不能写入"_s)) << r.error.toStdString();
}

// `TableExists` distinguishes case, but SQLite does not when it creates a table. The upgrade
// therefore finds no `HistoryMessage`, tries to create it and is refused because `historymessage`
// has the name. The existing table stays as it was, without `Message1`.
TEST_F(DataStore, HistoryMessageInOtherCaseIsNotTakenForIt)
{
    ASSERT_TRUE(m_dm.open(path()).ok);
    ASSERT_TRUE(m_dm.ExecSql(u"create table historymessage (Idx COUNTER PRIMARY KEY, Occur DATETIME)"_s));
    EXPECT_FALSE(m_dm.TableExists(u"HistoryMessage"_s));
    m_dm.UpgradeSchema();
    ASSERT_EQ(m_prompt.shown().size(), 1);
    EXPECT_TRUE(m_prompt.shown()[0].text.startsWith(u"执行错误：CREATE   TABLE   HistoryMessage"_s));
    EXPECT_TRUE(m_dm.TableExists(u"historymessage"_s));
    EXPECT_FALSE(m_dm.FieldExists(u"historymessage"_s, u"Message1"_s));
}

TEST_F(DataStore, GridConnectionSeesRowsWrittenThroughTheModule)
{
    openUpgraded();
    // The module's own connection is the durable one.
    EXPECT_EQ(m_dm.Query(u"PRAGMA journal_mode"_s).value(0, u"journal_mode"_s).toString(), u"wal"_s);
    EXPECT_EQ(m_dm.Query(u"PRAGMA synchronous"_s).value(0, u"synchronous"_s).toInt(), 2);

    const QString insert = u"insert into HistReadCard (opt, occur, CardID) values ('有效卡', :occur, :CardID)"_s;
    ASSERT_TRUE(m_dm.Exec(
        insert, { { u"occur"_s, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)) }, { u"CardID"_s, u"0000000001"_s } }));
    {
        // The block drops this handle and its query before the connection is used again below.
        QSqlDatabase grid = m_dm.connection();
        ASSERT_TRUE(grid.isOpen());
        QSqlQuery q(grid);
        ASSERT_TRUE(q.exec(u"select CardID, occur from HistReadCard"_s) && q.next());
        EXPECT_EQ(q.value(0).toString(), u"0000000001"_s);
        EXPECT_EQ(q.value(1).toString(), u"2026-03-04 05:06:07"_s);
    }

    const QString list = TDataModule1::translate(u"select top 15 CardID from HistReadCard order by idx desc"_s);
    QSqlQueryModel model;
    model.setQuery(QSqlQuery(list, m_dm.connection()));
    EXPECT_EQ(model.rowCount(), 1);
    // The model still holds the result of its first query here; in WAL mode that reader does not
    // stop the insert.
    ASSERT_TRUE(m_dm.Exec(insert, { { u"CardID"_s, u"0000000002"_s } })) << "a reader does not block the writer";
    // The model does not follow changes in the table, so the query has to be set again before the
    // second row appears.
    model.setQuery(QSqlQuery(list, m_dm.connection()));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), u"0000000002"_s);
    EXPECT_FALSE(QSqlQuery(m_dm.connection()).exec(u"delete from HistReadCard"_s)) << "grids only read";
    model.clear();

    // Closing drops the grid connection before the module's own; reopening works.
    m_dm.close();
    EXPECT_FALSE(m_dm.connection().isValid());
    // SQLite removes the "-wal" and "-shm" files when the last connection closes. A grid
    // connection still open would leave them in this listing.
    EXPECT_EQ(QDir(m_dir.path()).entryList({ u"MyData*"_s }, QDir::Files), QStringList { u"MyData.GRes"_s });
    ASSERT_TRUE(m_dm.open(path()).ok);
    EXPECT_EQ(m_dm.Query(u"select * from HistReadCard"_s).size(), 2);
    EXPECT_TRUE(QSqlQuery(m_dm.connection()).exec(u"select 1"_s));

    // A file the driver cannot open gives an invalid connection: the grid stays empty.
    m_dm.close();
    ASSERT_TRUE(m_dm.open(path()).ok);
    // On Unix an open file can be removed, and the module goes on working with the one it holds,
    // which is why it still counts as open below. Where removal fails, these checks are skipped.
    if (QFile::remove(path())) { // an open file cannot be removed everywhere
        EXPECT_FALSE(m_dm.connection().isValid());
        model.setQuery(QSqlQuery(list, m_dm.connection()));
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_TRUE(m_dm.isOpen());
    }
}

} // namespace
