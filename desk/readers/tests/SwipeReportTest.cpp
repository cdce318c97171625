/*
 * Checks the swipe export to CSV and to workbooks, and the counts behind the charts. A fixture
 * stores four known swipes; the tests build a search, export or count its rows, and compare files,
 * result flags and totals. CSV files are read back as bytes and as GBK text, workbooks through a
 * Python script, so the export code is not used to verify itself. The last tests work on plain
 * lists without a database.
 */
#include "ReadersFixture.h"

#include "readers/SwipeExport.h"
#include "readers/SwipeStats.h"
#include "shell/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace desk::testing_readers {
namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// A file that is missing or cannot be opened gives an empty array, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Leaves the other conditions unticked, so the time span alone selects the rows.
SwipeSearchQuery spanQuery(QDate from, QDate to)
{
    SwipeSearchInput in;
    in.occurTicked = true;
    in.occurFrom = from;
    in.occurTo = to;
    return BuildSwipeSearch(in);
}

// Reads a workbook the way a spreadsheet program would, through openpyxl:
// per sheet the frozen cell, the column widths and every cell with its type.
QJsonObject readWorkbook(const QString& path)
{
    // Prints one JSON object keyed by sheet title. Each cell carries a tag for its type, so a test
    // can tell the number 4 from the text "0000000004". Dates are formatted to the second, since
    // JSON has no date type.
    static const char* const kScript = R"(
import json, sys, datetime, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = {}
for ws in book.worksheets:
    rows = []
    for row in ws.iter_rows():
        cells = []
        for c in row:
            v = c.value
            if isinstance(v, datetime.datetime):
                cells.append({'t': 'date', 'v': v.strftime('%Y/%m/%d %H:%M:%S')})
            elif isinstance(v, (int, float)):
                cells.append({'t': 'number', 'v': v})
            elif v is None:
                cells.append({'t': 'empty'})
            else:
                cells.append({'t': 'text', 'v': v})
        rows.append(cells)
    widths = {k: d.width for k, d in ws.column_dimensions.items()}
    out[ws.title] = {'rows': rows, 'frozen': ws.freeze_panes, 'widthA': widths.get('A', 0),
                     'widthD': widths.get('D', 0), 'boldHeader': bool(ws['A1'].font.b)}
print(json.dumps(out))
)";
    QProcess python;
    // Needs python3 at this path with openpyxl installed; without them the workbook tests fail.
    python.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QString::fromUtf8(kScript), path });
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        // ADD_FAILURE instead of an ASSERT, because fatal assertions cannot be used in a function
        // that returns a value. The caller gets an empty object and its own checks fail as well.
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Stores four swipes that differ in result and time, with both edges of a day among them: 23:59:59
// on March 2 and 00:00:00 on March 3. Card 4 belongs to building 2 but is read at host 1-1, so
// mixing up holder and host would show.
class SwipeReportTest : public ReadersDb {
protected:
    void SetUp() override
    {
        // The base SetUp opens the database, so it has to run before the first insert.
        ReadersDb::SetUp();
        addSwipe(QStringLiteral("0000000001"), at(2024, 3, 1, 8, 0, 0), 1, 1, 101, 1, 1, QStringLiteral("注册卡"));
        addSwipe(QStringLiteral("0000000002"), at(2024, 3, 1, 9, 30, 5), 1, 2, 102, 1, 2, QStringLiteral("无效卡"));
        addSwipe(QStringLiteral("0000000003"), at(2024, 3, 2, 23, 59, 59), 2, 1, 101, 2, 1, QStringLiteral("过期卡"));
        addSwipe(QStringLiteral("0000000004"), at(2024, 3, 3, 0, 0, 0), 2, 1, 102, 1, 1, QStringLiteral("有效卡"));
        // A holder name with a comma and a line break, and one in Chinese.
        ASSERT_TRUE(m_db.Exec(QStringLiteral("update HistReadCard set XinMing = :n where CardID = '0000000002'"),
            { { QStringLiteral("n"), QStringLiteral("王,小\r\n明") } }));
        ASSERT_TRUE(m_db.Exec(QStringLiteral("update HistReadCard set XinMing = :n where CardID = '0000000001'"),
            { { QStringLiteral("n"), QStringLiteral("李四") } }));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Adds swipes one second apart, with card numbers from 100 upwards, spread over units 1 to 3
    // of building 3. A single transaction spares a commit for each row.
    void addMany(int count, const QDateTime& start)
    {
        ASSERT_TRUE(m_db.beginTransaction());
        for (int i = 0; i < count; ++i)
            addSwipe(QStringLiteral("%1").arg(100 + i, 10, 10, QLatin1Char('0')), start.addSecs(i), 3, 1, 101, 3,
                1 + i % 3, QStringLiteral("注册卡"));
        ASSERT_TRUE(m_db.commit());
    }
};

TEST_F(SwipeReportTest, CsvCarriesEveryFoundRowInGbkWithTheGridsCaptions)
{
    const QString file = path(QStringLiteral("swipes.csv"));
    // The span ends on March 2, yet the swipe at midnight of March 3 is still found, because the
    // upper bound is that midnight and is included. Hence four rows and not three.
    const SwipeExportResult r
        = ExportSwipes(m_db, spanQuery(QDate(2024, 3, 1), QDate(2024, 3, 2)), SwipeExportFormat::Csv, file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows, 4);

    const QByteArray bytes = readFile(file);
    const QString text = fromGbk(bytes);
    // Decoding and encoding again must give back the same bytes, which would fail for a file in
    // another encoding such as UTF-8.
    EXPECT_EQ(toGbk(text), bytes) << "the file is GBK";
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The file ends with a line break, so the split leaves an empty last element.
    lines.removeLast();
    // The name 王,小 with a line break before 明 comes out as 王，小 明: the comma turns full-width and
    // the break becomes a space, so the row stays on one line with nine columns and needs no
    // quotes.
    const QStringList expected = {
        QStringLiteral("读卡单元/栋号,读卡单元/单元号,操作记录/操作结果,操作记录/时间,用户信息/栋号,用户信息/单元号,"
                       "用户信息/房号,用户信息/姓名,用户信息/卡号"),
        // Newest first; the span runs up to the midnight after its end day.
        QStringLiteral("1,1,有效卡,2024/03/03 00:00:00,2,1,102,Null,0000000004"),
        QStringLiteral("2,1,过期卡,2024/03/02 23:59:59,2,1,101,Null,0000000003"),
        QStringLiteral("1,2,无效卡,2024/03/01 09:30:05,1,2,102,王，小 明,0000000002"),
        QStringLiteral("1,1,注册卡,2024/03/01 08:00:00,1,1,101,李四,0000000001"),
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(SwipeReportTest, CsvCountsCharactersGbkCannotCarry)
{
    // An emoji outside GBK, beside a plain "?" that is the stored text's own.
    ASSERT_TRUE(m_db.Exec(QStringLiteral("update HistReadCard set XinMing = :n where CardID = '0000000003'"),
        { { QStringLiteral("n"), QStringLiteral("张?三") + QString::fromUcs4(U"\U0001F600") } }));
    const QString csv = path(QStringLiteral("emoji.csv"));
    const SwipeExportResult r = ExportSwipes(m_db, BuildSwipeSearch({}), SwipeExportFormat::Csv, csv);
    ASSERT_TRUE(r.ok);
    // The emoji counts once, although it takes two UTF-16 units in a QString, and the stored "?"
    // does not count as a replacement.
    EXPECT_EQ(r.unencodable, 1);
    // A span of March 1 alone reaches up to midnight of March 2. It leaves out the changed row,
    // which is from late on March 2.
    const SwipeExportResult plain = ExportSwipes(m_db, spanQuery(QDate(2024, 3, 1), QDate(2024, 3, 1)),
        SwipeExportFormat::Csv, path(QStringLiteral("plain.csv")));
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.unencodable, 0);
}

TEST_F(SwipeReportTest, ExportTakesAllRowsNotOnlyAScreenful)
{
    addMany(5000, at(2024, 5, 1));
    const QString file = path(QStringLiteral("all.csv"));
    qint64 lastDone = 0, lastTotal = 0;
    int calls = 0;
    const SwipeExportResult r
        = ExportSwipes(m_db, BuildSwipeSearch({}), SwipeExportFormat::Csv, file, [&](qint64 done, qint64 total) {
              // Progress may repeat a value but must not go back.
              EXPECT_GE(done, lastDone);
              lastDone = done;
              lastTotal = total;
              ++calls;
              // Returning true lets the export go on; false stops it, as the test of stopped
              // exports shows.
              return true;
          });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The four swipes of the fixture plus 5000 more. The file has one line more than that for the
    // header.
    EXPECT_EQ(r.rows, 5004);
    EXPECT_EQ(lastDone, 5004);
    EXPECT_EQ(lastTotal, 5004);
    EXPECT_GE(calls, 2) << "progress moves during the export, not only at its end";
    EXPECT_EQ(readFile(file).count("\r\n"), 5005);
}

// Covers both formats with the two reasons for not writing a file: nothing found, or stopped by
// the caller.
struct NoFileCase {
    const char* name;
    SwipeExportFormat format;
    bool stop; // false: a period without swipes
};

class SwipeExportNoFileTest : public SwipeReportTest, public ::testing::WithParamInterface<NoFileCase> { };

// An empty period or a stopped export leaves no file and no half of one; a
// file already there keeps its bytes.
TEST_P(SwipeExportNoFileTest, LeavesTheTargetAsItWas)
{
    const NoFileCase& c = GetParam();
    addMany(5000, at(2024, 5, 1));
    const QString file = path(QStringLiteral("target"));
    {
        // The inner block closes the file, and so flushes it, before the export starts.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old report");
    }
    const SwipeSearchQuery query = c.stop ? BuildSwipeSearch({}) : spanQuery(QDate(2025, 1, 1), QDate(2025, 1, 31));
    // The callback refuses to go on in all four cases. An empty period must still be reported as
    // empty and not as stopped.
    const SwipeExportResult r = ExportSwipes(m_db, query, c.format, file, [](qint64, qint64) { return false; });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.empty, !c.stop);
    EXPECT_EQ(r.stopped, c.stop);
    EXPECT_EQ(readFile(file), QByteArray("old report"));
    // The pattern matches names with something before or after "target", hidden files included, so
    // that a temporary file beside the target would be found too.
    const QStringList left = QDir(m_dir.path()).entryList({ QStringLiteral("*target*") }, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList { QStringLiteral("target") }) << "no part-written file stays behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, SwipeExportNoFileTest,
    ::testing::Values(NoFileCase { "EmptyCsv", SwipeExportFormat::Csv, false },
        NoFileCase { "EmptyXlsx", SwipeExportFormat::Xlsx, false },
        NoFileCase { "StoppedCsv", SwipeExportFormat::Csv, true },
        NoFileCase { "StoppedXlsx", SwipeExportFormat::Xlsx, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwipeReportTest, AFolderThatCannotBeWrittenFailsWithAReason)
{
    for (const SwipeExportFormat format : { SwipeExportFormat::Csv, SwipeExportFormat::Xlsx }) {
        // The folder "gone" does not exist. The export has to fail with a message and must not
        // create the folder.
        const QString file = path(QStringLiteral("gone/swipes"));
        const SwipeExportResult r = ExportSwipes(m_db, BuildSwipeSearch({}), format, file);
        EXPECT_FALSE(r.ok);
        // A write error must not look like a period without swipes, since callers can tell the two
        // apart by this flag.
        EXPECT_FALSE(r.empty);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("gone"))));
    }
}

TEST_F(SwipeReportTest, UnusableConditionsMakeNoFile)
{
    SwipeSearchInput in;
    // The building is compared as a number, so the character 一 cannot be used. The query comes
    // back not ok, and the export passes its error text on without creating a file.
    in.trgDongHao = { true, QStringLiteral("一") };
    const QString file = path(QStringLiteral("bad.csv"));
    const SwipeExportResult r = ExportSwipes(m_db, BuildSwipeSearch(in), SwipeExportFormat::Csv, file);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, kSearchInputError);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(SwipeReportTest, WorkbookOpensWithHeaderDateCellsAndTextCardNumbers)
{
    const QString file = path(QStringLiteral("swipes.xlsx"));
    const SwipeExportResult r = ExportSwipes(m_db, BuildSwipeSearch({}), SwipeExportFormat::Xlsx, file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.sheets, 1);
    const QJsonObject book = readWorkbook(file);
    ASSERT_EQ(book.keys(), QStringList { QStringLiteral("刷卡记录") });
    const QJsonObject sheet = book.value(QStringLiteral("刷卡记录")).toObject();
    // Freezing at A2 keeps row 1, the header, in view while the list scrolls.
    EXPECT_EQ(sheet.value(QStringLiteral("frozen")).toString(), QStringLiteral("A2"));
    EXPECT_TRUE(sheet.value(QStringLiteral("boldHeader")).toBool());
    EXPECT_GT(sheet.value(QStringLiteral("widthD")).toDouble(), sheet.value(QStringLiteral("widthA")).toDouble())
        << "the time column is wider than a number column";
    const QJsonArray rows = sheet.value(QStringLiteral("rows")).toArray();
    // One header row and the four swipes.
    ASSERT_EQ(rows.size(), 5);
    QStringList header;
    for (const QJsonValue& cell : rows.at(0).toArray())
        header << cell.toObject().value(QStringLiteral("v")).toString();
    EXPECT_EQ(header, SwipeExportHeaders());

    // Counts rows and columns from 0, and row 0 is the header. Column 3 is the time, 7 the
    // holder's name and 8 the card number.
    const auto cell = [&](int row, int col) { return rows.at(row).toArray().at(col).toObject(); };
    // Row 1 is the newest swipe: 有效卡 at 2024/03/03 00:00:00.
    EXPECT_EQ(cell(1, 3).value(QStringLiteral("t")).toString(), QStringLiteral("date"));
    EXPECT_EQ(cell(1, 3).value(QStringLiteral("v")).toString(), QStringLiteral("2024/03/03 00:00:00"));
    EXPECT_EQ(cell(1, 0).value(QStringLiteral("t")).toString(), QStringLiteral("number"));
    EXPECT_EQ(cell(1, 0).value(QStringLiteral("v")).toInt(), 1);
    // Card numbers have to be text: as a number, 0000000004 would lose its leading zeros.
    EXPECT_EQ(cell(1, 8).value(QStringLiteral("t")).toString(), QStringLiteral("text"));
    EXPECT_EQ(cell(1, 8).value(QStringLiteral("v")).toString(), QStringLiteral("0000000004"));
    // The workbook keeps the comma and the line break (as a cell's LF).
    EXPECT_EQ(cell(3, 7).value(QStringLiteral("v")).toString(), QStringLiteral("王,小\n明"));
    EXPECT_EQ(cell(4, 7).value(QStringLiteral("v")).toString(), QStringLiteral("李四"));
}

TEST_F(SwipeReportTest, RowsBeyondASheetContinueOnTheNextWithTheirOwnHeader)
{
    const QString file = path(QStringLiteral("sheets.xlsx"));
    // The last argument limits a sheet to three swipes, not counting the header. Four swipes make
    // a sheet of 3 + 1 rows and one of 1 + 1.
    const SwipeExportResult r = ExportSwipes(m_db, BuildSwipeSearch({}), SwipeExportFormat::Xlsx, file, {}, 3);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.sheets, 2);
    const QJsonObject book = readWorkbook(file);
    const QJsonArray first = book.value(QStringLiteral("刷卡记录")).toObject().value(QStringLiteral("rows")).toArray();
    const QJsonArray second
        = book.value(QStringLiteral("刷卡记录2")).toObject().value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(first.size(), 4);
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(
        second.at(0).toArray().at(0).toObject().value(QStringLiteral("v")).toString(), SwipeExportHeaders().front());
    // The oldest swipe ends the second sheet.
    EXPECT_EQ(
        second.at(1).toArray().at(8).toObject().value(QStringLiteral("v")).toString(), QStringLiteral("0000000001"));
}

TEST_F(SwipeReportTest, WorkbookReplacesAnOlderFileWhole)
{
    const QString file = path(QStringLiteral("swipes.xlsx"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old content is no valid workbook, so reading the file back succeeds only if it was
        // replaced and not added to.
        old.write("not a workbook");
    }
    ASSERT_TRUE(ExportSwipes(m_db, BuildSwipeSearch({}), SwipeExportFormat::Xlsx, file).ok);
    EXPECT_EQ(
        readWorkbook(file).value(QStringLiteral("刷卡记录")).toObject().value(QStringLiteral("rows")).toArray().size(),
        5);
}

// Lists the counts in enum order. Places that are not given stay 0, so counts({ 5 }) is five valid
// cards; more than kSwipeResultCount values do not fit.
SwipeCounts counts(std::initializer_list<qint64> values)
{
    SwipeCounts out {};
    int i = 0;
    for (qint64 v : values)
        out[i++] = v;
    return out;
}

TEST_F(SwipeReportTest, CountsPerDayAndHostFollowTheSearch)
{
    // A result text outside the known four, so this swipe must be counted under Other, on March 1
    // and at host 1-1.
    addSwipe(QStringLiteral("0000000009"), at(2024, 3, 1, 12), 1, 1, 101, 1, 1, QStringLiteral("开门"));
    const SwipeStats all = CountSwipes(m_db, BuildSwipeSearch({}));
    ASSERT_TRUE(all.ok) << all.error.toStdString();
    ASSERT_EQ(all.days.size(), 3);
    EXPECT_EQ(all.days.at(0).day, QDate(2024, 3, 1));
    // March 1 has one registered card, one refused card and the 开门 swipe, which give places 1, 2
    // and 4.
    EXPECT_EQ(all.days.at(0).counts, counts({ 0, 1, 1, 0, 1 }));
    EXPECT_EQ(all.days.at(1).counts, counts({ 0, 0, 0, 1, 0 }));
    EXPECT_EQ(all.days.at(2).day, QDate(2024, 3, 3));
    EXPECT_EQ(all.days.at(2).counts, counts({ 1, 0, 0, 0, 0 }));
    ASSERT_EQ(all.hosts.size(), 3);
    EXPECT_EQ(all.hosts.at(0).label(), QStringLiteral("1栋1单元"));
    // Host 1-1 read card 4 (valid), card 1 (registered) and card 9 (other), on two different days.
    // Card 4's holder lives in building 2, so the grouping goes by the reading host.
    EXPECT_EQ(all.hosts.at(0).counts, counts({ 1, 1, 0, 0, 1 }));
    EXPECT_EQ(all.hosts.at(1).label(), QStringLiteral("1栋2单元"));
    EXPECT_EQ(all.hosts.at(1).counts, counts({ 0, 0, 1, 0, 0 }));
    EXPECT_EQ(all.hosts.at(2).label(), QStringLiteral("2栋1单元"));
    EXPECT_EQ(all.total(), 5);
    // One 无效卡 and one 过期卡; both count as turned away.
    EXPECT_EQ(RefusedOf(all.totals), 2);

    SwipeSearchInput host;
    host.trgDongHao = { true, QStringLiteral("1") };
    host.trgDanYuanHao = { true, QStringLiteral("1") };
    const SwipeStats one = CountSwipes(m_db, BuildSwipeSearch(host));
    ASSERT_TRUE(one.ok);
    ASSERT_EQ(one.hosts.size(), 1);
    // The three swipes of host 1-1 and no others: the counts use the conditions of the search and
    // not the whole table.
    EXPECT_EQ(one.total(), 3);

    const SwipeStats none = CountSwipes(m_db, spanQuery(QDate(2025, 1, 1), QDate(2025, 1, 2)));
    // Finding nothing is a success with empty lists, not an error.
    ASSERT_TRUE(none.ok);
    EXPECT_TRUE(none.days.isEmpty());
    EXPECT_TRUE(none.hosts.isEmpty());
    EXPECT_EQ(none.total(), 0);
}

TEST(SwipeStatsFolding, MonthsAndBusiestHosts)
{
    const QList<SwipeDayCounts> days = {
        { QDate(2024, 1, 30), counts({ 1, 0, 2 }) },
        { QDate(2024, 1, 31), counts({ 0, 3 }) },
        { QDate(2024, 3, 1), counts({ 5 }) },
    };
    const QList<SwipeDayCounts> months = FoldByMonth(days);
    // Two January days fold into {1, 3, 2}, from 1 + 0, 0 + 3 and 2 + 0. February has no days and
    // gets no entry.
    ASSERT_EQ(months.size(), 2);
    EXPECT_EQ(months.at(0).day, QDate(2024, 1, 1));
    EXPECT_EQ(months.at(0).counts, counts({ 1, 3, 2 }));
    EXPECT_EQ(months.at(1).day, QDate(2024, 3, 1));

    // Host 1-2 has 7 swipes and the other three have 2 each, the last one as 1 + 1. With a limit
    // of 3 the tie is settled by building, so host 3-1 drops out and its counts become the rest.
    const QList<SwipeHostCounts> hosts = {
        { 1, 1, counts({ 2 }) },
        { 1, 2, counts({ 0, 0, 7 }) },
        { 2, 1, counts({ 2 }) },
        { 3, 1, counts({ 1, 0, 0, 1 }) },
    };
    SwipeCounts rest {};
    const QList<SwipeHostCounts> top = BusiestHosts(hosts, 3, &rest);
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top.at(0).label(), QStringLiteral("1栋2单元"));
    EXPECT_EQ(top.at(1).label(), QStringLiteral("1栋1单元")) << "ties keep building and unit order";
    EXPECT_EQ(top.at(2).label(), QStringLiteral("2栋1单元"));
    EXPECT_EQ(rest, counts({ 1, 0, 0, 1 }));
}

TEST(SwipeResults, TextsAndRefusal)
{
    // Each known result must survive the way to its text and back, which ties the order of the
    // texts to that of the enum.
    for (SwipeResult r : { SwipeResult::Valid, SwipeResult::Registered, SwipeResult::Refused, SwipeResult::Expired })
        EXPECT_EQ(SwipeResultOf(SwipeResultText(r)), r);
    EXPECT_EQ(SwipeResultOf(QStringLiteral("??")), SwipeResult::Other);
    EXPECT_TRUE(IsRefused(SwipeResult::Refused));
    EXPECT_TRUE(IsRefused(SwipeResult::Expired));
    EXPECT_FALSE(IsRefused(SwipeResult::Registered));
}

} // namespace
} // namespace desk::testing_readers
