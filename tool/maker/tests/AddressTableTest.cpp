/*
 * Checks the binary address table from single records up to the file on disk. The parameterised
 * cases feed one host and address text to encodeAddressRecord and compare the eight resulting
 * bytes as hex. The plain tests then join records with encodeAddressTable and hand the bytes to
 * writeAddressTable, which must replace older content completely and report failures. Text that
 * cannot be encoded is no error here: it gives zero host bytes or an all-ones address, and the row
 * keeps its place.
 */
#include "AddressTable.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace brindle;
using namespace Qt::StringLiterals;

namespace {

// Copies the record into a byte array, so that toHex can show it and a mismatch prints readable
// bytes.
QByteArray bytesOf(const AddressRecord& r)
{
    return QByteArray(reinterpret_cast<const char*>(r.data()), static_cast<qsizetype>(r.size()));
}

// One row of text and the record expected from it. The name becomes part of the test name, so it
// must be unique and made of letters and digits; hex must be lower case with single blanks, as
// toHex(' ') writes it.
struct RecordCase {
    const char* name;
    QString host;
    QString address;
    const char* hex;
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordTest : public ::testing::TestWithParam<RecordCase> { };

TEST_P(RecordTest, EncodesHostNumberAndAddress)
{
    const auto& c = GetParam();
    EXPECT_EQ(bytesOf(encodeAddressRecord({ c.host, c.address })).toHex(' '), QByteArray(c.hex));
}

INSTANTIATE_TEST_SUITE_P(Rows, RecordTest,
    ::testing::Values(RecordCase { "Typical", u"0305"_s, u"192.168.3.5"_s, "03 05 00 00 c0 a8 03 05" },
        RecordCase { "MixedCaseHex", u"0A1b"_s, u"1.2.3.4"_s, "0a 1b 00 00 01 02 03 04" },
        RecordCase { "FiveCharactersUseFour", u"01020"_s, u"1.2.3.4"_s, "01 02 00 00 01 02 03 04" },
        RecordCase { "SingleDigitGivesZero", u"7"_s, u"1.2.3.4"_s, "00 00 00 00 01 02 03 04" },
        RecordCase { "ThreeCharactersUseTwo", u"123"_s, u"1.2.3.4"_s, "12 00 00 00 01 02 03 04" },
        RecordCase { "StopsAtNonHexKeepsFirstPair", u"12G4"_s, u"1.2.3.4"_s, "12 00 00 00 01 02 03 04" },
        RecordCase { "NonHexFirstPair", u"G123"_s, u"1.2.3.4"_s, "00 00 00 00 01 02 03 04" },
        RecordCase { "ChineseText", u"一号"_s, u"1.2.3.4"_s, "00 00 00 00 01 02 03 04" },
        RecordCase { "HexAfterChinese", u"AB号C"_s, u"1.2.3.4"_s, "ab 00 00 00 01 02 03 04" },
        RecordCase { "EmptyHost", u""_s, u"1.2.3.4"_s, "00 00 00 00 01 02 03 04" },
        RecordCase { "FullWidthDigitsAreNotHex", u"０１０２"_s, u"1.2.3.4"_s, "00 00 00 00 01 02 03 04" },
        RecordCase { "LettersAsAddress", u"FFFF"_s, u"abc"_s, "ff ff 00 00 ff ff ff ff" },
        RecordCase { "EmptyAddress", u"0001"_s, u""_s, "00 01 00 00 ff ff ff ff" },
        RecordCase { "ThreePartAddress", u"0001"_s, u"1.2.3"_s, "00 01 00 00 ff ff ff ff" },
        RecordCase { "TwoPartAddress", u"0001"_s, u"10.65535"_s, "00 01 00 00 ff ff ff ff" },
        RecordCase { "OnePartAddress", u"0001"_s, u"16909060"_s, "00 01 00 00 ff ff ff ff" },
        RecordCase { "OctalAndHexParts", u"0001"_s, u"0x7f.010.0.0X1"_s, "00 01 00 00 ff ff ff ff" },
        RecordCase { "BareHexPrefix", u"0001"_s, u"0x.1"_s, "00 01 00 00 ff ff ff ff" },
        RecordCase { "TrailingTextAfterBlank", u"0001"_s, u"1.2.3.4 x"_s, "00 01 00 00 ff ff ff ff" },
        RecordCase { "LeadingBlank", u"0001"_s, u" 1.2.3.4"_s, "00 01 00 00 ff ff ff ff" },
        RecordCase { "PartTooLarge", u"0001"_s, u"256.1.1.1"_s, "00 01 00 00 ff ff ff ff" },
        RecordCase { "FiveParts", u"0001"_s, u"1.2.3.4.5"_s, "00 01 00 00 ff ff ff ff" },
        RecordCase { "LeadingZeroIsDecimal", u"0001"_s, u"08.1.1.1"_s, "00 01 00 00 08 01 01 01" },
        RecordCase { "EmptyPart", u"0001"_s, u"1..2"_s, "00 01 00 00 ff ff ff ff" },
        RecordCase { "TrailingDot", u"0001"_s, u"1.2.3.4."_s, "00 01 00 00 ff ff ff ff" },
        RecordCase { "AboveThirtyTwoBits", u"0001"_s, u"4294967296"_s, "00 01 00 00 ff ff ff ff" },
        RecordCase { "ChineseAfterAddress", u"0001"_s, u"1.2.3.4号"_s, "00 01 00 00 ff ff ff ff" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddressTable, RecordsFollowListOrderWithoutHeader)
{
    const QList<AddressRow> rows { { u"0001"_s, u"1.1.1.1"_s }, { u"0002"_s, u"2.2.2.2"_s }, { u"0003"_s, u"x"_s } };
    const QByteArray table = encodeAddressTable(rows);
    // Three records of eight bytes leave no room for a header or separators. The third row has no
    // usable address and still takes its full record.
    ASSERT_EQ(table.size(), 24);
    EXPECT_EQ(table.toHex(),
        QByteArray("0001000001010101"
                   "0002000002020202"
                   "00030000ffffffff"));
    EXPECT_TRUE(encodeAddressTable({}).isEmpty());
}

TEST(AddressTable, WriteTruncatesAnOlderLongerFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"UserAddrInfo"_s);
    {
        // The inner block closes this file, and so flushes its 100 bytes, before the table is
        // written over it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100, 'x'));
    }
    const QByteArray table = encodeAddressTable({ { u"0305"_s, u"192.168.3.5"_s } });
    ASSERT_TRUE(writeAddressTable(path, table).ok);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the 8 new bytes may remain; without truncation 92 old ones would follow and read as
    // further records.
    EXPECT_EQ(file.readAll(), table);
}

TEST(AddressTable, WriteReportsFailures)
{
    QTemporaryDir dir;
    const QByteArray table(8, '\0');
    // A folder cannot be opened as the table file.
    auto result = writeAddressTable(dir.path(), table);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    // Missing parent folders are not created; the write fails instead.
    EXPECT_FALSE(writeAddressTable(dir.filePath(u"no/such/folder/table"_s), table).ok);
    // A full device is a failure too, not a success with a short file.
    if (QFile::exists(u"/dev/full"_s)) {
        // This device opens normally and refuses the data with "no space left". A few bytes may
        // sit in a buffer until a flush, so checking only the open or the write call could miss
        // the failure.
        EXPECT_FALSE(writeAddressTable(u"/dev/full"_s, table).ok);
    }
}

} // namespace
