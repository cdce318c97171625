/*
 * Checks how typed notice text is kept in pages, how the two target boxes are parsed and how each
 * notice frame is laid out in bytes. Text enters through store() or loadHistoryText(), and shown()
 * and historyText() give back its trimmed forms. The tests use no database, link or event loop and
 * compare return values alone.
 */
#include "messaging/NoticePages.h"
#include "messaging/NoticeFrames.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

TEST(NoticePages, StoreKeepsTypedTextBlankLinesAndShowsThemBack)
{
    NoticePages pages;
    pages.store(2, { QStringLiteral("  停水通知 "), QString(), QStringLiteral("喆A") });
    EXPECT_EQ(pages.slot(2, 1), QStringLiteral("  停水通知 "));
    // A blank line is stored as the marker, while slot 4, past the last typed line, stays empty.
    EXPECT_EQ(pages.slot(2, 2), kNoticeBlankSlot);
    EXPECT_EQ(pages.slot(2, 3), QStringLiteral("喆A")); // typed, not converted
    EXPECT_TRUE(pages.slot(2, 4).isEmpty());
    EXPECT_EQ(pages.shown(2), QStringList({ QStringLiteral("停水通知"), QString(), QStringLiteral("喆A") }));
    EXPECT_EQ(pages.historyText(2), QStringLiteral("停水通知\r\n\r\n喆A"));
    EXPECT_TRUE(pages.shown(1).isEmpty());

    // The history text comes back as the same page.
    NoticePages reloaded;
    reloaded.loadHistoryText(2, pages.historyText(2));
    EXPECT_EQ(reloaded.shown(2), pages.shown(2));
    reloaded.loadHistoryText(1, QString());
    EXPECT_TRUE(reloaded.shown(1).isEmpty());
}

TEST(NoticePages, TidyDropsLinesAfterTheSixth)
{
    bool dropped = false;
    EXPECT_EQ(TidyNoticeLines(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"), &dropped).size(), 6);
    EXPECT_TRUE(dropped);
    // `dropped` is still true from the call above, so the false expected below also proves that
    // the function resets it.
    EXPECT_EQ(
        TidyNoticeLines(QStringLiteral("1\r\n2"), &dropped), QStringList({ QStringLiteral("1"), QStringLiteral("2") }));
    EXPECT_FALSE(dropped);
    EXPECT_TRUE(TidyNoticeLines(QString(), &dropped).isEmpty());
}

struct TargetCase {
    const char* name;
    const char* building;
    const char* unit;
    bool all;
    bool ok;
    const char* errorStart; // the field the warning names
};

class NoticeTargetParse : public ::testing::TestWithParam<TargetCase> { };

TEST_P(NoticeTargetParse, OnlyDecimalZeroToNinetyNine)
{
    const TargetCase& c = GetParam();
    const NoticeTargetResult r = ParseNoticeTarget(QString::fromUtf8(c.building), QString::fromUtf8(c.unit), c.all);
    EXPECT_EQ(r.ok, c.ok);
    if (*c.errorStart)
        EXPECT_TRUE(r.error.startsWith(QString::fromUtf8(c.errorStart))) << r.error.toStdString();
    else
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    // 0xFF addresses all hosts. Numbers go out as two decimal digits, 12 as 0x12, so 99 ends at
    // 0x99 and a single target must never reach 0xFF.
    if (r.ok && !c.all) {
        EXPECT_NE(r.target.buildingByte(), 0xFF);
        EXPECT_NE(r.target.unitByte(), 0xFF);
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, NoticeTargetParse,
    ::testing::Values(TargetCase { "Plain", "6", "12", false, true, "" },
        TargetCase { "Spaces", " 6 ", "12 ", false, true, "" }, TargetCase { "Zero", "0", "0", false, true, "" },
        TargetCase { "EmptyBuilding", "", "12", false, false, "栋号" },
        TargetCase { "HexBuilding", "1A", "12", false, false, "栋号" },
        TargetCase { "TooBigBuilding", "100", "1", false, false, "栋号" },
        TargetCase { "NegativeBuilding", "-1", "1", false, false, "栋号" },
        TargetCase { "FullWidthDigits", "１２", "1", false, false, "栋号" },
        TargetCase { "EmptyUnit", "6", "", false, false, "单元号" },
        TargetCase { "LetterUnit", "6", "1x", false, false, "单元号" },
        TargetCase { "AllHostsIgnoresBoxes", "", "xx", true, true, "" }),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST(NoticeFrames, LayoutOfStartLineEndAndClear)
{
    const NoticeTarget to { false, 6, 12 };
    // Byte 2 is the length of the whole frame, here 0x0c for 12 bytes, and the last byte is the
    // XOR of all bytes before it.
    EXPECT_EQ(NoticeStartFrame(to, 2).toHex(' ').toStdString(), "5a 6e 0c 06 12 00 00 20 00 00 00 0c");
    EXPECT_EQ(NoticeEndFrame(to).toHex(' ').toStdString(), "5a 6f 0c 06 12 00 00 00 00 00 00 2d");
    EXPECT_EQ(NoticeClearFrame(to, 0).toHex(' ').toStdString(), "5a 90 0c 06 12 00 00 00 00 00 00 d2");
    // Byte 7 carries the page in its high half and the line code in its low half: page 3 and code
    // 5 give 0x35. Two text bytes make the frame 11 bytes long, 0x0b.
    const QByteArray line = NoticeLineFrame(to, 3, 5, QByteArray("\xA3\xC1", 2));
    EXPECT_EQ(line.toHex(' ').toStdString(), "5a 6d 0b 06 12 00 00 35 a3 c1 7f");
    const NoticeTarget all { true, 0, 0 };
    EXPECT_EQ(NoticeStartFrame(all, 0).mid(3, 2), QByteArray("\xFF\xFF", 2));
}

} // namespace
} // namespace desk
