/*
 * Pins the bytes of the read-back commands and the decoding of the reports that answer them. A
 * table feeds reports to the decoder, both bare and padded to 48 bytes, and compares the result
 * field by field or expects a refusal. A last test walks the layout table itself, so a new report
 * type is checked without a new case.
 */
#include "link/ReadBackFrames.h"
#include "link/Frame.h"

#include <gtest/gtest.h>

#include <optional>

namespace desk {
namespace {

QByteArray bytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

TEST(ReadBackCommands, WireBytes)
{
    EXPECT_EQ(ReadBackCountCommand(0x12, 0x03).toHex(' '), bytes("9b1203ffff").toHex(' '));
    // The index travels high byte first: 0x0102 becomes 01 02 at bytes 6 and 7.
    EXPECT_EQ(ReadBackCardCommand(0x12, 0x03, 0x0102).toHex(' '), bytes("9a1203ffff0501020000").toHex(' '));
    // The outer frame repeats payload bytes 3 and 4: 0xFF, as for every
    // command-form payload.
    EXPECT_EQ(BuildOuterFrame(ReadBackCountCommand(0x01, 0x02)).mid(3, 2), bytes("ffff"));
}

struct ParseCase {
    const char* name;
    QByteArray report;
    std::optional<ReadBackReport> expected;
};
// GoogleTest finds this by argument lookup and prints the case name; without it a failure would
// dump the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseReadBack : public testing::TestWithParam<ParseCase> { };

TEST_P(ParseReadBack, ReadsByTheLayoutTable)
{
    const auto got = ParseReadBackReport(GetParam().report);
    const auto& want = GetParam().expected;
    // This has to stop the test on a mismatch, because the lines below dereference both optionals.
    ASSERT_EQ(got.has_value(), want.has_value());
    if (!want)
        return;
    EXPECT_EQ(got->kind, want->kind);
    EXPECT_EQ(got->building, want->building);
    EXPECT_EQ(got->unit, want->unit);
    EXPECT_EQ(got->index, want->index);
    EXPECT_EQ(got->value, want->value);
}

QByteArray padded(QByteArray inner)
{
    // The zeros hide where a report really ended, so for a padded report only its length byte can
    // tell that it was cut short.
    inner.resize(48, '\0');
    return inner;
}

// The card case has its index high byte first, 01 F4 = 500, but its card low byte first, 04 03 02
// 01 = 0x01020304. The two short cases differ: one declares 10 bytes where a card report needs 14,
// the other declares 14 but holds 12.
INSTANTIATE_TEST_SUITE_P(Reports, ParseReadBack,
    testing::Values(ParseCase { "Count", BuildReadBackCountReport(0x12, 0x03, 0x0203),
                        ReadBackReport { ReadBackReportKind::Count, 0x12, 0x03, 0, 0x0203 } },
        ParseCase { "CountAsTheReceivePathPadsIt", padded(bytes("5a9c0a0102000003e8ff")),
            ReadBackReport { ReadBackReportKind::Count, 0x01, 0x02, 0, 1000 } },
        ParseCase { "CardLowByteFirst", bytes("5a9d0e0102000001f40403020100"),
            ReadBackReport { ReadBackReportKind::Card, 0x01, 0x02, 500, 0x01020304 } },
        ParseCase { "CardRoundTrip", padded(BuildReadBackCardReport(0x99, 0x99, 65535, 16777215)),
            ReadBackReport { ReadBackReportKind::Card, 0x99, 0x99, 65535, 16777215 } },
        // A datagram cut short: its declared length does not cover the card.
        ParseCase { "DeclaredLengthTooShort", padded(bytes("5a9d0a01020000000104030201")), std::nullopt },
        ParseCase { "FrameTooShort", bytes("5a9d0e010200000001040302"), std::nullopt },
        ParseCase { "Acknowledgement", BuildAckReport(1, 2, 1), std::nullopt },
        ParseCase { "Swipe", BuildSwipeReport(1, 2, 100, 1), std::nullopt },
        ParseCase { "Empty", QByteArray(), std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadBackLayouts, TypesClashWithNothingTheStationKnows)
{
    for (const ReadBackLayout& layout : kReadBackLayouts) {
        for (quint8 known : { kReportAck, kReportSwipe, kCommandReadBackCard, kCommandReadBackCount })
            EXPECT_NE(layout.type, known);
        EXPECT_LE(layout.size, 48); // what the receive path keeps of a report
        // The last byte is left for the check byte. For a card report of 14 bytes the value takes
        // bytes 9 to 12, so 9 + 4 = 13 just fits.
        EXPECT_LE(layout.valueAt + layout.valueBytes, layout.size - 1);
    }
}

} // namespace
} // namespace desk
