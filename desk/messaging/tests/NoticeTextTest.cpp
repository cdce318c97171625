/*
 * Checks the conversion of a typed line into display bytes, with exact bytes for each kind of
 * character and for the cut at the limit, and then the date line built on it. The table cases run
 * through one parameterized test; a longer mixed line is checked by its structure instead, by
 * walking its characters and by a round trip through GBK.
 */
#include "messaging/NoticeText.h"

#include "shell/Gbk.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

struct LineCase {
    const char* name;
    QString line;
    const char* hex; // the bytes expected on the wire
    // Counts only characters in the part that is kept, so one replaced behind the cut does not
    // show here.
    int replaced;
    bool cut;
};

// GoogleTest finds this by its name and prints the case name where it would otherwise dump the
// bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

QString repeat(const QString& s, int n)
{
    return s.repeated(n);
}

class NoticeLine : public ::testing::TestWithParam<LineCase> { };

TEST_P(NoticeLine, ConvertsToTheDisplaysBytes)
{
    const LineCase& c = GetParam();
    const NoticeBytes out = ConvertNoticeLine(c.line);
    EXPECT_EQ(out.bytes.toHex().toStdString(), std::string(c.hex));
    EXPECT_EQ(out.replaced, c.replaced);
    EXPECT_EQ(out.cut, c.cut);
    EXPECT_LE(out.bytes.size(), kNoticeLineBytes);
}

// Printable ASCII becomes 0xA3 and the code plus 0x80: "A" is 0x41 and gives a3c1. Codes 0 to 16
// become hexadecimal digits in plain ASCII: a tab, 9, gives 39, and 16 gives "10", 3130. The case
// names become part of the test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Lines, NoticeLine,
    ::testing::Values(
        // 15 letters: 11 full-width letters fill the 22 bytes.
        LineCase { "FifteenLetters", QStringLiteral("ABCDEFGHIJKLMNO"), "a3c1a3c2a3c3a3c4a3c5a3c6a3c7a3c8a3c9a3caa3cb",
            0, true },
        LineCase { "SpaceIsFullWidth", QStringLiteral("A B"), "a3c1a1a1a3c2", 0, false },
        LineCase { "HighLeadKept", QStringLiteral("中文"), "d6d0cec4", 0, false },
        // Lead bytes 0x81 to 0xA0: replaced whole, the rest stays aligned.
        LineCase { "Zhe", QStringLiteral("喆A"), "a3bfa3c1", 1, false },
        LineCase { "Kun", QStringLiteral("堃中"), "a3bfd6d0", 1, false },
        LineCase { "Sheng", QStringLiteral("昇"), "a3bf", 1, false },
        LineCase { "Guo", QStringLiteral("國家"), "a3bfbcd2", 1, false },
        LineCase { "EmojiNotInGbk", QStringLiteral("A\U0001F600B"), "a3c1a3bfa3c2", 1, false },
        LineCase { "LoneSurrogate", QString(QChar(0xD800)), "a3bf", 1, false },
        LineCase { "EuroNotShown", QStringLiteral("€"), "a3bf", 1, false },
        LineCase { "TabAsHexDigit", QStringLiteral("\t"), "39", 0, false },
        LineCase { "SixteenAsTwoDigits", QString(QChar(16)), "3130", 0, false },
        LineCase { "NulAsDigit", QString(QChar(0)), "30", 0, false },
        LineCase { "LineFeedAsDollar13", QStringLiteral("A\nB"), "a3c1243133a3c2", 0, false },
        LineCase { "EscapeReplaced", QStringLiteral("\x1B"), "a3bf", 1, false },
        LineCase { "DeleteReplaced", QStringLiteral("\x7F"), "a3bf", 1, false },
        // 21 bytes, then a double-byte character that does not fit: cut
        // before it, never through it.
        LineCase { "CutOnCharacterBoundary", QStringLiteral("\tABCDEFGHIJ中"),
            "39a3c1a3c2a3c3a3c4a3c5a3c6a3c7a3c8a3c9a3ca", 0, true },
        LineCase { "ThousandCharacters", repeat(QStringLiteral("中"), 1000),
            "d6d0d6d0d6d0d6d0d6d0d6d0d6d0d6d0d6d0d6d0d6d0", 0, true },
        LineCase { "ReplacedPastTheCutNotCounted", repeat(QStringLiteral("中"), 11) + QStringLiteral("喆"),
            "d6d0d6d0d6d0d6d0d6d0d6d0d6d0d6d0d6d0d6d0d6d0", 0, true },
        LineCase { "Empty", QString(), "", 0, false }),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(NoticeLine, ThousandMixedCharactersStayWholeGbk)
{
    // One repeat makes 11 bytes: five characters of two bytes and the single digit "1" for 0x01.
    // The digit moves the second repeat to an odd offset, and two repeats fill the 22 bytes
    // exactly.
    const QString line = repeat(QStringLiteral("a喆 \x01\U0001F600中"), 170);
    const NoticeBytes out = ConvertNoticeLine(line);
    ASSERT_LE(out.bytes.size(), kNoticeLineBytes);
    // Walks as whole characters and decodes back without loss.
    for (qsizetype i = 0; i < out.bytes.size(); ++i) {
        // A byte below 0x81 is a character of its own; a higher one is a lead byte and takes the
        // next byte with it.
        if (static_cast<quint8>(out.bytes[i]) >= 0x81) {
            ASSERT_LT(i + 1, out.bytes.size()) << "split at " << i;
            ++i;
        }
    }
    // Catches pairs that look well formed but stand for no GBK character, which the walk above
    // would let through.
    EXPECT_EQ(toGbk(fromGbk(out.bytes)), out.bytes);
}

TEST(NoticeDate, IsTheClocksFirstTenCharactersFullWidth)
{
    // One-digit hour, minute and second show that the text is padded with zeros, which keeps its
    // length constant.
    const QString clock = NoticeClockText(QDateTime(QDate(2026, 12, 31), QTime(8, 5, 9)));
    EXPECT_EQ(clock, QStringLiteral("2026-12-31  08:05:09"));
    const QByteArray date = NoticeDateBytes(clock);
    // Ten characters of two bytes each fill the date line exactly, so nothing is cut.
    EXPECT_EQ(date.size(), kNoticeDateBytes);
    EXPECT_EQ(fromGbk(date), QStringLiteral("２０２６－１２－３１"));
}

} // namespace
} // namespace desk
