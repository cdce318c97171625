/*
 * Checks the card file in both directions: export from the register, residents and door rows to
 * GBK lines, and import of such lines back into the register and one unit's authorisations. Most
 * tests fill the tables through card() and door(), run ExportCardCsv or ImportCardCsv on a file in
 * the test desk's folder, and read the result back with read(), register_() or doors(). The last
 * two groups need no database: they call the line parser and the field cleaner directly.
 */
#include "cards/CardCsv.h"

#include "data/SqlDialect.h"
#include "shell/Gbk.h"
#include "testkit/TestDesk.h"

#include <QFile>

#include <gtest/gtest.h>

namespace desk {
namespace {

using testkit::TestDesk;

class CardCsv : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString(); }

    void card(const QString& cardId, int b, int u, int room, const QString& name, const QString& phone,
        const QVariant& expiry, const QString& relation = {}, const QString& note = {})
    {
        ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing, "
                                               "GuanXi, DianHua, BeiZhu, ExpDate) values (:b, :u, :f, :c, :n, :g, :p, "
                                               ":z, :e)"),
            { { QStringLiteral("b"), b }, { QStringLiteral("u"), u }, { QStringLiteral("f"), room },
                { QStringLiteral("c"), cardId }, { QStringLiteral("n"), name }, { QStringLiteral("g"), relation },
                { QStringLiteral("p"), phone }, { QStringLiteral("z"), note }, { QStringLiteral("e"), expiry } }));
    }
    // DownloadFlag is stored as true, so an import that marks the row for download again can be
    // told from one that left it alone.
    void door(const QString& cardId, int b, int u, bool delFlag = false)
    {
        ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into CardidNDoor (CardID, DongHao, DanYuanHao, DelFlag, "
                                               "DownloadFlag) values (:c, :b, :u, :d, true)"),
            { { QStringLiteral("c"), cardId }, { QStringLiteral("b"), b }, { QStringLiteral("u"), u },
                { QStringLiteral("d"), delFlag ? 1 : 0 } }));
    }
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("in.csv"))
    {
        const QString path = m_desk.path(name);
        // The file is closed when `f` goes out of scope, so the bytes are on disk before the
        // caller opens the path. Opening for writing empties an existing file of that name.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QByteArray read(const QString& path)
    {
        // Opened without text mode, so the line ends arrive as they were written and the tests can
        // split on them.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Returns whatever rows the card has, so a test can assert that there is exactly one and catch
    // a duplicate. The trailing underscore is needed because `register` is a C++ keyword.
    SqlRows register_(const QString& cardId)
    {
        return m_desk.db().Query(
            QStringLiteral("select DongHao, DanYuanHao, FangHao, XinMing, GuanXi, DianHua, BeiZhu, "
                           "ExpDate from ZhuHuCard where CardID = :c"),
            { { QStringLiteral("c"), cardId } });
    }
    SqlRows doors(int b, int u)
    {
        // Ordered by card, so a test may address the rows by index.
        return m_desk.db().Query(QStringLiteral("select CardID, DelFlag, DownloadFlag from CardidNDoor where DongHao = "
                                                ":b and DanYuanHao = :u order by CardID"),
            { { QStringLiteral("b"), b }, { QStringLiteral("u"), u } });
    }

    TestDesk m_desk;
};

TEST_F(CardCsv, ExportWritesGbkLinesWithTheRegisterAndResidentFields)
{
    // The comma in the name and the line break in the telephone number are the two things that
    // would break a file without quoting.
    card(QStringLiteral("0000000100"), 3, 2, 101, QStringLiteral("张三,李四"), QStringLiteral("138\r\n0000"),
        QDate(2030, 5, 6));
    ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into ZhuHuXinXi (DongHao, DanYuanHao, FangHao, XinMing, CardID) "
                                           "values (3, 2, 202, :n, '0000000100')"),
        { { QStringLiteral("n"), QStringLiteral("王五") } }));
    // Authorised at three units, withdrawn at a fourth; one card unregistered.
    door(QStringLiteral("0000000100"), 1, 1);
    door(QStringLiteral("0000000100"), 1, 2);
    door(QStringLiteral("0000000100"), 2, 1);
    door(QStringLiteral("0000000100"), 2, 2, true);
    door(QStringLiteral("0000000200"), 1, 1);

    const QString path = m_desk.path(QStringLiteral("out.csv"));
    const CsvExportResult all = ExportCardCsv(m_desk.db(), std::nullopt, path);
    ASSERT_TRUE(all.ok) << all.message.toStdString();
    // Card 100 at three units and card 200 at one make four; the withdrawn row at 2-2 is not
    // exported.
    EXPECT_EQ(all.rows, 4);
    const QString text = fromGbk(read(path));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Header, four card lines and the empty piece after the last line end make six.
    ASSERT_EQ(lines.size(), 6) << text.toStdString();
    EXPECT_EQ(lines[0], kCardCsvHeader);
    // The resident's room and name win; the register gives building, unit,
    // telephone and expiry; the phone's line break becomes a space.
    EXPECT_EQ(lines[1], QStringLiteral("3,2,202,0000000100,王五,138 0000,2030/05/06"));
    // A card with neither a register row nor a resident still gets a line of seven fields: zeros
    // for the numbers, nothing for the texts.
    EXPECT_EQ(lines[2], QStringLiteral("0,0,0,0000000200,,,"));
    EXPECT_EQ(lines[3], lines[1]);
    EXPECT_EQ(lines[4], lines[1]);
    EXPECT_TRUE(lines[5].isEmpty());
    // The telephone number is changed in each of the three lines of card 100. The register's name
    // with its comma is not written while the resident's name wins, so it does not count.
    EXPECT_EQ(all.changedFields, 3);
    EXPECT_TRUE(all.message.contains(QStringLiteral("3 个字段"))) << all.message.toStdString();

    // The register's name with a comma: replaced, never a shifted field.
    ASSERT_TRUE(m_desk.exec(QStringLiteral("delete from ZhuHuXinXi")));
    const CsvExportResult one = ExportCardCsv(m_desk.db(), DoorUnit { 1, 2 }, path);
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(fromGbk(read(path)).split(QStringLiteral("\r\n")).value(1),
        QStringLiteral("3,2,101,0000000100,张三，李四,138 0000,2030/05/06"));
}

// `encode` is a plain function pointer, which lets the case list name the encoders below. They
// share one signature; QString::toUtf8 is a member function and would not fit it.
struct FileShape {
    const char* name;
    QByteArray (*encode)(const QString&);
    const char* lineEnd;
};

QByteArray gbk(const QString& t)
{
    return toGbk(t);
}
QByteArray utf8(const QString& t)
{
    return t.toUtf8();
}
QByteArray utf8Bom(const QString& t)
{
    // The mark is the three bytes EF BB BF in front of the text. The reader has to drop them, or
    // the first line would begin with a stray character.
    return QByteArray("\xEF\xBB\xBF") + t.toUtf8();
}

class CardCsvShapes : public CardCsv, public ::testing::WithParamInterface<FileShape> { };

// Files from spreadsheets: GBK or UTF-8 (with or without the byte order mark),
// any line end, a short line, a blank last line.
TEST_P(CardCsvShapes, ImportReadsEveryShapeAlike)
{
    const FileShape& shape = GetParam();
    const QString end = QString::fromLatin1(shape.lineEnd);
    // Three cards: a full line, one that ends after the card number, and one with text for
    // building and unit and no room. The doubled line end leaves a blank last line, which must not
    // count as a card.
    const QString text = kCardCsvHeader + end + QStringLiteral("5,1,301,100,赵喆,13800000000,2031/1/2") + end
        + QStringLiteral("5,1,302,101") + end + QStringLiteral("x,y,,102,,,") + end + end;
    const CsvImportResult result = ImportCardCsv(m_desk.db(), { 5, 1 }, write(shape.encode(text)));
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.imported, 3);

    const SqlRows first = register_(QStringLiteral("0000000100"));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.value(0, QStringLiteral("XinMing")).toString(), QStringLiteral("赵喆"));
    EXPECT_EQ(dialect::readDate(first.value(0, QStringLiteral("ExpDate"))), QDate(2031, 1, 2));
    // A short line makes a register row that does not expire soon.
    const SqlRows second = register_(QStringLiteral("0000000101"));
    ASSERT_EQ(second.size(), 1);
    // Holds for a new register row. An existing row keeps its own date when the line brings none,
    // as ImportUpdatesOnlyWhatTheLineCarries shows.
    EXPECT_EQ(dialect::readDate(second.value(0, QStringLiteral("ExpDate"))), kImportNoExpiry);
    // No room: authorised only.
    EXPECT_TRUE(register_(QStringLiteral("0000000102")).isEmpty());
    // Three door rows though only two cards were registered: the card without a room is authorised
    // all the same.
    EXPECT_EQ(doors(5, 1).size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Files, CardCsvShapes,
    ::testing::Values(FileShape { "gbkCrLf", gbk, "\r\n" }, FileShape { "gbkLf", gbk, "\n" },
        FileShape { "gbkCr", gbk, "\r" }, FileShape { "utf8", utf8, "\r\n" }, FileShape { "utf8Bom", utf8Bom, "\n" }),
    [](const ::testing::TestParamInfo<FileShape>& info) { return std::string(info.param.name); });

TEST_F(CardCsv, ImportUpdatesOnlyWhatTheLineCarries)
{
    // An expired card with a relation and a remark, already authorised elsewhere
    // and withdrawn at the target unit.
    card(QStringLiteral("0000000100"), 1, 1, 101, QStringLiteral("张三"), QStringLiteral("111"), QDate(2020, 1, 1),
        QStringLiteral("本人"), QStringLiteral("老住户"));
    door(QStringLiteral("0000000100"), 7, 7, true);
    // The line carries a new address and telephone number but leaves name and expiry empty. Its
    // address is 2-3 while the import is for 7-7, so the two cannot be mixed up unnoticed.
    const CsvImportResult result = ImportCardCsv(
        m_desk.db(), { 7, 7 }, write(toGbk(kCardCsvHeader + QStringLiteral("\r\n2,3,404,0000000100,,222,\r\n"))));
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    const SqlRows rows = register_(QStringLiteral("0000000100"));
    ASSERT_EQ(rows.size(), 1);
    // The register takes the building from the line; the authorisation below goes to the unit
    // given to the import.
    EXPECT_EQ(rows.value(0, QStringLiteral("DongHao")).toInt(), 2);
    EXPECT_EQ(rows.value(0, QStringLiteral("FangHao")).toInt(), 404);
    EXPECT_EQ(rows.value(0, QStringLiteral("XinMing")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(rows.value(0, QStringLiteral("DianHua")).toString(), QStringLiteral("222"));
    EXPECT_EQ(rows.value(0, QStringLiteral("GuanXi")).toString(), QStringLiteral("本人"));
    EXPECT_EQ(rows.value(0, QStringLiteral("BeiZhu")).toString(), QStringLiteral("老住户"));
    // The empty expiry does not revive the expired card.
    EXPECT_EQ(dialect::readDate(rows.value(0, QStringLiteral("ExpDate"))), QDate(2020, 1, 1));
    // Authorised again at the unit, to be downloaded.
    const SqlRows d = doors(7, 7);
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d.value(0, QStringLiteral("DelFlag")).toInt(), 0);
    // door() stored this flag as true, so the zero is the import's doing.
    EXPECT_EQ(d.value(0, QStringLiteral("DownloadFlag")).toInt(), 0);
}

struct BadLine {
    const char* name;
    const char* line;
    const char* says;
};

class CardCsvBadLine : public CardCsv, public ::testing::WithParamInterface<BadLine> { };

// The first bad line stops the import with its line number; the lines
// before it stay, nothing of it or after it is stored.
TEST_P(CardCsvBadLine, StopsThereAndKeepsTheLinesBefore)
{
    const BadLine& c = GetParam();
    const QString text = kCardCsvHeader + QStringLiteral("\r\n1,1,1,100,甲,1,\r\n") + QString::fromUtf8(c.line)
        + QStringLiteral("\r\n1,1,1,300,丙,1,\r\n");
    const CsvImportResult result = ImportCardCsv(m_desk.db(), { 1, 1 }, write(toGbk(text)));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.stoppedAtLine, 3);
    EXPECT_TRUE(result.message.contains(QStringLiteral("第 3 行"))) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.says))) << result.message.toStdString();
    const SqlRows d = doors(1, 1);
    // One row in all: neither the bad line nor card 300 after it was stored.
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d.value(0, QStringLiteral("CardID")).toString(), QStringLiteral("0000000100"));
    EXPECT_TRUE(register_(QStringLiteral("0000000200")).isEmpty());
}

// The comma in the name splits its line into eight fields where seven are allowed. The blank
// before 200 is refused rather than trimmed, and "1,1,1" ends before the card field.
INSTANTIATE_TEST_SUITE_P(Lines, CardCsvBadLine,
    ::testing::Values(BadLine { "commaInName", "1,1,1,200,张,三,1,2030/01/01", "多于七个" },
        BadLine { "cardNotANumber", "1,1,1,12a,乙,1,", "卡号异常" },
        BadLine { "cardWithBlank", "1,1,1, 200,乙,1,", "卡号异常" }, BadLine { "noCardField", "1,1,1", "卡号异常" },
        BadLine { "expiryNoDate", "1,1,1,200,乙,1,明年", "不是日期" }),
    [](const ::testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

TEST_F(CardCsv, ImportSpansSeveralBatchesAndTheLastLineOfACardWins)
{
    QString text = kCardCsvHeader + QStringLiteral("\r\n");
    // Two full batches and seven lines over, so the import has to carry on past a batch boundary
    // and also store an incomplete last batch.
    const int lines = kImportBatchLines * 2 + 7;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("1,1,%1,%2,名%1,,\r\n").arg(i).arg(1000 + i);
    // Repeats the card of the very first line, far enough down to fall into a later batch; it must
    // update that card's row and not add another.
    text += QStringLiteral("1,1,9,1000,新名,,2040/2/2\r\n");
    const CsvImportResult result = ImportCardCsv(m_desk.db(), { 4, 4 }, write(toGbk(text)));
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    // Lines are counted, not cards: the repeated card adds one to `imported`, while the door rows
    // stay at one per card.
    EXPECT_EQ(result.imported, lines + 1);
    EXPECT_EQ(doors(4, 4).size(), lines);
    const SqlRows first = register_(QStringLiteral("0000001000"));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.value(0, QStringLiteral("XinMing")).toString(), QStringLiteral("新名"));
    EXPECT_EQ(dialect::readDate(first.value(0, QStringLiteral("ExpDate"))), QDate(2040, 2, 2));
}

TEST_F(CardCsv, MissingOrEmptyFiles)
{
    const CsvImportResult missing = ImportCardCsv(m_desk.db(), { 1, 1 }, m_desk.path(QStringLiteral("none.csv")));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message, kCsvMissingText);
    // A file without even a header is a success with nothing imported, unlike a file that is not
    // there.
    const CsvImportResult empty = ImportCardCsv(m_desk.db(), { 1, 1 }, write({}));
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.imported, 0);
}

TEST_F(CardCsv, ExportThenImportGivesTheSameCards)
{
    for (int i = 0; i < 5; ++i) {
        // Six zeros and four digits give the 10-digit form, 0000001000 to 0000001004.
        const QString id = QStringLiteral("000000%1").arg(1000 + i);
        card(id, 2, 1, 100 + i, QStringLiteral("住户%1").arg(i), QStringLiteral("13%1").arg(i), QDate(2030, 1, 1 + i));
        door(id, 2, 1);
    }
    const QString path = m_desk.path(QStringLiteral("round.csv"));
    ASSERT_TRUE(ExportCardCsv(m_desk.db(), DoorUnit { 2, 1 }, path).ok);
    // Imported into 2-2 and not into 2-1, where door() put the rows, so the five rows counted next
    // can only come from the import.
    const CsvImportResult result = ImportCardCsv(m_desk.db(), { 2, 2 }, path);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(doors(2, 2).size(), 5);
    // Card 1004 is the one with i = 4, stored with 5 January; the date has gone out as text and
    // come back the same day.
    EXPECT_EQ(dialect::readDate(register_(QStringLiteral("0000001004")).value(0, QStringLiteral("ExpDate"))),
        QDate(2030, 1, 5));
}

} // namespace
} // namespace desk

namespace desk {
namespace {

struct CardShape {
    const char* name;
    const char* field;
    const char* stored; // empty: the line stops the import
};

class CardCsvCardShapes : public ::testing::TestWithParam<CardShape> { };

// Card numbers as files carry them: every one that is stored is the card
// boxes' 10-digit form; anything else stops at its line.
TEST_P(CardCsvCardShapes, StoresTheTenDigitFormOrStops)
{
    const CardShape& c = GetParam();
    // The 9 is passed in as the line number and has to come back in the stop message, so the
    // parser reports its caller's count.
    const CardCsvLine line = ParseCardCsvLine(QStringLiteral("1,1,1,%1,,,").arg(QString::fromUtf8(c.field)), 9);
    if (*c.stored) {
        EXPECT_TRUE(line.stop.isEmpty()) << line.stop.toStdString();
        EXPECT_EQ(line.cardId, QString::fromLatin1(c.stored));
    } else {
        EXPECT_TRUE(line.stop.contains(QStringLiteral("第 9 行"))) << line.stop.toStdString();
    }
}

// Numbers are reduced to their low 24 bits: 87654321 less five times 16777216 is 3768241, 16777216
// becomes 0 and -1 becomes 16777215. Text that is not a plain decimal integer, or is too long for
// one, stops instead.
INSTANTIATE_TEST_SUITE_P(Cards, CardCsvCardShapes,
    ::testing::Values(CardShape { "tenDigits", "0000000100", "0000000100" }, CardShape { "short", "100", "0000000100" },
        CardShape { "reader32Bit", "87654321", "0003768241" }, CardShape { "minusOne", "-1", "0016777215" },
        CardShape { "wraps", "16777216", "0000000000" }, CardShape { "tooLong", "99999999999999999999", "" },
        CardShape { "empty", "", "" }, CardShape { "exponent", "1e5", "" }, CardShape { "decimal", "12.5", "" },
        CardShape { "trailingBlank", "100 ", "" }, CardShape { "fullWidth", "１００", "" },
        CardShape { "hex", "0x10", "" }),
    [](const ::testing::TestParamInfo<CardShape>& info) { return std::string(info.param.name); });

} // namespace
} // namespace desk

namespace desk {
namespace {

// The file carries no quoting: a comma becomes the full-width one and every
// kind of line break a space, and only changed fields are counted.
TEST(CardCsvField, CommasAndLineBreaksCannotShiftTheFields)
{
    int changed = 0;
    EXPECT_EQ(CsvSafeField(QStringLiteral("a,b\nc\rd\r\ne"), &changed), QStringLiteral("a，b c d e"));
    EXPECT_EQ(CsvSafeField(QStringLiteral("张三"), &changed), QStringLiteral("张三"));
    // One, although the first text had four replacements: fields are counted, and \r\n gives a
    // single space. The second call leaves the count as it was, so one counter can run over a
    // whole file if the caller starts it at zero.
    EXPECT_EQ(changed, 1);
}

} // namespace
} // namespace desk
