/*
 * Checks the translation of Access-style SQL into what SQLite and PostgreSQL accept, mostly
 * through tables of statements with their expected text. The same Row type serves both engines;
 * the two suites differ in the engine passed to translate. Further tests cover the numbering of
 * named placeholders, the base schema on both engines, and the way dates are stored and read back.
 * Comparisons are exact, so spacing and letter case in the expected text count.
 */
#include "data/DataModule.h"
#include "data/Schema.h"
#include "data/SqlDialect.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using desk::dialect::translate;

struct Row {
    const char* name;
    const char* statement;
    // A list, because one statement can turn into several; their number and order are compared as
    // well.
    std::vector<const char*> expected;
};

class Translation : public ::testing::TestWithParam<Row> { };

// Calls translate without an engine, which gives the SQLite wording used for the station file.
TEST_P(Translation, GivesTheEngineStatements)
{
    const Row& row = GetParam();
    QStringList expected;
    // The literals are read as UTF-8, so a row may hold text outside ASCII.
    for (const char* e : row.expected)
        expected.append(QString::fromUtf8(e));
    EXPECT_EQ(translate(QString::fromUtf8(row.statement)), expected);
}

// Rows whose names end in Kept or Untouched guard against rewriting too much: quoted text stays
// unless the whole literal is a date with time, and type words change only in create and alter.
// "top 5" moves to the end as "limit 5", in front of a closing semicolon. A day without leading
// zeros is filled up: '2026/1/5' becomes '2026-01-05 00:00:00', which sorts correctly as text.
// Adding two columns gives two statements, because SQLite takes one column per ALTER TABLE. YesNo
// gets a default of 0, which SQLite demands when a NOT NULL column is added.
const Row kRows[] = {
    { "SelectTop", "select top 15 * from HistReadCard order by idx desc",
        { "select * from HistReadCard order by idx desc limit 15" } },
    { "SelectTopUpperCaseAndSemicolon", "SELECT TOP 5 CardID FROM ZhuHuCard;",
        { "SELECT CardID FROM ZhuHuCard limit 5;" } },
    { "SelectDistinctTop", "select distinct top 3 DongHao from DoorIP",
        { "select distinct DongHao from DoorIP limit 3" } },
    { "TopInsideQuotesUntouched", "select * from ZhuHuCard where XinMing='select top 1'",
        { "select * from ZhuHuCard where XinMing='select top 1'" } },
    { "DateValuePurge", "delete from HistReadCard where Occur < datevalue('2026/01/05')",
        { "delete from HistReadCard where Occur < '2026-01-05 00:00:00'" } },
    { "DateValueMixedCaseAndSpaces", "delete from X where d < DateValue ( '2026/1/5' )",
        { "delete from X where d < '2026-01-05 00:00:00'" } },
    { "HashDate", "select * from ZhuHuCard where ExpDate < #2026/12/31#",
        { "select * from ZhuHuCard where ExpDate < '2026-12-31 00:00:00'" } },
    { "HashDateTime", "select * from HistReadCard where occur>=#2026/01/15 09:30:05#",
        { "select * from HistReadCard where occur>='2026-01-15 09:30:05'" } },
    { "HashInsideQuotesUntouched", "select * from T where BeiZhu='#2026/12/31#'",
        { "select * from T where BeiZhu='#2026/12/31#'" } },
    { "NotADateHashKept", "select 1 # 2", { "select 1 # 2" } },
    { "QuotedDateTimeLiteral", "insert into HistReadCard (occur) values ('2026/01/15 09:30:00')",
        { "insert into HistReadCard (occur) values ('2026-01-15 09:30:00')" } },
    { "QuotedTextThatIsNoDateKept", "update T set BeiZhu='2026/13/45 x', B='it''s true'",
        { "update T set BeiZhu='2026/13/45 x', B='it''s true'" } },
    { "TrueFalse", "update CardidNDoor set DownloadFlag=TRUE where DelFlag=false",
        { "update CardidNDoor set DownloadFlag=1 where DelFlag=0" } },
    { "TrueAsPartOfWordKept", "select trueValue, falsely from T", { "select trueValue, falsely from T" } },
    { "AlterOneColumn", "alter table HistReadCard add ExpDate smalldatetime",
        { "ALTER TABLE HistReadCard ADD COLUMN ExpDate TEXT" } },
    { "AlterYesNo", "alter table CallDayHistory  add   IsProcess   YesNo",
        { "ALTER TABLE CallDayHistory ADD COLUMN IsProcess   INTEGER NOT NULL DEFAULT 0" } },
    { "AlterChar", "alter table CallDayHistory  add   SavePic   char(250)",
        { "ALTER TABLE CallDayHistory ADD COLUMN SavePic   TEXT" } },
    { "AlterTextWidth", "alter table HistReadCard add StationName text(50)",
        { "ALTER TABLE HistReadCard ADD COLUMN StationName TEXT" } },
    { "TextWithoutWidthKept", "create table T (a text, b TEXT)", { "create table T (a text, b TEXT)" } },
    { "AlterTwoColumns", "alter table HistReadCard  add   trgDongHao   short, trgDanYuanHao   short",
        { "ALTER TABLE HistReadCard ADD COLUMN trgDongHao   INTEGER",
            "ALTER TABLE HistReadCard ADD COLUMN trgDanYuanHao   INTEGER" } },
    { "AlterColumnKeyword", "ALTER TABLE T ADD COLUMN a short", { "ALTER TABLE T ADD COLUMN a INTEGER" } },
    { "CreateWithCounter", "CREATE TABLE HistoryMessage (Idx COUNTER PRIMARY KEY,occur DATETIME, Message1 char(250))",
        { "CREATE TABLE HistoryMessage (Idx INTEGER PRIMARY KEY AUTOINCREMENT,occur TEXT, Message1 TEXT)" } },
    { "CreateWithBareCounter", "create table T (id counter, n short)",
        { "create table T (id INTEGER PRIMARY KEY AUTOINCREMENT, n INTEGER)" } },
    { "TypeWordsOutsideDdlKept", "select short, counter from T", { "select short, counter from T" } },
    { "PlaceholdersKept", "insert into Operator (OptCode,Pw) values (:OptCode,:Pw)",
        { "insert into Operator (OptCode,Pw) values (:OptCode,:Pw)" } },
};

// The row's name becomes the end of the test name, so it has to be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(
    Dialect, Translation, ::testing::ValuesIn(kRows), [](const auto& info) { return std::string(info.param.name); });

// The server engine: only schema changes read differently; every value and
// query is the same text, so rows and grid queries carry over unchanged.
class ServerTranslation : public ::testing::TestWithParam<Row> { };

// Differs from the test above only in naming the engine, so a row found in both tables shows
// directly what the engines share.
TEST_P(ServerTranslation, GivesTheServerStatement)
{
    const Row& row = GetParam();
    QStringList expected;
    for (const char* e : row.expected)
        expected.append(QString::fromUtf8(e));
    EXPECT_EQ(translate(QString::fromUtf8(row.statement), desk::dialect::SqlEngine::PostgreSQL), expected);
}

// The first rows expect the same text as for the file. The differences lie in the schema: COUNTER
// becomes an identity column, and two added columns stay in one statement with two ADD COLUMN
// parts. BY DEFAULT lets an insert bring its own key, which rows copied with their keys need. The
// closing semicolon is kept after a select but dropped from an ALTER TABLE.
const Row kServerRows[] = {
    { "SelectTop", "select top 15 * from HistReadCard order by idx desc",
        { "select * from HistReadCard order by idx desc limit 15" } },
    { "SelectDistinctTopSemicolon", "SELECT DISTINCT TOP 3 DongHao FROM DoorIP;",
        { "SELECT DISTINCT DongHao FROM DoorIP limit 3;" } },
    { "HashDateTime", "select * from HistReadCard where occur>=#2026/01/15 09:30:05#",
        { "select * from HistReadCard where occur>='2026-01-15 09:30:05'" } },
    { "DateValue", "delete from HistReadCard where Occur < datevalue('2026/1/5')",
        { "delete from HistReadCard where Occur < '2026-01-05 00:00:00'" } },
    { "QuotedDateTimeLiteral", "insert into T (occur) values ('2026/01/15 09:30:00')",
        { "insert into T (occur) values ('2026-01-15 09:30:00')" } },
    { "TrueFalseAreIntegers", "update CardidNDoor set DownloadFlag=TRUE where DelFlag=false",
        { "update CardidNDoor set DownloadFlag=1 where DelFlag=0" } },
    { "CounterPrimaryKey", "CREATE TABLE HistoryMessage (Idx COUNTER PRIMARY KEY,occur DATETIME, Message1 char(250))",
        { "CREATE TABLE HistoryMessage (Idx INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,occur TEXT, "
          "Message1 TEXT)" } },
    { "BareCounter", "create table T (id counter, n short, d smalldatetime)",
        { "create table T (id INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, n INTEGER, d TEXT)" } },
    { "AlterYesNo", "alter table DoorIP  add   DownloadStatus   YesNo",
        { "ALTER TABLE DoorIP ADD COLUMN DownloadStatus   INTEGER NOT NULL DEFAULT 0" } },
    { "AlterTwoColumnsIsOneStatement", "alter table CardidNDoor  add   delFlag   YesNo, downloadflag   YesNo",
        { "ALTER TABLE CardidNDoor ADD COLUMN delFlag   INTEGER NOT NULL DEFAULT 0, ADD COLUMN downloadflag   "
          "INTEGER NOT NULL DEFAULT 0" } },
    { "AlterCharWithColumnKeyword", "ALTER TABLE T ADD COLUMN SavePic char(250);",
        { "ALTER TABLE T ADD COLUMN SavePic TEXT" } },
    { "AlterTextWidth", "alter table HistReadCard add StationName text(50)",
        { "ALTER TABLE HistReadCard ADD COLUMN StationName TEXT" } },
    { "QuotesUntouched", "select * from T where BeiZhu='#2026/12/31# top 1 true'",
        { "select * from T where BeiZhu='#2026/12/31# top 1 true'" } },
};

INSTANTIATE_TEST_SUITE_P(Dialect, ServerTranslation, ::testing::ValuesIn(kServerRows),
    [](const auto& info) { return std::string(info.param.name); });

struct PlaceholderRow {
    const char* name;
    const char* statement;
    const char* text;
    // The name at position 0 belongs to $1, the next to $2, and so on; values are to be bound in
    // this order.
    std::vector<const char*> names;
};

class Placeholders : public ::testing::TestWithParam<PlaceholderRow> { };

// PostgreSQL knows only numbered parameters, so the text and the list of names have to agree.
// Checking both catches a number that points to the wrong name.
TEST_P(Placeholders, AreNumberedInOrderOfFirstUse)
{
    const PlaceholderRow& row = GetParam();
    const auto n = desk::dialect::numberPlaceholders(QString::fromUtf8(row.statement));
    EXPECT_EQ(n.text, QString::fromUtf8(row.text));
    QStringList names;
    for (const char* name : row.names)
        names.append(QString::fromUtf8(name));
    EXPECT_EQ(n.names, names);
}

// A repeated name keeps its first number: ":x, :y, :x" gives $1, $2, $1 and the names x and y, so
// two values are bound and not three. A colon counts only outside quotes and directly before a
// name. The cast in "a::text" and the loose colon in "b : c" therefore stay, and ":d" after them
// is still $1.
const PlaceholderRow kPlaceholderRows[] = {
    { "Insert", "insert into Operator (OptCode,Pw) values (:OptCode,:Pw)",
        "insert into Operator (OptCode,Pw) values ($1,$2)", { "OptCode", "Pw" } },
    { "RepeatedNameOneNumber", "select * from T where a=:x or b=:y or c=:x",
        "select * from T where a=$1 or b=$2 or c=$1", { "x", "y" } },
    { "InsideQuotesKept", "select * from T where n=':x' and m=\":y\" and k=:z",
        "select * from T where n=':x' and m=\":y\" and k=$1", { "z" } },
    { "CastAndSpacedColonKept", "select a::text, b : c from T where d=:d", "select a::text, b : c from T where d=$1",
        { "d" } },
    { "None", "select count(*) from T", "select count(*) from T", {} },
};

INSTANTIATE_TEST_SUITE_P(Dialect, Placeholders, ::testing::ValuesIn(kPlaceholderRows),
    [](const auto& info) { return std::string(info.param.name); });

// Compares both schemas statement by statement, after turning the server's identity wording back
// into SQLite's. That wording is thereby the one difference allowed; a column missing or typed
// differently on one side fails the test.
TEST(Dialect, ServerSchemaKeepsEveryColumnOfTheFile)
{
    const QStringList file = desk::BaseSchemaStatements();
    const QStringList server = desk::BaseSchemaStatements(desk::dialect::SqlEngine::PostgreSQL);
    // ASSERT, because the loop uses the same index for both lists and must not run past the
    // shorter one.
    ASSERT_EQ(server.size(), file.size());
    for (qsizetype i = 0; i < file.size(); ++i) {
        // Needed besides the comparison below: a server statement left in SQLite's wording would
        // equal the file's and pass there.
        EXPECT_FALSE(server[i].contains(u"AUTOINCREMENT"_s)) << server[i].toStdString();
        QString back = server[i];
        back.replace(u"INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"_s, u"INTEGER PRIMARY KEY AUTOINCREMENT"_s);
        EXPECT_EQ(back, file[i]);
    }
}

// A static call, so no open database is needed. The statements are joined with a semicolon and a
// line break, with no semicolon after the last one.
TEST(Dialect, ModuleTranslateJoinsSeveralStatements)
{
    EXPECT_EQ(desk::TDataModule1::translate(u"alter table T add a short, b YesNo"_s),
        u"ALTER TABLE T ADD COLUMN a INTEGER;\nALTER TABLE T ADD COLUMN b INTEGER NOT NULL DEFAULT 0"_s);
}

TEST(Dialect, DatesAreStoredAsIsoText)
{
    using namespace desk::dialect;
    // A date alone is stored with midnight, so dates and times share one form and compare
    // correctly as text.
    EXPECT_EQ(bindable(QDate(2026, 2, 3)).toString(), u"2026-02-03 00:00:00"_s);
    // The 500 milliseconds are cut off, not rounded: second 9 stays 9.
    EXPECT_EQ(bindable(QDateTime(QDate(2026, 2, 3), QTime(7, 8, 9, 500))).toString(), u"2026-02-03 07:08:09"_s);
    // An invalid date is bound as null and not as some text that would later fail to read.
    EXPECT_TRUE(bindable(QDate()).isNull());
    EXPECT_EQ(bindable(u"2026/02/03"_s).toString(), u"2026/02/03"_s) << "bound text is never rewritten";
    EXPECT_EQ(readDateTime(u"2026-02-03 07:08:09"_s), QDateTime(QDate(2026, 2, 3), QTime(7, 8, 9)));
    // Reading is more tolerant than writing: slashes are accepted, and readDate drops the time of
    // day.
    EXPECT_EQ(readDate(u"2026/02/03 00:00:01"_s), QDate(2026, 2, 3));
    // Null and text that is no date both give an invalid value, so a caller has to check isValid
    // before using the result.
    EXPECT_FALSE(readDateTime(QVariant()).isValid());
    EXPECT_FALSE(readDateTime(u"kein Datum"_s).isValid());
}

// The statements are still in the Access form and need translate before an engine can run them.
// With the cut-off 5 January the comparison is with '2026-01-05 00:00:00', so a row of 4 January
// 23:59:59 goes and one at midnight of the 5th stays. CallDayHistory keeps its time in OptDate,
// the other two in Occur.
TEST(Dialect, PurgeStatementsForCutoffDay)
{
    EXPECT_EQ(desk::HistoryPurgeStatements(QDate(2026, 1, 5)),
        (QStringList { u"delete from CallDayHistory where OptDate < datevalue('2026/01/05')"_s,
            u"delete from HistReadCard where Occur < datevalue('2026/01/05')"_s,
            u"delete from HistoryMessage where Occur < datevalue('2026/01/05')"_s }));
}

} // namespace
