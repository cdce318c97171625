/*
 * Runs one set of data-module tests on a SQLite file and on a PostgreSQL database, so a difference
 * between the engines shows up as one failing instance. The fixture's `open` hides which engine is
 * in use; after it the tests speak the program's own dialect to `m_dm`. Refused statements are
 * observed in two places, the boxes kept by `m_prompt` and the log file read by `logLines`, and a
 * test that expects silence can look at both. A test must open the database first, either bare
 * with `open` or with the later columns through `openUpgraded`. State lives in the fixture's
 * temporary directory or scratch database, so tests do not see each other's rows.
 */
#include "data/DataModule.h"
#include "data/Schema.h"
#include "shell/Gbk.h"
#include "shell/LogFile.h"
#include "shell/Prompt.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>

#include "testkit/PgTestServer.h"
#include "testkit/ScriptedPrompt.h"

#include <gtest/gtest.h>

// The data module's behaviour that both engines share, run on each: the
// SQLite file always, a PostgreSQL database when a test server is given.
namespace {

using namespace Qt::StringLiterals;
using desk::TDataModule1;
using desk::dialect::SqlEngine;

// The test parameter is the engine. Member order matters: `m_log` builds its path from `m_dir`,
// and `m_dm`, which holds a pointer to the log, is declared last so that it is destroyed first.
class DataModule : public ::testing::TestWithParam<SqlEngine> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A skip in SetUp keeps the test body from running, but GoogleTest still calls TearDown,
        // so TearDown has to cope with a module that was not opened.
        if (onServer() && !desk::test::PgTestServer::admin())
            GTEST_SKIP() << desk::test::PgTestServer::kSkipReason;
        desk::installPrompt(&m_prompt);
    }
    void TearDown() override
    {
        // Closing comes before the prompt is removed, so a box raised while closing would still
        // land in `m_prompt`.
        m_dm.close();
        desk::installPrompt(nullptr);
    }

    bool onServer() const { return GetParam() == SqlEngine::PostgreSQL; }

    // Opens the test's database: a new one on the first call.
    desk::OpenResult open(const TDataModule1::PasswordHasher& hasher = {}, const QString& password = kDefault)
    {
        // The path is the same on each call, so a second `open` within a test meets the file the
        // first one left. The tests that close and reopen depend on this.
        if (!onServer())
            return m_dm.open(m_dir.filePath(u"MyData.GRes"_s), hasher, password);
        // The scratch database is requested once and remembered. Asking again on a later call
        // would hand the reopening tests a different database, and they could no longer check that
        // existing data is kept.
        if (!m_server) {
            QString error;
            m_server = m_scratch.scratch(&error);
            if (!m_server) {
                // A scratch failure comes back as an ordinary open result, so a test that prints
                // `r.error` shows the reason.
                desk::OpenResult failed;
                failed.error = u"no scratch database: "_s + error;
                return failed;
            }
        }
        return m_dm.openServer(*m_server, hasher, password);
    }

    void openUpgraded()
    {
        // The ASSERT macros return from the function they stand in, so they need a void one; this
        // helper therefore reports through the test result and not through a return value. The
        // last check makes sure that later box counts start from zero.
        const desk::OpenResult r = open();
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        m_dm.UpgradeSchema();
        ASSERT_TRUE(m_prompt.shown().isEmpty()) << m_prompt.texts().join(u'\n').toStdString();
    }

    QStringList logLines() const
    {
        // The log is GBK text. Of each line, what follows the first " --> " is kept: "a --> b -->
        // c" gives "b --> c", and a line without the separator gives an empty string. A file that
        // cannot be opened counts as no lines, which lets a test take "nothing logged" and "no log
        // yet" as the same.
        QFile f(m_log.currentFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString& line : desk::fromGbk(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
            lines.append(line.section(u" --> "_s, 1));
        return lines;
    }

    // Every table with its columns, as the module reports them.
    QString schemaText()
    {
        // Sorting makes two snapshots comparable whatever order the module lists its tables in.
        QStringList tables = m_dm.TableNames();
        tables.sort(Qt::CaseInsensitive);
        QStringList all;
        for (const QString& t : std::as_const(tables))
            all.append(t + u": "_s + m_dm.FieldNames(t).join(u','));
        // The file's own catalogue shows indexes and column types as well.
        const QString catalogue = onServer()
            ? u"select indexname, indexdef from pg_indexes where schemaname = current_schema() order by indexname"_s
            : u"select name, sql from sqlite_master order by name"_s;
        // The two catalogues name their columns differently, so the values are taken by position:
        // the object's name, then its definition.
        for (const QVariantList& row : m_dm.Query(catalogue).rows)
            all.append(row.value(0).toString() + row.value(1).toString());
        return all.join(u'\n');
    }

    static inline const QString kDefault = desk::kFactoryPassword;
    QTemporaryDir m_dir;
    desk::ScriptedPrompt m_prompt;
    desk::TssnRWLogFile m_log { m_dir.filePath(u"Log"_s) };
    desk::test::PgTestServer m_scratch;
    std::optional<desk::DatabaseOptions> m_server;
    TDataModule1 m_dm { &m_log };
};

// Opens without `UpgradeSchema`, so this pins the base schema: `trgDongHao` and `DelFlag` must
// still be absent, because the upgrade adds them later.
TEST_P(DataModule, NewDatabaseGetsBaseTablesAndBuiltInOperators)
{
    const desk::OpenResult r = open([](const QString& p) { return u"$hash$"_s + p; });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.created);
    EXPECT_EQ(m_dm.engine(), GetParam());
    QStringList tables = m_dm.TableNames();
    tables.sort();
    // The plain sort compares by character code, so capitals come before small letters: "CardList"
    // precedes "CardidNDoor" because 'L' is 76 and 'i' is 105. A new table must be entered here in
    // that order.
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
    // The lower-case column name is deliberate: lookup in `SqlRows` must ignore case.
    EXPECT_EQ(ops.value(0, u"optcode"_s).toString(), u"0001"_s);
    EXPECT_EQ(ops.value(0, u"OptName"_s).toString(), u"管理员"_s);
    EXPECT_EQ(ops.value(0, u"OptLevel"_s).toInt(), 3);
    EXPECT_EQ(ops.value(1, u"OptCode"_s).toString(), u"8888"_s);
    EXPECT_EQ(ops.value(1, u"OptName"_s).toString(), u"维护员"_s);
    EXPECT_EQ(ops.value(1, u"OptLevel"_s).toInt(), 4);
    for (qsizetype i = 0; i < 2; ++i) {
        EXPECT_EQ(ops.value(i, u"Pw"_s).toString(), u"$hash$6957"_s) << "no built-in operator without password";
        // NULL passes here as well as empty text, since an invalid QVariant converts to an empty
        // string and Qt treats null and empty strings as equal.
        EXPECT_EQ(ops.value(i, u"OptGroup"_s).toString(), QString());
    }
    // Keys count up from 1 on both engines.
    EXPECT_EQ(m_dm.Query(u"select min(Idx) as k from Operator"_s).value(0, u"k"_s).toInt(), 1);
}

// `stored` is the `Pw` expected for both operators. `withHasher` selects a hasher that returns an
// empty string; without it an empty function is passed, meaning no hashing at all.
struct PasswordRow {
    const char* name;
    bool withHasher;
    const char* defaultPassword;
    const char* stored;
};

const PasswordRow kPasswordRows[] = {
    { "NoHasherStoresPlainDefault", false, "6957", "6957" },
    { "SettingUsed", false, "4711", "4711" },
    { "EmptySettingFallsBack", false, "", "6957" },
    { "FailingHasherStoresPlain", true, "6957", "6957" },
};

TEST_P(DataModule, BuiltInPasswordIsNeverEmpty)
{
    // The rows share one fixture, so each round has to clear away its own database before the next
    // `open`, or the new password would not be written.
    for (const PasswordRow& row : kPasswordRows) {
        SCOPED_TRACE(row.name);
        TDataModule1::PasswordHasher hasher;
        if (row.withHasher)
            hasher = [](const QString&) { return QString(); }; // a failing hasher
        const desk::OpenResult r = open(hasher, QString::fromUtf8(row.defaultPassword));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const desk::SqlRows ops = m_dm.Query(u"select Pw from Operator"_s);
        ASSERT_EQ(ops.size(), 2);
        for (qsizetype i = 0; i < ops.size(); ++i)
            EXPECT_EQ(ops.value(i, u"Pw"_s).toString(), QString::fromUtf8(row.stored));
        // The next row starts from a new database.
        ASSERT_TRUE(m_dm.ExecSql(u"drop table Operator"_s));
        // The list is fetched once, before the first drop, so the loop is not disturbed by the
        // tables going away. This matters on the server, where the same scratch database is used
        // again in the next round.
        for (const QString& t : m_dm.TableNames())
            ASSERT_TRUE(m_dm.ExecSql(u"drop table "_s + t));
        m_dm.close();
        // On SQLite this removes the database itself. On the server there is no such file, and the
        // call merely returns false.
        QFile::remove(m_dir.filePath(u"MyData.GRes"_s));
    }
}

TEST_P(DataModule, ExistingDatabaseIsOpenedNotRecreated)
{
    ASSERT_TRUE(open().ok);
    // The deleted operator serves as a marker. If reopening wrote the built-in operators again,
    // the count at the end would be 2 instead of 1.
    ASSERT_TRUE(m_dm.ExecSql(u"delete from Operator where OptCode='0001'"_s));
    m_dm.close();
    EXPECT_FALSE(m_dm.isOpen());
    const desk::OpenResult r = open();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.created);
    EXPECT_EQ(m_dm.Query(u"select * from Operator"_s).size(), 1);
}

TEST_P(DataModule, RejectedStatementIsReportedAndReturnsFalse)
{
    openUpgraded();
    const QString statement = u"delete from NoSuchTable where DongHao=1"_s;
    EXPECT_FALSE(m_dm.ExecSql(statement));
    const QStringList lines = logLines();
    // One failure makes two log lines: the statement, then the engine's message. The size is
    // asserted first because the indexing below would otherwise run past the list.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], u"执行错误："_s + statement);
    // PostgreSQL folds unquoted names to lower case and so reports "nosuchtable"; the comparison
    // therefore ignores case.
    EXPECT_TRUE(lines[1].contains(u"NoSuchTable"_s, Qt::CaseInsensitive)) << lines[1].toStdString();
    ASSERT_EQ(m_prompt.shown().size(), 1);
    EXPECT_EQ(m_prompt.shown()[0].text, u"执行错误："_s + statement);
    EXPECT_EQ(m_prompt.shown()[0].icon, desk::PromptIcon::Error);
    EXPECT_EQ(m_prompt.shown()[0].buttons, desk::PromptButtons::Abort);

    // The same statement on the cached path fails the same way; good ones still run.
    EXPECT_FALSE(m_dm.ExecSql(statement));
    EXPECT_TRUE(m_dm.ExecSql(u"update DoorIP set DownloadStatus=0"_s));
    EXPECT_EQ(m_prompt.shown().size(), 2);

    // The report shows the statement as the program wrote it, not the engine's form.
    const QString jet = u"select top 3 * from HistReadCard where occur < #2026/01/02# and nope=true"_s;
    EXPECT_FALSE(m_dm.Query(jet).ok);
    // The column `nope` does not exist, so the engine refuses the statement after translation. On
    // SQLite the translated text would hold `nope=1` and `'2026-01-02 00:00:00'`; the box must
    // still show `true` and the `#...#` literal.
    EXPECT_FALSE(m_dm.ExecSql(u"update HistReadCard set nope=true where occur < #2026/01/02#"_s));
    EXPECT_EQ(
        m_prompt.shown().last().text, u"执行错误：update HistReadCard set nope=true where occur < #2026/01/02#"_s);
}

TEST_P(DataModule, UpgradeAddsItsColumnsOnceAndThenChangesNothing)
{
    openUpgraded();
    // The names are spelled in mixed ways on purpose. The upgrade writes `downloadflag`, for
    // example, and `FieldExists` must find it as `DOWNLOADFLAG`.
    for (const auto& [table, column] :
        { std::pair { u"CallDayHistory"_s, u"IsProcess"_s }, { u"DoorIP"_s, u"DownloadStatus"_s },
            { u"CallDayHistory"_s, u"SavePic"_s }, { u"HistReadCard"_s, u"trgDanYuanHao"_s },
            { u"CardidNDoor"_s, u"DOWNLOADFLAG"_s }, { u"HistoryMessage"_s, u"Message3"_s } })
        EXPECT_TRUE(m_dm.FieldExists(table, column)) << table.toStdString() << "." << column.toStdString();
    EXPECT_TRUE(m_dm.FieldExists(u"HistReadCard"_s, u"StationName"_s));
    EXPECT_TRUE(m_dm.TableExists(u"HistoryMessage"_s));
    // The snapshot holds index definitions as well as columns, so an index added again by the
    // second upgrade would also show as a difference.
    const QString before = schemaText();
    m_dm.UpgradeSchema();
    EXPECT_EQ(schemaText(), before);
    EXPECT_TRUE(m_prompt.shown().isEmpty());
    EXPECT_TRUE(logLines().isEmpty());

    // The added yes/no column reads 0 on old rows and takes the program's literals.
    ASSERT_TRUE(m_dm.Exec(u"insert into HistoryMessage (occur, Message1) values (:o, :m)"_s,
        { { u"o"_s, QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)) }, { u"m"_s, u"停水通知"_s } }));
    // `DownloadStatus` is left out of the insert, so its value comes from the column's default.
    // Without a default it would be NULL, and the `DownloadStatus=false` query below would find
    // nothing.
    ASSERT_TRUE(m_dm.Exec(u"insert into DoorIP (IPAddr, DongHao, DanYuanHao) values (1, 2, 3)"_s, {}));
    EXPECT_EQ(m_dm.Query(u"select * from DoorIP where DownloadStatus=false"_s).size(), 1);
    ASSERT_TRUE(m_dm.ExecSql(u"update DoorIP set DownloadStatus=true where DongHao=2"_s));
    const desk::SqlRows door = m_dm.Query(u"select DownloadStatus from DoorIP"_s);
    EXPECT_EQ(door.value(0, u"DownloadStatus"_s).toInt(), 1);
    const desk::SqlRows msg = m_dm.Query(u"select Idx, occur, Message1 from HistoryMessage"_s);
    ASSERT_EQ(msg.size(), 1);
    EXPECT_EQ(msg.value(0, u"Idx"_s).toInt(), 1);
    EXPECT_EQ(msg.dateTime(0, u"occur"_s), QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(msg.value(0, u"message1"_s).toString(), u"停水通知"_s);
}

TEST_P(DataModule, DownloadFlagWithoutDelFlagFailsWholeAndStartUpGoesOn)
{
    // Builds a half-way schema by hand: `DownloadFlag` exists and `delFlag` does not. The upgrade
    // adds both in one statement, so its second column collides with the existing one.
    ASSERT_TRUE(open().ok);
    ASSERT_TRUE(m_dm.ExecSql(u"alter table CardidNDoor add DownloadFlag YesNo"_s));
    ASSERT_TRUE(
        m_dm.Exec(u"insert into CardidNDoor (CardID, DongHao, DanYuanHao, DownloadFlag) values (:c, 1, 2, true)"_s,
            { { u"c"_s, u"0000012345"_s } }));
    m_dm.UpgradeSchema();
    // The uneven spacing belongs to the upgrade's own statement. The report is compared character
    // by character, so a change of spacing there has to be repeated here.
    const QString statement = u"alter table CardidNDoor  add   delFlag   YesNo, downloadflag   YesNo"_s;
    // Comparing the whole list also proves that no other upgrade step raised a box.
    EXPECT_EQ(m_prompt.texts(), QStringList { u"执行错误："_s + statement });
    EXPECT_EQ(logLines().value(0), u"执行错误："_s + statement);
    EXPECT_FALSE(m_dm.FieldExists(u"CardidNDoor"_s, u"delFlag"_s)) << "nothing half-added";
    EXPECT_TRUE(m_dm.FieldExists(u"HistReadCard"_s, u"trgDongHao"_s)) << "the other steps ran";
    const desk::SqlRows rows = m_dm.Query(u"select CardID, DownloadFlag from CardidNDoor"_s);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.value(0, u"CardID"_s).toString(), u"0000012345"_s);
    EXPECT_TRUE(rows.value(0, u"DownloadFlag"_s).toBool());
}

struct ExpiryRow {
    const char* name;
    QDate expiry;
    bool before; // ExpDate < #2026/12/31#
};

// On SQLite the comparison works on text. 30 December is stored as "2026-12-30 00:00:00", which
// sorts before "2026-12-31 00:00:00" and matches; 31 December gives the equal text, which is not
// less and so does not match.
TEST_P(DataModule, DateComparisonWorksOnBoundDatesAndLiterals)
{
    openUpgraded();
    const ExpiryRow rows[] = { { "DayBefore", QDate(2026, 12, 30), true }, { "SameDay", QDate(2026, 12, 31), false },
        { "NextYear", QDate(2027, 1, 1), false }, { "LongAgo", QDate(1999, 2, 3), true } };
    for (const ExpiryRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(m_dm.ExecSql(u"delete from ZhuHuCard"_s));
        // One name is given with its leading colon and one without; `Exec` has to accept both
        // forms.
        ASSERT_TRUE(m_dm.Exec(u"insert into ZhuHuCard (CardID, ExpDate) values (:CardID, :ExpDate)"_s,
            { { u"CardID"_s, u"0000000007"_s }, { u":ExpDate"_s, row.expiry } }));
        const desk::SqlRows hit = m_dm.Query(u"select CardID, ExpDate from ZhuHuCard where ExpDate < #2026/12/31#"_s);
        ASSERT_TRUE(hit.ok) << hit.error.toStdString();
        EXPECT_EQ(hit.size(), row.before ? 1 : 0);
        // `datevalue('...')` must select the same rows as the `#...#` literal; the two are
        // translated separately.
        const desk::SqlRows viaValue
            = m_dm.Query(u"select CardID from ZhuHuCard where ExpDate < datevalue('2026/12/31')"_s);
        EXPECT_EQ(viaValue.size(), row.before ? 1 : 0);
        const desk::SqlRows back
            = m_dm.Query(u"select ExpDate from ZhuHuCard where CardID=:c"_s, { { u"c"_s, u"0000000007"_s } });
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(back.dateTime(0, u"expdate"_s), QDateTime(row.expiry, QTime(0, 0)));
    }
}

// Days 1 to 20 each get one swipe at 23:59:59 and the cutoff is day 10. Day 9's swipe lies one
// second before the cutoff's midnight and must go, while day 10 stays: 9 rows are purged and 11
// are left.
TEST_P(DataModule, PurgeKeepsTheCutoffDayAndRecentSwipesListNewestFirst)
{
    openUpgraded();
    const QDate cutoff(2026, 1, 10);
    const QString insert
        = u"insert into HistReadCard (opt, occur, CardID, trgDongHao, ExpDate) values (:opt, :occur, :CardID, :t, :e)"_s;
    for (int day = 1; day <= 20; ++day) {
        // The card number is the day padded to ten digits, so day 7 becomes "0000000007" and a
        // row's card tells which day it came from.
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

    // `idx` grows with each insert, so descending order starts at day 20 and five rows reach back
    // to day 16.
    const desk::SqlRows top = m_dm.Query(u"select top 5 * from HistReadCard order by idx desc"_s);
    ASSERT_EQ(top.size(), 5);
    EXPECT_EQ(top.value(0, u"CardID"_s).toString(), u"0000000020"_s);
    EXPECT_EQ(top.value(4, u"CardID"_s).toString(), u"0000000016"_s);
    EXPECT_EQ(top.value(0, u"trgDongHao"_s).toInt(), 3);
    // One second past midnight shows that the time part survives storage and is not cut down to a
    // date.
    EXPECT_EQ(top.value(0, u"expdate"_s).toString(), u"2027-01-01 00:00:01"_s);
}

TEST_P(DataModule, FailedStatementInsideATransactionKeepsTheOthers)
{
    openUpgraded();
    ASSERT_TRUE(m_dm.Exec(u"insert into DoorIP (IPAddr, DongHao, DanYuanHao) values (1, 2, 3)"_s, {}));
    // First the plain case: the delete is undone by the rollback, and the row is back with its
    // default `DownloadStatus`.
    ASSERT_TRUE(m_dm.beginTransaction());
    ASSERT_TRUE(m_dm.ExecSql(u"delete from DoorIP"_s));
    ASSERT_TRUE(m_dm.rollback());
    EXPECT_EQ(m_dm.Query(u"select * from DoorIP where DownloadStatus=false"_s).size(), 1);
    QString error;
    EXPECT_FALSE(m_dm.Exec(u"insert into DoorIP (Nope) values (:v)"_s, { { u"v"_s, 1 } }, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << "Exec leaves the report to its caller";

    // An import skips a bad row and commits the good ones around it.
    ASSERT_TRUE(m_dm.beginTransaction());
    EXPECT_TRUE(m_dm.Exec(u"insert into CardList (CardID) values (:c)"_s, { { u"c"_s, u"0000000001"_s } }));
    // PostgreSQL by itself refuses further statements in a transaction after one has failed. The
    // next insert and the commit succeed only if the module confines the failure to this one
    // statement.
    EXPECT_FALSE(m_dm.Exec(u"insert into CardList (Nope) values (:c)"_s, { { u"c"_s, u"x"_s } }));
    EXPECT_TRUE(m_dm.Exec(u"insert into CardList (CardID) values (:c)"_s, { { u"c"_s, u"0000000002"_s } }));
    // The refused call must also leave the open transaction intact: the commit right after it
    // still has to store both cards.
    EXPECT_FALSE(m_dm.beginTransaction()) << "one inside another is refused, as callers expect";
    ASSERT_TRUE(m_dm.commit());
    EXPECT_EQ(m_dm.Query(u"select * from CardList"_s).size(), 2);
    EXPECT_FALSE(m_dm.commit()) << "no transaction is open";
}

TEST_P(DataModule, ReusedStatementStartsFromNullsAndRunsOneStatementOnly)
{
    openUpgraded();
    // Both runs use exactly the same text, so the second can reuse the prepared statement. It
    // leaves out `XiaoQuMing`, which must then be NULL and not the first run's value.
    const QString insert = u"insert into XiaoQuXinXi (XiaoQuMing, DongHao) values (:XiaoQuMing, :DongHao)"_s;
    ASSERT_TRUE(m_dm.Exec(insert, { { u"XiaoQuMing"_s, u"东园"_s }, { u"DongHao"_s, 1 } }));
    ASSERT_TRUE(m_dm.Exec(insert, { { u"DongHao"_s, 2 } }));
    const desk::SqlRows rows = m_dm.Query(u"select XiaoQuMing from XiaoQuXinXi order by DongHao"_s);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.value(0, u"XiaoQuMing"_s).toString(), u"东园"_s);
    EXPECT_TRUE(rows.value(1, u"XiaoQuMing"_s).isNull()) << "no value left over from the last run";

    // Had the first half been executed, the row with `DongHao` 1 would be gone and the count below
    // would be 1 or less.
    EXPECT_FALSE(m_dm.ExecSql(u"delete from XiaoQuXinXi where DongHao=1; delete from XiaoQuXinXi"_s));
    EXPECT_EQ(m_dm.Query(u"select * from XiaoQuXinXi"_s).size(), 2) << "nothing of a refused statement ran";
    // A closing semicolon is not a second statement and is accepted. This leaves just the row with
    // `DongHao` 2 for the query below.
    EXPECT_TRUE(m_dm.ExecSql(u"delete from XiaoQuXinXi where DongHao=1;"_s));

    // A value used twice and one given twice (the later wins), quotes left alone.
    const desk::SqlRows same
        = m_dm.Query(u"select count(*) as n from XiaoQuXinXi where DongHao=:d or DongHao=:d+1 or XiaoQuMing=':d'"_s,
            { { u"d"_s, 9 }, { u":d"_s, 1 } });
    // With the later value 1 the conditions read DongHao=1 or DongHao=2, which finds the one
    // remaining row. Had 9 won, they would read 9 or 10 and count nothing. The quoted ':d' must
    // stay text and not become a third placeholder.
    ASSERT_TRUE(same.ok) << same.error.toStdString();
    EXPECT_EQ(same.value(0, u"n"_s).toInt(), 1);
}

TEST_P(DataModule, GridConnectionSeesRowsWrittenThroughTheModuleAndOnlyReads)
{
    openUpgraded();
    const QString insert = u"insert into HistReadCard (opt, occur, CardID) values ('有效卡', :occur, :CardID)"_s;
    ASSERT_TRUE(m_dm.Exec(
        insert, { { u"occur"_s, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)) }, { u"CardID"_s, u"0000000001"_s } }));
    // A QSqlQuery on the grid connection passes its text straight to the driver, so the program's
    // dialect has to be translated by hand first. `Query` and `ExecSql` do this themselves.
    const QString list = TDataModule1::translate(u"select top 15 CardID, occur from HistReadCard order by idx desc"_s);
    {
        // The block ends the query's life before the model and the later `close`.
        QSqlQuery q(m_dm.connection());
        ASSERT_TRUE(q.exec(list) && q.next()) << q.lastError().text().toStdString();
        EXPECT_EQ(q.value(0).toString(), u"0000000001"_s);
        EXPECT_EQ(q.value(1).toString(), u"2026-03-04 05:06:07"_s);
    }
    QSqlQueryModel model;
    ASSERT_TRUE(m_dm.Exec(insert, { { u"CardID"_s, u"0000000002"_s } })) << "a reader does not block the writer";
    model.setQuery(QSqlQuery(list, m_dm.connection()));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), u"0000000002"_s);
    EXPECT_FALSE(QSqlQuery(m_dm.connection()).exec(u"delete from HistReadCard"_s)) << "grids only read";
    // The model keeps its query, and with it a hold on the connection, so it is cleared before the
    // module closes.
    model.clear();
    EXPECT_EQ(m_dm.Query(u"select * from HistReadCard"_s).size(), 2);
    m_dm.close();
    EXPECT_FALSE(m_dm.connection().isValid());
}

// Callers take values by the exact column name (the register flow's row
// maps): both engines give the names as the program writes them.
TEST_P(DataModule, ColumnNamesAreSpelledAsTheProgramWritesThem)
{
    // PostgreSQL returns unquoted names in lower case, so the module has to restore the spelling,
    // including that of an alias such as `Total`.
    openUpgraded();
    ASSERT_TRUE(m_dm.Exec(u"insert into ZhuHuXinXi (XinMing, DongHao) values (:n, 1)"_s, { { u"n"_s, u"甲"_s } }));
    EXPECT_EQ(m_dm.Query(u"select Idx, XinMing, count(*) as Total from ZhuHuXinXi group by Idx, XinMing"_s).columns,
        (QStringList { u"Idx"_s, u"XinMing"_s, u"Total"_s }));
    // The condition writes `idx` but the result must say `Idx`: with `*` the spelling comes from
    // the table's definition and not from the statement.
    const QStringList all = m_dm.Query(u"select * from ZhuHuXinXi where idx > 0"_s).columns;
    EXPECT_EQ(all.mid(0, 3), (QStringList { u"Idx"_s, u"UserCode"_s, u"SwitchIdx"_s }));
    EXPECT_TRUE(all.contains(u"CardID"_s));
    EXPECT_EQ(m_dm.Query(u"select * from ZhuHuCard"_s).columns.value(0), u"idx"_s) << "as that table writes it";
    EXPECT_TRUE(m_dm.FieldNames(u"HistReadCard"_s).contains(u"trgDanYuanHao"_s));
    EXPECT_TRUE(m_dm.FieldNames(u"CardidNDoor"_s).contains(u"downloadflag"_s)) << "as the upgrade writes it";
}

// The rows QueryEach hands over are the rows Query reads, value for value:
// NULLs, Chinese text, numbers, results far larger than one read of the
// socket, inside and outside a transaction; a refused statement is false
// with the engine's message and no box (the caller reports).
TEST_P(DataModule, QueryEachHandsOverTheRowsQueryReads)
{
    openUpgraded();
    const QString insert = u"insert into ZhuHuCard (DongHao, DanYuanHao, CardID, XinMing) values (:b, :u, :c, :n)"_s;
    ASSERT_TRUE(
        m_dm.Exec(insert, { { u"b"_s, 1 }, { u"u"_s, 2 }, { u"c"_s, u"0000000001"_s }, { u"n"_s, u"张三"_s } }));
    ASSERT_TRUE(m_dm.Exec(insert, { { u"b"_s, 1 }, { u"c"_s, u"0000000002"_s } }));
    // Runs `QueryEach` and collects its rows in the shape `Query` returns, so the two can be
    // compared directly.
    const auto each = [this](const QString& statement, bool* ok) {
        QList<QVariantList> rows;
        QString error;
        *ok = m_dm.QueryEach(
            statement, {},
            [&rows](const desk::SqlRow& row) {
                // The values are copied out here because the row is valid only during the
                // callback.
                QVariantList values;
                for (int c = 0; c < row.size(); ++c)
                    values.append(row.value(c));
                EXPECT_FALSE(row.value(row.size()).isValid()) << "past the last column";
                rows.append(values);
            },
            &error);
        // Success and message must agree: a refused statement has an error text and a successful
        // one has none.
        EXPECT_EQ(*ok, error.isEmpty()) << error.toStdString();
        return rows;
    };
    const QString cards = u"select DongHao, DanYuanHao, XinMing, CardID from ZhuHuCard order by CardID"_s;
    // Generates 20000 rows without filling a table, in syntax both engines accept, each with a
    // number and Chinese text.
    const QString many = u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
                         "select i, '住户' || i as XinMing from n order by i"_s;
    for (const QString& statement : { cards, many, u"select * from ZhuHuCard where DongHao = 99"_s }) {
        SCOPED_TRACE(statement.toStdString());
        const desk::SqlRows read = m_dm.Query(statement);
        ASSERT_TRUE(read.ok) << read.error.toStdString();
        // The transaction is a second round because rows may be fetched differently inside one;
        // both rounds must give the list that `Query` read beforehand.
        for (const bool inTransaction : { false, true }) {
            if (inTransaction) {
                ASSERT_TRUE(m_dm.beginTransaction());
            }
            bool ok = false;
            EXPECT_EQ(each(statement, &ok), read.rows);
            EXPECT_TRUE(ok);
            if (inTransaction) {
                EXPECT_TRUE(m_dm.commit());
            }
        }
    }
    EXPECT_EQ(m_dm.Query(many).size(), 20000);
    // Row 1, column 1 is `DanYuanHao` of the second card, whose insert left it out.
    EXPECT_TRUE(m_dm.Query(cards).rows.at(1).at(1).isNull());

    // Starts as true so that the false below must have been set by the call.
    bool ok = true;
    EXPECT_TRUE(each(u"select * from NoSuchTable"_s, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(m_prompt.shown().isEmpty());
    EXPECT_EQ(m_dm.Query(cards).size(), 2) << "the connection goes on";
}

// The name generator makes the failing engine readable in the test's name. The PostgreSQL
// instances are registered in any case and skip themselves in SetUp when no server is given.
INSTANTIATE_TEST_SUITE_P(Engines, DataModule, ::testing::Values(SqlEngine::SQLite, SqlEngine::PostgreSQL),
    [](const auto& info) { return info.param == SqlEngine::SQLite ? "SQLite" : "PostgreSQL"; });

} // namespace
