/*
 * Pins down the exact bytes of the reader commands and the checks on what the user types before a
 * command is built. The tests are tables of cases: the payload or check result is computed while
 * the table is set up, and the test body compares it with the expected value. The last test ties
 * the two halves together, as a refused check must lead to no download steps.
 */
#include "readers/ReaderRuns.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

// Takes ints because values such as 0x80 and 0xFF would be a narrowing error in a list of signed
// char; the cast keeps the low eight bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// Dereferences the parse result without a test, so the text has to be a valid card number.
CardNumber card(const char* text)
{
    return *CardNumber::parse(QString::fromLatin1(text));
}

// An empty wire value means that the builder refuses the input and returns no payload.
struct PayloadCase {
    const char* name;
    QByteArray built;
    QByteArray wire;
};

class ReaderPayloads : public ::testing::TestWithParam<PayloadCase> { };

TEST_P(ReaderPayloads, CarryTheBytesTheReadersTake)
{
    // Compared as spaced hex so that a failure prints readable bytes.
    EXPECT_EQ(GetParam().built.toHex(' '), GetParam().wire.toHex(' '));
}

// Building and unit are written so that their hex digits read like the decimal number: 12 becomes
// 0x12, not 0x0C. Card numbers go low byte first: 1193046 is 0x123456 and is sent as 56 34 12 00.
// Only 24 bits of the card are kept, so 4294967295 becomes FF FF FF 00. The status test carries
// just the three low bytes: 70000 is 0x011170, sent as 70 11 01. Unlock times of 0 and 256 lie
// just outside 1 to 255 and give an empty payload.
INSTANTIATE_TEST_SUITE_P(Commands, ReaderPayloads,
    ::testing::Values(PayloadCase { "AddCardOneForBuilding3Unit1",
                          ManagementCardPayload(kCommandManagementCardAdd, 3, 1, card("0000000001")),
                          bytes({ 0x80, 0x03, 0x01, 0xFF, 0xFF, 0x05, 0x01, 0x00, 0x00, 0x00 }) },
        PayloadCase { "DeleteCardPacksBuilding12AsHex",
            ManagementCardPayload(kCommandManagementCardDelete, 12, 3, card("1193046")),
            bytes({ 0x85, 0x12, 0x03, 0xFF, 0xFF, 0x05, 0x56, 0x34, 0x12, 0x00 }) },
        PayloadCase { "AddCardNormalisedTo24Bits",
            ManagementCardPayload(kCommandManagementCardAdd, 0, 99, card("4294967295")),
            bytes({ 0x80, 0x00, 0x99, 0xFF, 0xFF, 0x05, 0xFF, 0xFF, 0xFF, 0x00 }) },
        PayloadCase { "UnlockTime255", UnlockTimePayload(1, 2, 255),
            bytes({ 0x81, 0x01, 0x02, 0xFF, 0xFF, 0x05, 0xFF, 0x00, 0x00, 0x00 }) },
        PayloadCase { "UnlockTime1", UnlockTimePayload(45, 6, 1),
            bytes({ 0x81, 0x45, 0x06, 0xFF, 0xFF, 0x05, 0x01, 0x00, 0x00, 0x00 }) },
        PayloadCase { "UnlockTime256IsNeverSent", UnlockTimePayload(1, 1, 256), QByteArray() },
        PayloadCase { "UnlockTime0IsNeverSent", UnlockTimePayload(1, 1, 0), QByteArray() },
        PayloadCase { "ConnectionTest", ConnectionTestPayload(12, 3), bytes({ 0x7B, 0x12, 0x03, 0xFF, 0xFF, 0x00 }) },
        PayloadCase { "CardStatusTestThreeLowBytes", CardStatusTestPayload(1, 1, card("0000070000")),
            bytes({ 0x7C, 0x01, 0x01, 0xFF, 0xFF, 0x04, 0x70, 0x11, 0x01 }) }),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* name;
    const char* text;
    int expected; // -1: refused
};

class UnitNumbers : public ::testing::TestWithParam<NumberCase> { };

TEST_P(UnitNumbers, AreDecimalFrom0To99)
{
    const std::optional<int> n = ParseUnitNumber(QString::fromUtf8(GetParam().text));
    // No valid number is negative, so -1 can stand for a refusal.
    EXPECT_EQ(n.value_or(-1), GetParam().expected);
}

// Surrounding blanks are accepted, while a sign, letters and full-width digits are refused. "1a"
// matters because unit numbers end up as hex-looking bytes, yet the input is read as decimal.
INSTANTIATE_TEST_SUITE_P(Texts, UnitNumbers,
    ::testing::Values(NumberCase { "Twelve", "12", 12 }, NumberCase { "Zero", "0", 0 },
        NumberCase { "NinetyNine", "99", 99 }, NumberCase { "Blanks", " 9 ", 9 }, NumberCase { "Empty", "", -1 },
        NumberCase { "HexLooking", "1a", -1 }, NumberCase { "Letters", "1x", -1 }, NumberCase { "Negative", "-1", -1 },
        NumberCase { "Hundred", "100", -1 }, NumberCase { "FullWidthDigits", "１２", -1 }),
    [](const auto& info) { return std::string(info.param.name); });

struct CheckCase {
    const char* name;
    ReaderInputCheck checked;
    QString firstLine; // empty: accepted
};

class ReaderInputChecks : public ::testing::TestWithParam<CheckCase> { };

// Compares the first line of the message alone, since the text after it names details that vary
// with the input.
TEST_P(ReaderInputChecks, RefuseWithTheStationsTextFirst)
{
    const ReaderInputCheck& c = GetParam().checked;
    if (GetParam().firstLine.isEmpty()) {
        EXPECT_TRUE(c.ok) << c.message.toStdString();
        return;
    }
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.message.section(QLatin1Char('\n'), 0, 0), GetParam().firstLine) << c.message.toStdString();
}

// Named objects rather than literals, because CheckCardTest takes the card by pointer and needs
// something to point at.
const QString k1 = QStringLiteral("1");
const QString kEmpty;
const QString kLetters = QStringLiteral("ab");
const QString kCard = QStringLiteral("123");

// For CheckCardTest a null pointer and an empty string differ: null means a connection test that
// needs no card and is accepted, while a pointer to an empty text is refused as a missing card.
INSTANTIATE_TEST_SUITE_P(Inputs, ReaderInputChecks,
    ::testing::Values(CheckCase { "CardsAccepted", CheckManagementCards(k1, k1, kCard, kCard), {} },
        CheckCase { "EmptyDeleteCard", CheckManagementCards(k1, k1, kCard, kEmpty), kReaderTargetWarning },
        CheckCase { "EmptyAddCard", CheckManagementCards(k1, k1, kEmpty, kCard), kReaderTargetWarning },
        CheckCase { "EmptyBuilding", CheckManagementCards(kEmpty, k1, kCard, kCard), kReaderTargetWarning },
        CheckCase { "Unit100", CheckUnlockTime(k1, QStringLiteral("100"), 5), kReaderTargetWarning },
        CheckCase { "Unlock255", CheckUnlockTime(k1, k1, 255), {} },
        CheckCase { "Unlock1", CheckUnlockTime(k1, k1, 1), {} },
        CheckCase { "Unlock256", CheckUnlockTime(k1, k1, 256), kUnlockTimeWarning },
        CheckCase { "Unlock0", CheckUnlockTime(k1, k1, 0), kUnlockTimeWarning },
        CheckCase { "TestBuildingLetters", CheckCardTest(kLetters, k1, nullptr), kTestBuildingWarning },
        CheckCase { "TestUnitEmpty", CheckCardTest(k1, kEmpty, nullptr), kTestUnitWarning },
        CheckCase { "TestNoCardNeeded", CheckCardTest(k1, k1, nullptr), {} },
        CheckCase { "TestCardEmpty", CheckCardTest(k1, k1, &kEmpty), kTestCardWarning },
        CheckCase { "TestCardLetters", CheckCardTest(k1, k1, &kLetters), kTestCardWarning }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReaderInputChecks, NameTheFieldAtFaultOnTheSecondLine)
{
    EXPECT_TRUE(CheckManagementCards(QStringLiteral("1x"), k1, kCard, kCard).message.contains(QStringLiteral("栋号")));
    EXPECT_TRUE(CheckManagementCards(k1, k1, kCard, kEmpty).message.contains(QStringLiteral("删除卡")));
    EXPECT_TRUE(CheckUnlockTime(k1, k1, 256).message.contains(QStringLiteral("256")));
    // Nothing is built for a refused input.
    EXPECT_TRUE(UnlockTimeSteps(CheckUnlockTime(k1, k1, 256)).isEmpty());
    // The step builders accept a refused check and answer with an empty list, so a caller that
    // passes one on sends nothing.
    EXPECT_TRUE(ManagementCardSteps(CheckManagementCards(k1, k1, kCard, kEmpty)).isEmpty());
}

} // namespace
} // namespace desk
