/*
 * Runs real copies between station files in a temporary directory and scratch PostgreSQL
 * databases, then compares both ends by their full content. fillEveryTable writes the sample rows,
 * dump turns a database into sorted text lines, and the tests compare such lists taken before and
 * after a copy. The copy is reached in two ways: CopyDatabase takes two ends and opens them
 * itself, while CopyTables works on two modules that are already open. Progress callbacks serve as
 * the hook for stopping a copy or breaking the connection at a known page. Tests that need a
 * server skip themselves when none can be had.
 */
#include "data/DatabaseCopy.h"
#include "data/DataModule.h"
#include "shell/Prompt.h"

#include "testkit/LoopbackCut.h"
#include "testkit/PgTestServer.h"
#include "testkit/ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

// The copy of a station's database between the file and a server: rows,
// keys and stored values unchanged, only into an empty target, and nothing
// left in the target when it fails.
namespace {

using namespace Qt::StringLiterals;
using desk::CopyReport;
using desk::DatabaseEnd;
using desk::DatabaseOptions;
using desk::TDataModule1;

// Rows in the two big tables: more than one page of the copy's reads.
constexpr int kBigRows = 12001;

// Puts the kind before the value, so that the number 1 ("i:1"), the real 1 ("d:1") and the text
// "1" ("t:1") do not compare equal. Both integer widths share "i:", because the engines may hand
// back the same column in a different width.
QString tag(const QVariant& v)
{
    // Null has to be told from empty text: a missing value gives "n", an empty one "t:".
    if (v.isNull())
        return u"n"_s;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return u"i:"_s + v.toString();
    case QMetaType::Double:
        return u"d:"_s + v.toString();
    default:
        return u"t:"_s + v.toString();
    }
}

// Every row of every table, each value with its kind, in an order that does
// not depend on the engine.
QStringList dump(TDataModule1& db)
{
    QStringList out;
    // Names are sorted and written in lower case because PostgreSQL folds unquoted names;
    // HistReadCard and histreadcard must land in the same place with the same text.
    QStringList tables = db.TableNames();
    std::sort(
        tables.begin(), tables.end(), [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    for (const QString& table : tables) {
        // Selecting the columns by sorted name takes their position in the table out of the
        // comparison, which "select *" would not.
        QStringList columns = db.FieldNames(table);
        std::sort(columns.begin(), columns.end(),
            [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
        const desk::SqlRows rows = db.Query(u"select "_s + columns.join(u',') + u" from "_s + table);
        // EXPECT and not ASSERT: ASSERT needs a function that returns void.
        EXPECT_TRUE(rows.ok) << rows.error.toStdString();
        QStringList lines;
        for (const QVariantList& row : rows.rows) {
            QStringList values;
            for (const QVariant& v : row)
                values.append(tag(v));
            lines.append(table.toLower() + u'|' + values.join(u'|'));
        }
        // The query has no "order by", so the finished lines are sorted as text instead.
        lines.sort();
        // The heading is written for an empty table too, so a table or column that is missing on
        // one side still shows as a difference.
        out.append(table.toLower() + u" ("_s + columns.join(u',').toLower() + u')');
        out += lines;
    }
    return out;
}

// Sample rows in every table and every column, keys with gaps, texts in
// Chinese, empty and missing values, dates as the station stores them.
void fillEveryTable(TDataModule1& db)
{
    // One transaction spans all tables, which spares the file a commit for each insert.
    ASSERT_TRUE(db.beginTransaction());
    for (const QString& table : db.TableNames()) {
        const desk::SqlRows info
            = db.Query(u"select name, type, \"notnull\" from pragma_table_info(:t)"_s, { { u"t"_s, table } });
        ASSERT_TRUE(info.ok) << info.error.toStdString();
        // The comparison respects case, so these names must be spelled as TableNames gives them.
        // The round trip test counts on both tables being big.
        const bool big = table == u"HistReadCard"_s || table == u"CardidNDoor"_s;
        const int count = big ? kBigRows : 7;
        QStringList columns;
        for (const QVariantList& c : info.rows)
            columns.append(c.value(0).toString());
        QList<QVariantList> rows;
        for (int i = 0; i < count; ++i) {
            QVariantList row;
            for (const QVariantList& c : info.rows) {
                const QString name = c.value(0).toString();
                const bool integer = c.value(1).toString().compare(u"INTEGER"_s, Qt::CaseInsensitive) == 0;
                const bool nullable = c.value(2).toInt() == 0;
                // The order of the branches matters: idx and SwipeKey are picked by name before
                // the general rules could give them nulls or repeated values. Keys run 2, 5, 8 and
                // so on, up to 36002 in a big table and 20 in a small one. SwipeKey is null in
                // each fourth row and otherwise "k-1", "k-2". A nullable CardID (6 letters) is
                // null at i = 5, since 5 + 6 = 11. Integer columns that refuse null get 0 or 1.
                // Text takes turns by i % 5: i = 5 gives an empty text, i = 6 "2026-12-31
                // 08:06:00", i = 7 Chinese text.
                if (name.compare(u"idx"_s, Qt::CaseInsensitive) == 0)
                    row.append(qlonglong(i) * 3 + 2);
                else if (name.compare(u"SwipeKey"_s, Qt::CaseInsensitive) == 0) // unique where given
                    row.append(i % 4 == 0 ? QVariant() : QVariant(u"k-"_s + QString::number(i)));
                else if (nullable && (i + name.size()) % 11 == 0)
                    row.append(QVariant());
                else if (integer)
                    row.append(qlonglong((i * 7 + name.size()) % (nullable ? 1000 : 2)));
                else if (i % 5 == 0)
                    row.append(QString());
                else if (i % 5 == 1)
                    row.append(u"2026-12-31 08:0"_s + QString::number(i % 10) + u":00"_s);
                else
                    row.append(u"张三·李四 "_s + name + u' ' + QString::number(i));
            }
            rows.append(row);
        }
        // Operator is cleared first, so that it ends up with just the seven sample rows, whatever
        // the new database put there.
        if (table == u"Operator"_s) {
            ASSERT_TRUE(db.Exec(u"delete from Operator"_s, {}));
        }
        QString error;
        ASSERT_TRUE(db.InsertRows(table, columns, rows, &error)) << table.toStdString() << error.toStdString();
    }
    ASSERT_TRUE(db.commit());
}

// Gives 0 for an empty table: max is then null, and null reads as 0. The interrupted copy test
// relies on this when it expects 1 after a first insert.
qlonglong highestKey(TDataModule1& db, const QString& table)
{
    return db.Query(u"select max(idx) from "_s + table).rows.value(0).value(0).toLongLong();
}

// A new row without a key takes the one after the highest copied key.
void expectKeysContinue(TDataModule1& db)
{
    // With the sample rows HistReadCard goes from 36002 to 36003 and ZhuHuCard from 20 to 21. On
    // PostgreSQL this does not come by itself: rows inserted with explicit keys leave the identity
    // sequence where it was, so the copy has to move it.
    for (const QString& table : { u"HistReadCard"_s, u"ZhuHuCard"_s }) {
        const qlonglong before = highestKey(db, table);
        QString error;
        ASSERT_TRUE(db.Exec(u"insert into "_s + table + u" (CardID) values ('new')"_s, {}, &error))
            << error.toStdString();
        EXPECT_EQ(highestKey(db, table), before + 1) << table.toStdString();
    }
}

// Gives each test its own directory, a scripted prompt and scratch servers on request, plus
// helpers that name either end of a copy. Checks reopen an end through a new module, so they see
// what is stored and not the state of a connection used before.
class DatabaseCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        desk::installPrompt(&m_prompt);
    }
    // The installed pointer refers to m_prompt, so it is taken back here, before the fixture and
    // its members are destroyed.
    void TearDown() override { desk::installPrompt(nullptr); }

    static bool haveServer() { return desk::test::PgTestServer::admin().has_value(); }

    QString file(const QString& name) const { return m_dir.filePath(name); }

    // A station file with rows in every table.
    QString filledFile(const QString& name)
    {
        // The module is local and gone when the path is returned, so the copy opens the file on
        // its own. UpgradeSchema has to come before the fill, which only visits tables that exist.
        const QString path = file(name);
        TDataModule1 db;
        EXPECT_TRUE(db.open(path).ok);
        db.UpgradeSchema();
        fillEveryTable(db);
        return path;
    }

    // Each call starts another PgTestServer and keeps it in m_servers, so it lives as long as the
    // test. If no scratch database can be made, the failure is recorded and default options are
    // returned.
    DatabaseOptions scratch()
    {
        m_servers.push_back(std::make_unique<desk::test::PgTestServer>());
        QString error;
        const auto o = m_servers.back()->scratch(&error);
        EXPECT_TRUE(o.has_value()) << error.toStdString();
        return o.value_or(DatabaseOptions {});
    }

    static DatabaseEnd fileEnd(const QString& path)
    {
        DatabaseEnd e;
        e.file = path;
        return e;
    }
    static DatabaseEnd serverEnd(const DatabaseOptions& o)
    {
        DatabaseEnd e;
        e.options = o;
        // Set here whatever the given options say, so that the end is taken as a server.
        e.options.engine = DatabaseOptions::Engine::PostgreSQL;
        return e;
    }

    // Opens the end anew, reads it and lets the module go, leaving no connection of its own behind
    // for the copy that may follow.
    static QStringList dumpOf(const DatabaseEnd& end)
    {
        TDataModule1 db;
        const desk::OpenResult r = end.isServer() ? db.openServer(end.options) : db.open(end.file);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return dump(db);
    }

    // Tests list this whole directory to prove that nothing was left over, so a helper that puts
    // another file here would break them.
    QTemporaryDir m_dir;
    desk::ScriptedPrompt m_prompt;
    std::vector<std::unique_ptr<desk::test::PgTestServer>> m_servers;
};

// The same test body runs over both routes; viaServer chooses what the middle database is.
struct RoundTrip {
    const char* name;
    bool viaServer;
};

class DatabaseCopyRoundTrip : public DatabaseCopy, public ::testing::WithParamInterface<RoundTrip> { };

TEST_P(DatabaseCopyRoundTrip, RowsKeysAndValuesComeBackUnchanged)
{
    if (GetParam().viaServer && !haveServer())
        GTEST_SKIP() << desk::test::PgTestServer::kSkipReason;
    const QString original = filledFile(u"MyData.GRes"_s);
    const QStringList before = dumpOf(fileEnd(original));
    // The big tables alone give 2 * 12001 = 24002 lines and the headings come on top. A smaller
    // dump means the fill fell short, and equal dumps would then prove little.
    ASSERT_GT(before.size(), 2 * kBigRows);

    DatabaseEnd middle = fileEnd(file(u"middle.GRes"_s));
    if (GetParam().viaServer)
        middle = serverEnd(scratch());
    // Starting at -1 lets a first report of 0 pass the check that progress never goes back.
    qint64 lastDone = -1, lastTotal = -1;
    const CopyReport there
        = desk::CopyDatabase(fileEnd(original), middle, {}, [&](qint64 done, qint64 total, const QString&) {
              EXPECT_GE(done, lastDone);
              lastDone = done;
              lastTotal = total;
              // Returning true lets the copy go on; false would stop it.
              return true;
          });
    ASSERT_TRUE(there.ok) << there.text().toStdString();
    EXPECT_EQ(lastDone, lastTotal);
    // Three counts have to agree: the last progress, the announced total and the rows in the
    // report.
    EXPECT_EQ(there.rows, lastTotal);
    for (const desk::CopiedTable& t : there.tables)
        EXPECT_TRUE(t.matches()) << t.table.toStdString();
    EXPECT_EQ(dumpOf(middle), before);

    const QString back = file(u"back.GRes"_s);
    const CopyReport home = desk::CopyDatabase(middle, fileEnd(back));
    ASSERT_TRUE(home.ok) << home.text().toStdString();
    EXPECT_EQ(dumpOf(fileEnd(back)), before);
    // The name with ".copying" must be gone once the copy has succeeded; only the finished file
    // stays.
    EXPECT_FALSE(QFileInfo::exists(back + u".copying"_s));

    // This comes last because it adds rows to both databases, which would spoil the comparisons
    // above.
    for (const DatabaseEnd& end : { middle, fileEnd(back) }) {
        TDataModule1 db;
        ASSERT_TRUE((end.isServer() ? db.openServer(end.options) : db.open(end.file)).ok);
        expectKeysContinue(db);
    }
    // Neither copy may have put a message before the operator; the results are in the reports
    // alone.
    EXPECT_TRUE(m_prompt.shown().isEmpty()) << m_prompt.texts().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Routes, DatabaseCopyRoundTrip,
    ::testing::Values(RoundTrip { "FileToFile", false }, RoundTrip { "FileToServerAndBack", true }),
    [](const auto& info) { return std::string(info.param.name); });

// What stands in the way of a copy, set up on the source and a new target.
struct Refusal {
    const char* name;
    bool onServer;
    QString table; // the table the report names
    // Runs after both schemas are in place and before the target is dumped, so whatever it adds to
    // the target belongs to the state that must survive.
    std::function<void(TDataModule1& source, TDataModule1& target)> arrange;
};

class DatabaseCopyRefused : public DatabaseCopy, public ::testing::WithParamInterface<Refusal> { };

TEST_P(DatabaseCopyRefused, TargetIsLeftAsItWas)
{
    const Refusal& row = GetParam();
    if (row.onServer && !haveServer())
        GTEST_SKIP() << desk::test::PgTestServer::kSkipReason;
    TDataModule1 source;
    ASSERT_TRUE(source.open(file(u"source.GRes"_s)).ok);
    source.UpgradeSchema();
    // One swipe in the source, so there is something that could wrongly reach the target.
    ASSERT_TRUE(source.Exec(u"insert into HistReadCard (idx, CardID) values (40, '1234')"_s, {}));
    TDataModule1 target;
    ASSERT_TRUE((row.onServer ? target.openServer(scratch()) : target.open(file(u"target.GRes"_s))).ok);
    target.UpgradeSchema();
    row.arrange(source, target);
    // Taken after arrange: the obstacle itself has to be there unchanged afterwards.
    const QStringList before = dump(target);

    const CopyReport report = desk::CopyTables(source, target);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.failedTable, row.table) << report.error.toStdString();
    // The expected words tell the operator that the target database was not changed; the dump
    // below holds the copy to that.
    EXPECT_TRUE(report.error.contains(u"目标数据库未作任何改动"_s)) << report.error.toStdString();
    EXPECT_EQ(dump(target), before);
    // The target takes a copy once what stood in the way is gone.
    EXPECT_TRUE(target.isOpen());
}

const auto kThirdOperator = [](TDataModule1&, TDataModule1& target) {
    ASSERT_TRUE(target.Exec(u"insert into Operator (OptCode, OptName, OptLevel) values ('0002', '值班员', 2)"_s, {}));
};
// Leaves idx out, so the engine gives the key. A single row is enough to make the target count as
// not empty.
const auto kOneSwipe = [](TDataModule1&, TDataModule1& target) {
    ASSERT_TRUE(target.Exec(u"insert into HistReadCard (CardID) values ('99')"_s, {}));
};
const auto kCardDoor = [](TDataModule1&, TDataModule1& target) {
    ASSERT_TRUE(target.Exec(u"insert into CardidNDoor (CardID, DongHao, DanYuanHao) values ('99', 1, 1)"_s, {}));
};
// Changes the source only: the target then has no column for the values of Remark2, and the report
// has to name the table it belongs to.
const auto kColumnMissing = [](TDataModule1& source, TDataModule1&) {
    ASSERT_TRUE(source.Exec(u"alter table ZhuHuCard add Remark2 TEXT"_s, {}));
};
// Here the target lacks the whole table. The copy has to refuse although the new table holds no
// rows.
const auto kTableMissing = [](TDataModule1& source, TDataModule1&) {
    ASSERT_TRUE(source.Exec(u"create table Extra (Idx INTEGER PRIMARY KEY, Note TEXT)"_s, {}));
};
// The expected names keep their mixed case in the server rows as well, although PostgreSQL folds
// unquoted names to lower case.
INSTANTIATE_TEST_SUITE_P(Cases, DatabaseCopyRefused,
    ::testing::Values(Refusal { "ThirdOperatorOnFile", false, u"Operator"_s, kThirdOperator },
        Refusal { "ThirdOperatorOnServer", true, u"Operator"_s, kThirdOperator },
        Refusal { "SwipeOnFile", false, u"HistReadCard"_s, kOneSwipe },
        Refusal { "SwipeOnServer", true, u"HistReadCard"_s, kOneSwipe },
        Refusal { "CardDoorOnServer", true, u"CardidNDoor"_s, kCardDoor },
        Refusal { "ColumnMissingOnServer", true, u"ZhuHuCard"_s, kColumnMissing },
        Refusal { "TableMissingOnFile", false, u"Extra"_s, kTableMissing }),
    [](const auto& info) { return std::string(info.param.name); });

// A copy into the server that ends part way: the target holds what a new
// database holds, and its keys start where they did.
enum class Fault { Cut, Hang, Stop };
struct Interruption {
    const char* name;
    Fault fault; // after the second page: the server goes away, stops answering, or the operator stops
};

class DatabaseCopyInterrupted : public DatabaseCopy, public ::testing::WithParamInterface<Interruption> { };

TEST_P(DatabaseCopyInterrupted, ServerTargetKeepsNothing)
{
    if (!haveServer())
        GTEST_SKIP() << desk::test::PgTestServer::kSkipReason;
    const QString source = filledFile(u"MyData.GRes"_s);
    const DatabaseOptions direct = scratch();
    // The state to compare with: the schema and whatever a new database holds, read before the
    // copy. The target therefore has its tables already when the copy begins.
    const QStringList fresh = [&] {
        TDataModule1 db;
        EXPECT_TRUE(db.openServer(direct).ok);
        db.UpgradeSchema();
        return dump(db);
    }();

    // Only the copy goes through the relay. The dumps before and after use the direct port, so the
    // fault cannot disturb the checks.
    desk::testkit::LoopbackCut relay(direct.port);
    DatabaseOptions through = direct;
    through.port = relay.port();
    through.connectTimeoutSeconds = 2;
    // Short limits make the frozen connection fail after about a second instead of holding up the
    // test.
    through.replyTimeoutSeconds = 1;
    int pages = 0;
    const Fault fault = GetParam().fault;
    const CopyReport report
        = desk::CopyDatabase(fileEnd(source), serverEnd(through), {}, [&](qint64 done, qint64, const QString&) {
              // Calls with nothing done yet are not counted, because the left side ends the test
              // before ++pages. The fault then strikes once, at the second call that reports rows;
              // later calls find 3 or more and just go on.
              if (done == 0 || ++pages != 2)
                  return true;
              if (fault == Fault::Cut)
                  relay.cut();
              else if (fault == Fault::Hang)
                  relay.freeze();
              // Only Stop asks the copy to end. After Cut and Hang the callback says go on, so the
              // copy has to find out by itself that the server is gone.
              return fault != Fault::Stop;
          });
    relay.thaw();
    EXPECT_FALSE(report.ok);
    // A lost server is a failure and not a cancellation; only the operator's stop counts as
    // cancelled.
    EXPECT_EQ(report.cancelled, fault == Fault::Stop);
    // Rows were already on their way, so an unchanged target means they were taken back, not that
    // none had been sent.
    EXPECT_GT(report.rows, 0);
    EXPECT_TRUE(report.error.contains(u"目标数据库未作任何改动"_s)) << report.error.toStdString();
    EXPECT_EQ(dumpOf(serverEnd(direct)), fresh);
    TDataModule1 db;
    ASSERT_TRUE(db.openServer(direct).ok);
    ASSERT_TRUE(db.Exec(u"insert into HistReadCard (CardID) values ('new')"_s, {}));
    // The dump cannot show this: PostgreSQL does not roll sequences back with a transaction, so a
    // copy that moved one too early would give a higher key here.
    EXPECT_EQ(highestKey(db, u"HistReadCard"_s), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, DatabaseCopyInterrupted,
    ::testing::Values(Interruption { "ServerCut", Fault::Cut }, Interruption { "ServerHangs", Fault::Hang },
        Interruption { "Stopped", Fault::Stop }),
    [](const auto& info) { return std::string(info.param.name); });

// The server goes away while a copy back reads it: no file is left.
TEST_F(DatabaseCopy, CopyBackFromAServerThatGoesAwayLeavesNoFile)
{
    if (!haveServer())
        GTEST_SKIP() << desk::test::PgTestServer::kSkipReason;
    const DatabaseOptions direct = scratch();
    // The server is filled over the direct port first; only the way back runs through the relay.
    ASSERT_TRUE(desk::CopyDatabase(fileEnd(filledFile(u"MyData.GRes"_s)), serverEnd(direct)).ok);
    desk::testkit::LoopbackCut relay(direct.port);
    DatabaseOptions through = direct;
    through.port = relay.port();
    through.connectTimeoutSeconds = 2;
    const QString back = file(u"back.GRes"_s);
    int pages = 0;
    const CopyReport report
        = desk::CopyDatabase(serverEnd(through), fileEnd(back), {}, [&](qint64 done, qint64, const QString&) {
              // The connection is cut at the second report with rows, when part of the data has
              // already been read.
              if (done > 0 && ++pages == 2)
                  relay.cut();
              return true;
          });
    EXPECT_FALSE(report.ok);
    EXPECT_FALSE(report.cancelled);
    // The error has to speak of the source table, since it is the reading side that failed.
    EXPECT_TRUE(report.error.contains(u"源数据表"_s)) << report.error.toStdString();
    // Listing the directory also finds a working file under some other name, which a check for
    // back.GRes alone would miss.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList { u"MyData.GRes"_s });
}

// Goes through the life of one target path: a stopped copy, a refusal because a file is there, and
// a replacement that keeps the old file. The order matters, as the first part has to leave the
// path free for the file made by hand.
TEST_F(DatabaseCopy, FileTargetIsWholeOrAbsentAndNeverOverwritten)
{
    const QString source = filledFile(u"MyData.GRes"_s);
    const QString target = file(u"copy.GRes"_s);

    // Stopped part way: no file, no leftovers.
    const CopyReport stopped = desk::CopyDatabase(
        fileEnd(source), fileEnd(target), {}, [](qint64 done, qint64, const QString&) { return done == 0; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList { u"MyData.GRes"_s });

    // An existing file is refused, then kept aside when the caller says so.
    QFile existing(target);
    // Plain bytes that are no database: the refusal must not depend on the file being readable as
    // one.
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("someone else's bytes");
    existing.close();
    const CopyReport refused = desk::CopyDatabase(fileEnd(source), fileEnd(target));
    EXPECT_FALSE(refused.ok);
    // The last argument allows the replacement. The old file is then found under the name in
    // keptAside, and its bytes prove that the refused copy before did not touch it either.
    const CopyReport replaced = desk::CopyDatabase(fileEnd(source), fileEnd(target), {}, {}, true);
    ASSERT_TRUE(replaced.ok) << replaced.text().toStdString();
    QFile aside(replaced.keptAside);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("someone else's bytes"));
    EXPECT_EQ(dumpOf(fileEnd(target)), dumpOf(fileEnd(source)));

    // The same database on both sides is no copy.
    EXPECT_FALSE(desk::CopyDatabase(fileEnd(source), fileEnd(source)).ok);
}

TEST_F(DatabaseCopy, EmptyServerIsNoSourceAndStaysEmpty)
{
    if (!haveServer())
        GTEST_SKIP() << desk::test::PgTestServer::kSkipReason;
    // No module has opened this database and no UpgradeSchema has run, so it has no tables at all.
    const DatabaseOptions empty = scratch();
    const CopyReport report = desk::CopyDatabase(serverEnd(empty), fileEnd(file(u"back.GRes"_s)));
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.error.contains(u"空的"_s)) << report.error.toStdString();
    desk::pg::Link link;
    desk::pg::Result r;
    QString error;
    ASSERT_TRUE(link.connect(desk::test::PgTestServer::address(empty), &error)) << error.toStdString();
    // Counted over a bare link and not through TDataModule1, so the check does not depend on what
    // opening a module does. A source that is only read must not gain tables.
    ASSERT_TRUE(link.exec(u"select count(*) from information_schema.tables where table_schema = current_schema()"_s, {},
        false, &r, &error));
    EXPECT_EQ(r.rows.value(0).value(0).toLongLong(), 0);
    EXPECT_FALSE(QFileInfo::exists(file(u"back.GRes"_s)));
}

} // namespace
