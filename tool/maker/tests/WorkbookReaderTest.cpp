/*
 * Checks workbook reading at several depths. WorkbookAddressReader is run on whole fixture files,
 * while parseSheetXml and parseSharedStrings get hand-written XML whose grid goes on to
 * extractAddressRows. For .xls files, readXlsFile is pointed at a shell script to imitate a
 * failing reading process, and the frames that process answers with are encoded and decoded again.
 * A failed import may still carry the rows read before the fault, so several tests compare rows as
 * well as the result flag.
 */
#include "WorkbookReader.h"
#include "XlsFrames.h"
#include "XlsReader.h"
#include "XlsxReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brindle;
using namespace Qt::StringLiterals;

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(BRINDLE_FIXTURES "/") + QString::fromUtf8(name);
}

using Rows = QList<AddressRow>;

// What the good fixtures must give, with texts exactly as in the cells. The reader does not judge
// them: "1.2.3" and "abc" pass, and "0102" and "01020" stay different although they encode alike.
const Rows kGoodRows { { u"0305"_s, u"192.168.3.5"_s }, { u"0A1b"_s, u"10.0.0.1"_s }, { u"0102"_s, u"1.2.3"_s },
    { u"01020"_s, u"abc"_s } };

// rows is compared in failing cases too, where it holds the rows before the fault.
struct WorkbookCase {
    const char* name;
    const char* file;
    bool ok;
    Rows rows;
};

void PrintTo(const WorkbookCase& c, std::ostream* os)
{
    *os << c.name;
}

class WorkbookTest : public ::testing::TestWithParam<WorkbookCase> { };

TEST_P(WorkbookTest, ReadsTheFirstWorksheet)
{
    const auto& c = GetParam();
    WorkbookAddressReader reader;
    const SheetImport got = reader.read(fixture(c.file));
    // An expectation rather than an assertion, so that the rows are compared even when the result
    // flag is wrong.
    EXPECT_EQ(got.ok, c.ok) << got.detail.toStdString();
    EXPECT_EQ(got.rows, c.rows);
    if (!got.ok) {
        // The user is shown this text, so a failure without a reason is a fault in itself.
        EXPECT_FALSE(got.detail.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WorkbookTest,
    ::testing::Values(WorkbookCase { "GoodXls", "good.xls", true, kGoodRows },
        WorkbookCase { "GoodXlsxInlineStrings", "good.xlsx", true, kGoodRows },
        WorkbookCase { "SharedStringsFirstSheetInWorkbookOrder", "shared.xlsx", true,
            { { u"0305"_s, u" 192.168.3.5"_s }, { u"12"_s, u"A&B"_s } } },
        WorkbookCase { "ColumnsFoundByTitle", "reordered.xls", true,
            { { u"0001"_s, u"1.2.3.4"_s }, { u"0002"_s, u"5.6.7.8"_s } } },
        WorkbookCase { "NumbersXls", "numbers.xls", true,
            { { u"305"_s, u"1.1.1.1"_s }, { u"0305"_s, u"2.2.2.2"_s }, { u"12.5"_s, u"3.3.3.3"_s },
                { u"7"_s, u"16909060"_s } } },
        WorkbookCase { "NumbersXlsx", "numbers.xlsx", true,
            { { u"305"_s, u"1.1.1.1"_s }, { u"0305"_s, u"2.2.2.2"_s }, { u"12.5"_s, u"3.3.3.3"_s },
                { u"TRUE"_s, u"16909060"_s } } },
        WorkbookCase { "LaterSheetsIgnoredXls", "sheets.xls", true, { { u"0001"_s, u"1.1.1.1"_s } } },
        WorkbookCase { "LaterSheetsIgnoredXlsx", "sheets.xlsx", true, { { u"0001"_s, u"1.1.1.1"_s } } },
        WorkbookCase { "FirstSheetLacksColumnsXls", "first_lacks.xls", false, {} },
        WorkbookCase { "FirstSheetLacksColumnsXlsx", "first_lacks.xlsx", false, {} },
        WorkbookCase { "MissingColumnXls", "missing_column.xls", false, {} },
        WorkbookCase { "MissingColumnXlsx", "missing_column.xlsx", false, {} },
        WorkbookCase { "EmptySheetXls", "empty.xls", false, {} },
        WorkbookCase { "EmptySheetXlsx", "empty.xlsx", false, {} },
        WorkbookCase { "EmptyCellKeepsEarlierRowsXls", "empty_cell.xls", false,
            { { u"0001"_s, u"1.1.1.1"_s }, { u"0002"_s, u"2.2.2.2"_s } } },
        WorkbookCase { "EmptyCellKeepsEarlierRowsXlsx", "empty_cell.xlsx", false, { { u"0001"_s, u"1.1.1.1"_s } } },
        WorkbookCase { "NoSheetListed", "no_sheet.xlsx", false, {} },
        WorkbookCase { "SheetOutsideThePackage", "outside.xlsx", false, {} },
        WorkbookCase { "SharedStringPastTheEnd", "bad_index.xlsx", false, {} },
        WorkbookCase { "TruncatedXls", "truncated.xls", false, {} },
        WorkbookCase { "TruncatedXlsx", "truncated.xlsx", false, {} },
        WorkbookCase { "CorruptXls", "corrupt.xls", false, {} },
        WorkbookCase { "CorruptXlsx", "corrupt.xlsx", false, {} },
        WorkbookCase { "NotAWorkbook", "noise.bin", false, {} },
        WorkbookCase { "MissingFile", "no-such-file.xls", false, {} }, WorkbookCase { "NoPath", "", false, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorkbookReader, KnowsTheFormatByContentNotByName)
{
    QTemporaryDir dir;
    const QString renamed = dir.filePath(u"table.xls"_s);
    // The content is a zip package under an .xls name. A reader chosen by extension would send it
    // to the wrong parser and fail.
    ASSERT_TRUE(QFile::copy(fixture("good.xlsx"), renamed));
    WorkbookAddressReader reader;
    const SheetImport got = reader.read(renamed);
    EXPECT_TRUE(got.ok) << got.detail.toStdString();
    EXPECT_EQ(got.rows, kGoodRows);
}

// Worksheet parts as office suites and hand-made tools write them, and the
// damaged ones the reader must refuse.
struct SheetCase {
    const char* name;
    const char* cells; // the contents of <sheetData>
    bool ok;
    Rows rows; // when ok
};

void PrintTo(const SheetCase& c, std::ostream* os)
{
    *os << c.name;
}

class SheetXmlTest : public ::testing::TestWithParam<SheetCase> { };

TEST_P(SheetXmlTest, Parses)
{
    const auto& c = GetParam();
    const QByteArray xml = QByteArray("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                      "<sheetData>")
        + c.cells + "</sheetData></worksheet>";
    // Shared-string indexes 0 and 1 are the titles and 2 is a host number, so 3 is the first index
    // out of range.
    const QStringList strings { u"主机号"_s, u"IP地址"_s, u"0305"_s };
    SheetGrid grid;
    const XmlResult parsed = parseSheetXml(xml, strings, grid);
    // Stops here on a mismatch, because the grid means nothing when the parse did not go as
    // expected.
    ASSERT_EQ(parsed.ok, c.ok) << parsed.error.toStdString();
    // After a refused part the grid may be partly filled, so it is not looked at.
    if (!c.ok)
        return;
    const SheetImport got = extractAddressRows(grid);
    EXPECT_TRUE(got.ok) << got.detail.toStdString();
    EXPECT_EQ(got.rows, c.rows);
}

// The title row as a string literal, which the compiler joins to the literal next to it. Its two
// cells point to shared strings 0 and 1, so the table they belong to must start with the titles.
#define HEADER "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"

// Without references, cells count on from the one before: first A, then B. A formula cell gives
// its stored value, and _x000D_ in it stands for a carriage return. The limits are tested one step
// outside: XFE is 24*676 + 6*26 + 5 = 16385, one past the last column XFD, and row 1048577 is one
// past 1048576. Runs of a rich string are joined, so "03" and "05" give "0305".
INSTANTIATE_TEST_SUITE_P(Cells, SheetXmlTest,
    ::testing::Values(SheetCase { "RowsAndCellsWithoutReferences",
                          "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row>"
                          "<row><c t=\"s\"><v>2</v></c><c t=\"str\"><v>1.2.3.4</v></c></row>",
                          true, { { u"0305"_s, u"1.2.3.4"_s } } },
        SheetCase { "FormulaCachedValues",
            HEADER "<row r=\"2\"><c r=\"A2\"><f>A1</f><v>7</v></c>"
                   "<c r=\"B2\" t=\"str\"><f>X</f><v>a_x000D_b</v></c></row>",
            true, { { u"7"_s, u"a\rb"_s } } },
        SheetCase { "RichInlineString",
            HEADER "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><r><t>03</t></r><r><t>05</t></r></is></c>"
                   "<c r=\"B2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">1.2.3.4 </t></is></c></row>",
            true, { { u"0305"_s, u"1.2.3.4 "_s } } },
        SheetCase { "LowerCaseReference", HEADER "<row r=\"2\"><c r=\"a2\"><v>1</v></c><c r=\"b2\"><v>2</v></c></row>",
            true, { { u"1"_s, u"2"_s } } },
        SheetCase { "SharedIndexOutOfRange", HEADER "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>3</v></c></row>", false, {} },
        SheetCase { "NegativeSharedIndex", HEADER "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>-1</v></c></row>", false, {} },
        SheetCase { "ColumnBeyondTheSheet", "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", false, {} },
        SheetCase { "RowZero", "<row r=\"0\"><c r=\"A1\"><v>1</v></c></row>", false, {} },
        SheetCase { "RowBeyondTheSheet", "<row r=\"1048577\"><c><v>1</v></c></row>", false, {} },
        SheetCase { "BadReference", "<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>", false, {} },
        SheetCase { "MalformedXml", HEADER "<row r=\"2\"><c r=\"A2\"><v>1</c></row>", false, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SheetXml, ErrorAndEmptyCellsEndTheImportAtTheirRow)
{
    const QByteArray xml
        = "<worksheet><sheetData>" HEADER "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>5</v></c></row>"
          "<row r=\"3\"><c r=\"A3\" t=\"e\"><v>#N/A</v></c><c r=\"B3\"><v>6</v></c></row>"
          "<row r=\"4\"><c r=\"A4\"><v>1</v></c><c r=\"B4\"><v>6</v></c></row>"
          "</sheetData></worksheet>";
    SheetGrid grid;
    // An error cell such as #N/A is valid content, so the parse succeeds and the fault is found
    // only when rows are extracted.
    ASSERT_TRUE(parseSheetXml(xml, { u"主机号"_s, u"IP地址"_s, u"0305"_s }, grid).ok);
    const SheetImport got = extractAddressRows(grid);
    EXPECT_FALSE(got.ok);
    // Row 4 is complete but lies after the faulty row 3, so it must not appear; skipping the bad
    // row would hide a gap in the table.
    EXPECT_EQ(got.rows, (Rows { { u"0305"_s, u"5"_s } }));
}

TEST(SharedStrings, JoinsRunsAndSkipsPhoneticReadings)
{
    // The empty entry must still take a place, or the indexes after it would shift. _x005F_ is an
    // escaped underscore, so the last entry becomes "_x0041_"; decoding that a second time would
    // wrongly give "A".
    const QByteArray xml = "<sst><si><t>a&amp;b</t></si>"
                           "<si><r><t>IP</t></r><r><rPr><b/></rPr><t>地址</t></r><rPh><t>x</t></rPh></si>"
                           "<si><t/></si><si><t>_x005F_x0041_</t></si></sst>";
    QStringList strings;
    ASSERT_TRUE(parseSharedStrings(xml, strings).ok);
    EXPECT_EQ(strings, (QStringList { u"a&b"_s, u"IP地址"_s, QString(), u"_x0041_"_s }));
    // The t element is closed by the wrong tag, which must fail the whole table.
    EXPECT_FALSE(parseSharedStrings("<sst><si><t>x</si></sst>", strings).ok);
}

} // namespace

namespace {

// The .xls reading process, replaced by a shell that misbehaves: whatever it
// does, the import fails with the reason and the tool goes on.
struct ReaderCase {
    const char* name;
    const char* script; // run by /bin/sh -c, with the workbook path as $1
    ImportFailure reason;
};

void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class XlsReaderProcess : public ::testing::TestWithParam<ReaderCase> { };

TEST_P(XlsReaderProcess, FailsTheImportWithTheReason)
{
    const ReaderCase& c = GetParam();
    XlsReadOptions options;
    options.program = u"/bin/sh"_s;
    // With sh -c, the argument after the script becomes $0. "reader" fills that place, so the
    // workbook path that follows is $1.
    options.arguments = { u"-c"_s, QString::fromUtf8(c.script), u"reader"_s };
    // Short enough to keep the test quick and far below the five seconds of the hanging script.
    options.timeoutMs = 300;
    const SheetImport got = readXlsFile(fixture("good.xls"), options);
    EXPECT_FALSE(got.ok);
    // The workbook itself is good, so rows here would mean that it was read by some way other than
    // the configured program.
    EXPECT_TRUE(got.rows.isEmpty());
    EXPECT_EQ(got.reason, c.reason) << got.detail.toStdString();
    EXPECT_FALSE(got.detail.isEmpty());
}

// A signal and a non-zero exit code both count as a crash, while a normal exit with an undecodable
// answer is Unreadable. In "Hangs", exec makes sleep take the shell's place, so ending the process
// leaves no child behind. The doubled backslashes pass the octal escapes on to the shell's printf;
// a real zero byte would end the C string early.
INSTANTIATE_TEST_SUITE_P(Faults, XlsReaderProcess,
    ::testing::Values(ReaderCase { "Crashes", "kill -SEGV $$", ImportFailure::ReaderCrashed },
        ReaderCase { "Hangs", "exec sleep 5", ImportFailure::ReaderTimedOut },
        ReaderCase { "EndsWithAnError", "exit 3", ImportFailure::ReaderCrashed },
        ReaderCase { "AnswersGarbage", "echo garbage", ImportFailure::Unreadable },
        ReaderCase { "StopsHalfway", "printf 'BXLS\\001N\\005\\000'", ImportFailure::Unreadable }),
    [](const auto& info) { return std::string(info.param.name); });

// The reader's answer for a grid gives back the same cells.
TEST(XlsFrames, CarryTheCellsAndTheSheetName)
{
    SheetGrid grid;
    grid.name = u"地址"_s;
    grid.set(0, 0, SheetCell::ofText(u"主机号"_s));
    // Columns 1 and 2 stay empty, so the frames must carry positions and not just the cells in
    // sequence.
    grid.set(0, 3, SheetCell::ofText(u"IP地址"_s));
    grid.set(1, 0, SheetCell::ofNumber(305));
    grid.set(1, 3, SheetCell::ofText(u"192.168.3.5"_s));
    grid.set(2, 0, SheetCell::ofBoolean(true));
    grid.set(2, 3, SheetCell::error());
    // No process is involved: the encoder's bytes go straight into the decoder.
    const XlsFramesResult back = decodeXlsFrames(encodeXlsFrames(grid));
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    EXPECT_EQ(back.grid.name, grid.name);
    // Counts the six cells that were set; the empty positions between them are not cells.
    EXPECT_EQ(back.grid.cellCount(), 6);
    EXPECT_EQ(back.grid.cell(1, 0)->number, 305);
    EXPECT_EQ(back.grid.cell(2, 0)->kind, SheetCell::Kind::Boolean);
    EXPECT_EQ(back.grid.cell(2, 3)->kind, SheetCell::Kind::Error);
    const SheetImport imported = importXlsFrames(encodeXlsFrames(grid));
    EXPECT_EQ(imported.reason, ImportFailure::EmptyCell);
    // Rows are reported from 1 as a user sees them, so grid row 2 becomes 3. Its error cell is
    // treated like an empty one, and the row before it is kept.
    EXPECT_EQ(imported.row, 3);
    EXPECT_EQ(imported.sheet, u"地址"_s);
    // The number 305 arrives as the text "305", without a leading zero.
    EXPECT_EQ(imported.rows, (Rows { { u"305"_s, u"192.168.3.5"_s } }));

    // The reading process can also answer with a reason instead of a grid; that text must reach
    // the import's detail unchanged.
    const SheetImport failed = importXlsFrames(encodeXlsFailure(u"the workbook is protected by a password"_s));
    EXPECT_EQ(failed.reason, ImportFailure::Unreadable);
    EXPECT_EQ(failed.detail, u"the workbook is protected by a password"_s);
}

} // namespace
