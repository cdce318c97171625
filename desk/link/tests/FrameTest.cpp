/*
 * Checks the wire format and the text helpers against fixed examples. Two tables drive the
 * parameterised suites, one for outer frames and one for number packing, while plain tests cover
 * fixed commands, reports, decimal text and trace lines. Frames are compared as spaced hex text,
 * so a failure prints readable bytes. Case names become part of the test names, so within a table
 * they must stay unique and hold only letters and digits.
 */
#include "link/Frame.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

QByteArray bytes(const char* hex)
{
    // fromHex skips characters that are not hex digits, so a typing slip in an example gives other
    // bytes, not an error.
    return QByteArray::fromHex(hex);
}

struct FrameCase {
    const char* name;
    QByteArray payload;
    QByteArray frame; // expected outer frame; empty = refused
};

class OuterFrame : public testing::TestWithParam<FrameCase> { };

TEST_P(OuterFrame, BuildsTheWireBytes)
{
    // A refused payload gives an empty array, whose hex text equals that of the empty expected
    // frame.
    EXPECT_EQ(BuildOuterFrame(GetParam().payload).toHex(' '), GetParam().frame.toHex(' '));
}

// The length byte counts 7 header bytes, the payload and the check byte: 12 payload bytes give 20,
// or 0x14. Header bytes 3 and 4 repeat payload bytes 3 and 4, here 0x12 0x03, and stay 0xFF when
// the payload is too short to have them. A payload that ends in its own XOR cancels out, so the
// card command's check byte is 5A^A0^14^12^03 = 0xFF.
INSTANTIATE_TEST_SUITE_P(Examples, OuterFrame,
    testing::Values(FrameCase { "Empty", {}, bytes("5aa008ffff0000f2") },
        FrameCase { "CheckModeZero", CheckModePayload(0), bytes("5aa00fffff0000990000ffff01006d") },
        FrameCase { "ShortPayloadKeepsFF", bytes("0102"), bytes("5aa00affff00000102f3") },
        FrameCase { "CardCommandAddressesItsHost", bytes("5a700c120300004e61bc00a4"),
            bytes("5aa014120300005a700c120300004e61bc00a4ff") },
        FrameCase { "FiftyFourBytesMakeSixtyTwo", QByteArray(54, '\x11'),
            bytes("5aa03e11110000") + QByteArray(54, '\x11') + bytes("c4") },
        FrameCase { "FiftyFiveBytesAreRefused", QByteArray(55, '\x11'), {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Commands, NetworkResetAndReports)
{
    EXPECT_EQ(NetworkResetFrame().toHex(' '), bytes("5a6b08ffffffff39").toHex(' '));
    EXPECT_EQ(BuildAckReport(0x01, 0x02, 1).toHex(' '), bytes("5a7309010200000122").toHex(' '));
    SwipeReport swipe;
    // The card number has its top bit set, so a lost byte or a signed read on the round trip would
    // show.
    ASSERT_TRUE(ParseSwipeReport(BuildSwipeReport(0x12, 0x03, 0xFFFFFFFEu, 1), &swipe));
    EXPECT_EQ(swipe.building, 0x12);
    EXPECT_EQ(swipe.unit, 0x03);
    EXPECT_EQ(swipe.card, 0xFFFFFFFEu);
    EXPECT_EQ(swipe.verdict, 1);
    EXPECT_FALSE(ParseSwipeReport(BuildAckReport(1, 1, 1), &swipe));
}

struct PackCase {
    const char* name;
    const char* text;
    int packed;
    quint8 wire;
};
class Pack : public testing::TestWithParam<PackCase> { };
TEST_P(Pack, ReadsDecimalTextAsHex)
{
    // The digits are read as hex and -1 means refused. The wire byte is the low 8 bits, so "100"
    // packs to 0x100 and travels as 0x00, while refused text travels as 0xFF, the same byte as
    // "ff".
    EXPECT_EQ(PackNumber(QString::fromUtf8(GetParam().text)), GetParam().packed);
    EXPECT_EQ(PackedByte(QString::fromUtf8(GetParam().text)), GetParam().wire);
}
INSTANTIATE_TEST_SUITE_P(Numbers, Pack,
    testing::Values(PackCase { "Twelve", "12", 0x12, 0x12 }, PackCase { "Nine", "9", 0x09, 0x09 },
        PackCase { "Empty", "", -1, 0xFF }, PackCase { "NotHex", "1x", -1, 0xFF },
        PackCase { "Hundred", "100", 0x100, 0x00 }, PackCase { "Negative", "-1", -1, 0xFF },
        PackCase { "HexLetters", "aB", 0xAB, 0xAB }, PackCase { "Blank", " 1", -1, 0xFF },
        PackCase { "LeadingBlank", " 12", -1, 0xFF }, PackCase { "TrailingBlank", "12 ", -1, 0xFF },
        PackCase { "PlusSign", "+1", -1, 0xFF }, PackCase { "HexPrefix", "0x12", -1, 0xFF },
        PackCase { "DollarPrefix", "$12", -1, 0xFF }, PackCase { "LowerHex", "ff", 0xFF, 0xFF },
        PackCase { "LeadingZerosAreFree", "0000000012", 0x12, 0x12 },
        PackCase { "EightDigitsWrap", "FFFFFFFF", -1, 0xFF }, PackCase { "NineDigitsOverflow", "100000000", -1, 0xFF },
        PackCase { "FullWidthDigits", "\xef\xbc\x91\xef\xbc\x92", -1, 0xFF }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextConversions, DecimalPaddingAndCards)
{
    EXPECT_EQ(ByteToDecimalText(0x12, 2), QStringLiteral("12"));
    // A nibble above 9 is no decimal digit: the result is a bare "0", not padded to the width.
    EXPECT_EQ(ByteToDecimalText(0x1A, 2), QStringLiteral("0"));
    EXPECT_EQ(ByteToDecimalText(0x05, 1), QStringLiteral("5"));
    EXPECT_EQ(ByteToDecimalText(0x05, 2), QStringLiteral("05"));
    EXPECT_EQ(ByteToDecimalText(0xFF, 1), QStringLiteral("0"));
    EXPECT_EQ(ZeroPad(42, 5), QStringLiteral("00042"));
    EXPECT_EQ(ZeroPad(123456, 3), QStringLiteral("123456"));
    // Only the low 24 bits count here: 16777221 modulo 16777216 is 5. The swipe form below keeps
    // all 32 bits.
    EXPECT_EQ(CardNumberText(16777216u + 5u), QStringLiteral("0000000005"));
    EXPECT_EQ(CardNumberText(16777215u), QStringLiteral("0016777215"));
    EXPECT_EQ(SwipeCardNumberText(4294967295u), QStringLiteral("4294967295"));
    EXPECT_EQ(SwipeCardNumberText(123456u), QStringLiteral("0000123456"));
}

TEST(Trace, LengthBytesAreDecimalAndHeaderIsSeparated)
{
    // The third byte of the header and the third of the body print in decimal, as 15 and 0 here;
    // that is where a nested inner frame has its length.
    EXPECT_EQ(SendTraceText(BuildOuterFrame(CheckModePayload(0))),
        QStringLiteral("Snd data:  0x5A 0xA0 15 0xFF 0xFF 0x00 0x00 --  0x99 0x00 0 0xFF 0xFF 0x01 0x00 0x6D"));
    EXPECT_EQ(
        SendTraceText(BuildOuterFrame({})), QStringLiteral("Snd data:  0x5A 0xA0 8 0xFF 0xFF 0x00 0x00 --  0xF2"));
    EXPECT_EQ(TraceText(kReceiveTracePrefix, bytes("5aa0"), {}), QStringLiteral("  Rec data:  0x5A 0xA0 -- "));
    // Two payload bytes: the third body byte is the check byte, in hex.
    EXPECT_EQ(SendTraceText(BuildOuterFrame(bytes("0102"))),
        QStringLiteral("Snd data:  0x5A 0xA0 10 0xFF 0xFF 0x00 0x00 --  0x01 0x02 0xF3"));
    EXPECT_EQ(SendTraceText(BuildOuterFrame(bytes("5a6b08ffffffff39"))),
        QStringLiteral("Snd data:  0x5A 0xA0 16 0xFF 0xFF 0x00 0x00 --  0x5A 0x6B 8 0xFF 0xFF 0xFF 0xFF 0x39 0xEA"));
}

} // namespace
} // namespace desk
