#include "data/DataModule.h"
#include "data/Schema.h"
#include "shell/Gbk.h"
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

    QStringList logLines() const
    {
        QFile f(m_log.currentFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString& line : desk::fromGbk(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
            lines.append(line.section(u" --> "_s, 1));
        return lines;
    }

    QString schemaText()
    {
        QStringList all;
        const desk::SqlRows rows = m_dm.Query(u"select type, name, sql from sqlite_master order by name"_s);
        for (const QVariantList& row : rows.rows)
            all.append(row.value(0).toString() + row.value(1).toString() + row.value(2).toString());
        return all.join(u'\n');
    }

    QTemporaryDir m_dir;
    desk::ScriptedPrompt m_prompt;
    desk::TssnRWLogFile m_log { m_dir.filePath(u"Log"_s) };
    TDataModule1 m_dm { &m_log };
};

TEST_F(DataStore, NewFileGetsBaseTablesAndBuiltInOperators)
{
    const desk::OpenResult r = m_dm.open(path(), [](const QString& p) { return u"$hash$"_s + p; });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.created);
    QStringList tables = m_dm.TableNames();
    tables.sort();
    EXPECT_EQ(tables,
        (QStringList { u"CallDayHistory"_s, u"CardList"_s, u"CardidNDoor"_s, u"DefaultIP"_s, u"DoorIP"_s,
            u"HistReadCard"_s, u"Operator"_s, u"XiaoQuXinXi"_s, u"ZhuHuCard"_s, u"ZhuHuXinXi"_s }));
    EXPECT_TRUE(m_dm.FieldExists(u"HistReadCard"_s, u"expdate"_s));
    EXPECT_FALSE(m_dm.FieldExists(u"HistReadCard"_s, u"trgDongHao"_s));
    EXPECT_FALSE(m_dm.FieldExists(u"CardidNDoor"_s, u"DelFlag"_s));

    const desk::SqlRows ops
        = m_dm.Query(u"select OptCode, OptName, OptGroup, OptLevel, Pw from Operator order by OptCode"_s);
    ASSERT_TRUE(ops.ok) << ops.error.toStdString();
    ASSERT_EQ(ops.size(), 2);
    EXPECT_EQ(ops.value(0, u"optcode"_s).toString(), u"0001"_s);
    EXPECT_EQ(ops.value(0, u"OptName"_s).toString(), u"管理员"_s);
    EXPECT_EQ(ops.value(0, u"OptLevel"_s).toInt(), 3);
    EXPECT_EQ(ops.value(1, u"OptCode"_s).toString(), u"8888"_s);
    EXPECT_EQ(ops.value(1, u"OptName"_s).toString(), u"维护员"_s);
    EXPECT_EQ(ops.value(1, u"OptLevel"_s).toInt(), 4);
    for (qsizetype i = 0; i < 2; ++i) {
        EXPECT_EQ(ops.value(i, u"Pw"_s).toString(), u"$hash$6957"_s) << "no built-in operator without password";
        EXPECT_EQ(ops.value(i, u"OptGroup"_s).toString(), QString());
    }
    EXPECT_FALSE(QFile::exists(path() + u".new"_s));

    // The file holds the operators' hashes: it and its journal are the owner's only.
    EXPECT_EQ(desk::test::ModeOf(path()), 0600u);
    EXPECT_EQ(desk::test::ModeOf(path() + u"-wal"_s), 0600u);
    EXPECT_EQ(desk::test::ModeOf(path() + u"-shm"_s), 0600u);

    // Durable settings on the open connection.
    QSqlQuery q(m_dm.connection());
    ASSERT_TRUE(q.exec(u"PRAGMA journal_mode"_s) && q.next());
    EXPECT_EQ(q.value(0).toString(), u"wal"_s);
    ASSERT_TRUE(q.exec(u"PRAGMA synchronous"_s) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 2) << "FULL";
}

struct PasswordRow {
    const char* name;
    bool withHasher;
    const char* defaultPassword;
    const char* stored;
};

class BuiltInPassword : public DataStore, public ::testing::WithParamInterface<PasswordRow> { };

TEST_P(BuiltInPassword, IsNeverEmpty)
{
    const PasswordRow& row = GetParam();
    TDataModule1::PasswordHasher hasher;
    if (row.withHasher)
        hasher = [](const QString&) { return QString(); }; // a failing hasher
    ASSERT_TRUE(m_dm.open(path(), hasher, QString::fromUtf8(row.defaultPassword)).ok);
    const desk::SqlRows ops = m_dm.Query(u"select Pw from Operator"_s);
    ASSERT_EQ(ops.size(), 2);
    for (qsizetype i = 0; i < ops.size(); ++i)
        EXPECT_EQ(ops.value(i, u"Pw"_s).toString(), QString::fromUtf8(row.stored));
}

INSTANTIATE_TEST_SUITE_P(DataStore, BuiltInPassword,
    ::testing::Values(PasswordRow { "NoHasherStoresPlainDefault", false, "6957", "6957" },
        PasswordRow { "SettingUsed", false, "4711", "4711" },
        PasswordRow { "EmptySettingFallsBack", false, "", "6957" },
        PasswordRow { "FailingHasherStoresPlain", true, "6957", "6957" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataStore, ExistingDatabaseIsOpenedNotRecreated)
{
    ASSERT_TRUE(m_dm.open(path()).ok);
    ASSERT_TRUE(m_dm.ExecSql(u"delete from Operator where OptCode='0001'"_s));
    m_dm.close();
    const desk::OpenResult r = m_dm.open(path());
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.created);
    EXPECT_EQ(m_dm.Query(u"select * from Operator"_s).size(), 1);
}

struct ForeignFile {
    const char* name;
    QByteArray bytes;
};

class NotADatabase : public DataStore, public ::testing::WithParamInterface<ForeignFile> { };

TEST_P(NotADatabase, IsRefusedAndLeftUntouched)
{
    const QByteArray bytes = GetParam().bytes;
    {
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
    EXPECT_EQ(QDir(m_dir.path()).entryList({ u"MyData*"_s }, QDir::Files), QStringList { u"MyData.GRes"_s });
}

QByteArray garbageAfterHeader()
{
    QByteArray b("SQLite format 3\0", 16);
    b.append(QByteArray(4096, '\x5a'));
    return b;
}

// The bytes of a database of this engine made by `statements`.
QByteArray engineFile(const char* statements)
{
    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.filePath(u"other.db"_s));
    sqlite3* handle = nullptr;
    sqlite3_open(file.constData(), &handle);
    sqlite3_exec(handle, statements, nullptr, nullptr, nullptr);
    sqlite3_close(handle);
    QFile f(QString::fromLocal8Bit(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
    const QByteArray before = f.readAll();
    f.close();
    r = m_dm.open(path());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(u"Operator"_s) && r.error.contains(u"DoorIP"_s)) << r.error.toStdString();
    EXPECT_FALSE(r.error.contains(u"ZhuHuCard"_s));
    EXPECT_FALSE(m_dm.isOpen());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(DataStore, DatabaseThatCannotBeWrittenIsRefusedAtOpen)
{
    ASSERT_TRUE(m_dm.open(path()).ok);
    m_dm.close();
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner));
    desk::OpenResult r;
    {
        const desk::test::NoPermissionOverride asUser;
        r = m_dm.open(path());
    }
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(m_dm.isOpen());
    EXPECT_TRUE(r.error.contains(QDir::toNativeSeparators(path()))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(u"不能写入"_s)) << r.error.toStdString();
}

TEST_F(DataStore, RejectedStatementIsReportedAndReturnsFalse)
{
    openUpgraded();
    const QString statement = u"delete from NoSuchTable where DongHao=1"_s;
    EXPECT_FALSE(m_dm.ExecSql(statement));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], u"执行错误："_s + statement);
    EXPECT_TRUE(lines[1].contains(u"NoSuchTable"_s)) << lines[1].toStdString();
    ASSERT_EQ(m_prompt.shown().size(), 1);
    EXPECT_EQ(m_prompt.shown()[0].text, u"执行错误："_s + statement);
    EXPECT_EQ(m_prompt.shown()[0].icon, desk::PromptIcon::Error);
    EXPECT_EQ(m_prompt.shown()[0].buttons, desk::PromptButtons::Abort);

    // The same statement on the cached path fails the same way; good ones still run.
    EXPECT_FALSE(m_dm.ExecSql(statement));
    EXPECT_TRUE(m_dm.ExecSql(u"update DoorIP set DownloadStatus=0"_s));
    EXPECT_EQ(m_prompt.shown().size(), 2);
}

TEST_F(DataStore, UpgradeAddsItsColumnsOnceAndThenChangesNothing)
{
    openUpgraded();
    for (const auto& [table, column] :
        { std::pair { u"CallDayHistory"_s, u"IsProcess"_s }, { u"DoorIP"_s, u"DownloadStatus"_s },
            { u"CallDayHistory"_s, u"SavePic"_s }, { u"HistReadCard"_s, u"trgDanYuanHao"_s },
            { u"CardidNDoor"_s, u"DOWNLOADFLAG"_s }, { u"HistoryMessage"_s, u"Message3"_s } })
        EXPECT_TRUE(m_dm.FieldExists(table, column)) << table.toStdString() << "." << column.toStdString();
    const QString before = schemaText();
    m_dm.UpgradeSchema();
    EXPECT_EQ(schemaText(), before);
    EXPECT_TRUE(m_prompt.shown().isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(DataStore, DownloadFlagWithoutDelFlagFailsWholeAndStartUpGoesOn)
{
    ASSERT_TRUE(m_dm.open(path()).ok);
    ASSERT_TRUE(m_dm.ExecSql(u"alter table CardidNDoor add DownloadFlag YesNo"_s));
    ASSERT_TRUE(
        m_dm.Exec(u"insert into CardidNDoor (CardID, DongHao, DanYuanHao, DownloadFlag) values (:c, 1, 2, true)"_s,
            { { u"c"_s, u"0000012345"_s } }));
    m_dm.UpgradeSchema();
    const QString statement = u"alter table CardidNDoor  add   delFlag   YesNo, downloadflag   YesNo"_s;
    EXPECT_EQ(m_prompt.texts(), QStringList { u"执行错误："_s + statement });
    EXPECT_EQ(logLines().value(0), u"执行错误："_s + statement);
    EXPECT_FALSE(m_dm.FieldExists(u"CardidNDoor"_s, u"delFlag"_s)) << "nothing half-added";
    EXPECT_TRUE(m_dm.FieldExists(u"HistReadCard"_s, u"trgDongHao"_s)) << "the other steps ran";
    const desk::SqlRows rows = m_dm.Query(u"select CardID, DownloadFlag from CardidNDoor"_s);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.value(0, u"CardID"_s).toString(), u"0000012345"_s);
    EXPECT_TRUE(rows.value(0, u"DownloadFlag"_s).toBool());
}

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

struct ExpiryRow {
    const char* name;
    QDate expiry;
    bool before; // ExpDate < #2026/12/31#
};

class DateComparison : public DataStore, public ::testing::WithParamInterface<ExpiryRow> { };

TEST_P(DateComparison, WorksOnBoundDatesAndLiterals)
{
    openUpgraded();
    const ExpiryRow& row = GetParam();
    ASSERT_TRUE(m_dm.Exec(u"insert into ZhuHuCard (CardID, ExpDate) values (:CardID, :ExpDate)"_s,
        { { u"CardID"_s, u"0000000007"_s }, { u":ExpDate"_s, row.expiry } }));
    const desk::SqlRows hit = m_dm.Query(u"select CardID, ExpDate from ZhuHuCard where ExpDate < #2026/12/31#"_s);
    ASSERT_TRUE(hit.ok) << hit.error.toStdString();
    EXPECT_EQ(hit.size(), row.before ? 1 : 0);
    const desk::SqlRows back
        = m_dm.Query(u"select ExpDate from ZhuHuCard where CardID=:c"_s, { { u"c"_s, u"0000000007"_s } });
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.dateTime(0, u"expdate"_s), QDateTime(row.expiry, QTime(0, 0)));
}

INSTANTIATE_TEST_SUITE_P(DataStore, DateComparison,
    ::testing::Values(ExpiryRow { "DayBefore", QDate(2026, 12, 30), true },
        ExpiryRow { "SameDay", QDate(2026, 12, 31), false }, ExpiryRow { "NextYear", QDate(2027, 1, 1), false },
        ExpiryRow { "LongAgo", QDate(1999, 2, 3), true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataStore, PurgeKeepsTheCutoffDayAndRecentSwipesListNewestFirst)
{
    openUpgraded();
    const QDate cutoff(2026, 1, 10);
    const QString insert
        = u"insert into HistReadCard (opt, occur, CardID, trgDongHao, ExpDate) values (:opt, :occur, :CardID, :t, :e)"_s;
    for (int day = 1; day <= 20; ++day) {
        ASSERT_TRUE(m_dm.Exec(insert,
            { { u"opt"_s, u"有效卡"_s }, { u"occur"_s, QDateTime(QDate(2026, 1, day), QTime(23, 59, 59)) },
                { u"CardID"_s, QString::number(day).rightJustified(10, u'0') }, { u"t"_s, 3 },
                { u"e"_s, QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1)) } }));
    }
    for (const QString& sql : desk::HistoryPurgeStatements(cutoff))
        EXPECT_TRUE(m_dm.ExecSql(sql)) << sql.toStdString();
    const desk::SqlRows left = m_dm.Query(u"select min(occur) as first, count(*) as n from HistReadCard"_s);
    EXPECT_EQ(left.value(0, u"n"_s).toInt(), 11);
    EXPECT_EQ(left.dateTime(0, u"first"_s), QDateTime(cutoff, QTime(23, 59, 59)));

    const desk::SqlRows top = m_dm.Query(u"select top 5 * from HistReadCard order by idx desc"_s);
    ASSERT_EQ(top.size(), 5);
    EXPECT_EQ(top.value(0, u"CardID"_s).toString(), u"0000000020"_s);
    EXPECT_EQ(top.value(4, u"CardID"_s).toString(), u"0000000016"_s);
    EXPECT_EQ(top.value(0, u"trgDongHao"_s).toInt(), 3);
    EXPECT_EQ(top.value(0, u"expdate"_s).toString(), u"2027-01-01 00:00:01"_s);
}

TEST_F(DataStore, RolledBackTransactionKeepsStoredRows)
{
    openUpgraded();
    ASSERT_TRUE(m_dm.Exec(u"insert into DoorIP (IPAddr, DongHao, DanYuanHao) values (1, 2, 3)"_s, {}));
    ASSERT_TRUE(m_dm.beginTransaction());
    ASSERT_TRUE(m_dm.ExecSql(u"delete from DoorIP"_s));
    ASSERT_TRUE(m_dm.rollback());
    EXPECT_EQ(m_dm.Query(u"select * from DoorIP where DownloadStatus=false"_s).size(), 1);
    QString error;
    EXPECT_FALSE(m_dm.Exec(u"insert into DoorIP (Nope) values (:v)"_s, { { u"v"_s, 1 } }, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << "Exec leaves the report to its caller";
}

TEST_F(DataStore, ReusedStatementStartsFromNullsAndRunsOneStatementOnly)
{
    openUpgraded();
    const QString insert = u"insert into XiaoQuXinXi (XiaoQuMing, DongHao) values (:XiaoQuMing, :DongHao)"_s;
    ASSERT_TRUE(m_dm.Exec(insert, { { u"XiaoQuMing"_s, u"东园"_s }, { u"DongHao"_s, 1 } }));
    ASSERT_TRUE(m_dm.Exec(insert, { { u"DongHao"_s, 2 } }));
    const desk::SqlRows rows = m_dm.Query(u"select XiaoQuMing from XiaoQuXinXi order by DongHao"_s);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.value(0, u"XiaoQuMing"_s).toString(), u"东园"_s);
    EXPECT_TRUE(rows.value(1, u"XiaoQuMing"_s).isNull()) << "no value left over from the last run";

    EXPECT_FALSE(m_dm.ExecSql(u"delete from XiaoQuXinXi where DongHao=1; delete from XiaoQuXinXi"_s));
    EXPECT_EQ(m_dm.Query(u"select * from XiaoQuXinXi"_s).size(), 2) << "nothing of a refused statement ran";
    EXPECT_TRUE(m_dm.ExecSql(u"delete from XiaoQuXinXi where DongHao=1;"_s));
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
    ASSERT_TRUE(m_dm.Exec(insert, { { u"CardID"_s, u"0000000002"_s } })) << "a reader does not block the writer";
    model.setQuery(QSqlQuery(list, m_dm.connection()));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), u"0000000002"_s);
    EXPECT_FALSE(QSqlQuery(m_dm.connection()).exec(u"delete from HistReadCard"_s)) << "grids only read";
    model.clear();

    // Closing drops the grid connection before the module's own; reopening works.
    m_dm.close();
    EXPECT_FALSE(m_dm.connection().isValid());
    EXPECT_EQ(QDir(m_dir.path()).entryList({ u"MyData*"_s }, QDir::Files), QStringList { u"MyData.GRes"_s });
    ASSERT_TRUE(m_dm.open(path()).ok);
    EXPECT_EQ(m_dm.Query(u"select * from HistReadCard"_s).size(), 2);
    EXPECT_TRUE(QSqlQuery(m_dm.connection()).exec(u"select 1"_s));

    // A file the driver cannot open gives an invalid connection: the grid stays empty.
    m_dm.close();
    ASSERT_TRUE(m_dm.open(path()).ok);
    if (QFile::remove(path())) { // an open file cannot be removed everywhere
        EXPECT_FALSE(m_dm.connection().isValid());
        model.setQuery(QSqlQuery(list, m_dm.connection()));
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_TRUE(m_dm.isOpen());
    }
}

} // namespace
