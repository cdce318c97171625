// Discovery replies, the info-text parser and the list reconciliation.
#include "core/DevInfo.h"
#include "core/Fields.h"
#include "core/Frame.h"

#include <gtest/gtest.h>

using namespace brindle;

namespace {

// Builds the fixed 26 bytes of a reply: 8 device bytes, then address, mask and gateway of 4 bytes
// each, then the 6 bytes shown as the hardware address.
QByteArray binaryPart()
{
    QByteArray b = QByteArray::fromHex("0102030405060708"); // device bytes
    b += QByteArray::fromHex("c0a80163"); // 192.168.1.99
    b += QByteArray::fromHex("ffff0000");
    b += QByteArray::fromHex("c0a80101");
    b += QByteArray::fromHex("04121b141600");
    return b;
}

// Adds the info flag, one zero byte and the text to the fixed part. Behind the 4 header bytes, the
// flag is byte 30 of the frame and the text starts at byte 32.
QByteArray longReply(const QByteArray& text, char flag = 1)
{
    QByteArray body = binaryPart();
    body.append(flag).append('\0').append(text);
    return MakeFrame(FrameType::DiscoveryReply, body);
}

} // namespace

struct InfoCase {
    const char* name;
    const char* text;
    const char* key;
    int size;
    QByteArray value;
};

class InfoField : public testing::TestWithParam<InfoCase> { };
TEST_P(InfoField, Value)
{
    const InfoCase& c = GetParam();
    EXPECT_EQ(ParseInfoField(QByteArrayView(c.text), QByteArrayView(c.key), c.size), c.value);
}
// With another key behind it, a value runs to the space before that key, so inner spaces survive.
// A last value runs to the end, but a closing line break makes it stop at an inner space: "a
// b\r\n" gives "a", while "12\r\n" stays whole. The size counts the terminator, so 8 leaves 7
// characters. Cutting comes before stripping: "ABCDEF  GH" is cut to "ABCDEF " and then loses its
// last space; the other order would leave that space in.
INSTANTIATE_TEST_SUITE_P(BrindleDevInfo, InfoField,
    testing::Values(InfoCase { "first", "conprog:V1.2 ipswitch:V3", "conprog", 32, "V1.2" },
        InfoCase { "innerSpacesKept", "nickname:my  dev hostid:7", "nickname", 128, "my  dev" },
        InfoCase { "leadingSpacesKept", "hostid:  7 standard:x", "hostid", 64, "  7" },
        InfoCase { "lastRunsToEnd", "conprog:V1 hostid:12", "hostid", 64, "12" },
        InfoCase { "lastWithBreakNoSpace", "conprog:V1 hostid:12\r\n", "hostid", 64, "12\r\n" },
        InfoCase { "lastWithBreakEndsAtInnerSpace", "conprog:V1 nickname:a b\r\n", "nickname", 128, "a" },
        InfoCase { "lineFeedOnly", "nickname:x y\n", "nickname", 128, "x" },
        InfoCase { "keyMustStartAWord", "xhostid:1 hostid:2", "hostid", 64, "2" },
        InfoCase { "absent", "conprog:V1", "hostid", 64, "" },
        InfoCase { "cutToSize", "standard:ABCDEFGHIJ", "standard", 8, "ABCDEFG" },
        InfoCase { "cutThenStripped", "standard:ABCDEF  GH", "standard", 8, "ABCDEF" },
        InfoCase { "trailingSpacesStripped", "standard:PAL   ", "standard", 8, "PAL" },
        // An empty value has no space after its start to end at, so it runs on.
        InfoCase { "emptyValueRunsOn", "hostid: conprog:V", "hostid", 64, " conprog:V" },
        InfoCase { "keyAtEnd", "hostid:", "hostid", 64, "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrindleDevInfo, LongReplyFillsEveryField)
{
    const QByteArray reply = longReply("conprog:V2.1 ipswitch:V1.0.16 netcfg:N1 updatesvr:U1 standard:TCP hostid:0101 "
                                       "nickname:\xd2\xbb\xba\xc5 \xc2\xa5\0ignored after NUL");
    const std::optional<DEVINFO> info = ParseDiscoveryReply(reply);
    ASSERT_TRUE(info);
    // The row has nine texts in column order. The nickname arrives as GBK bytes and must come out
    // as readable text. The fields netcfg and updatesvr have no column, so they are checked
    // directly below.
    EXPECT_EQ(DeviceRowTexts(*info),
        QStringList({ QStringLiteral("04:12:1B:14:16:00"), QStringLiteral("192.168.1.99"),
            QStringLiteral("255.255.0.0"), QStringLiteral("192.168.1.1"), QStringLiteral("V2.1"),
            QStringLiteral("V1.0.16"), QStringLiteral("TCP"), QStringLiteral("0101"), QStringLiteral("一号 楼") }));
    EXPECT_EQ(QByteArray(info->netcfg.data()), "N1");
    EXPECT_EQ(QByteArray(info->updatesvr.data()), "U1");
    // The last of the eight device bytes shows that the whole block was copied.
    EXPECT_EQ(info->device[7], 8);
}

TEST(BrindleDevInfo, ShortAndRejectedReplies)
{
    QByteArray shortReply = MakeFrame(FrameType::DiscoveryReply, binaryPart());
    // 4 header bytes and the 26 fixed bytes make the shortest reply that is accepted; the 29-byte
    // cut further down must fail.
    ASSERT_EQ(shortReply.size(), 30);
    const std::optional<DEVINFO> info = ParseDiscoveryReply(shortReply);
    ASSERT_TRUE(info);
    // Columns 4 to 8 come from the info text, which a short reply lacks, so they stay blank while
    // the reply still counts as valid.
    EXPECT_EQ(DeviceRowTexts(*info).mid(4), QStringList(5, QString()));
    // Byte 0 is not examined.
    shortReply[0] = 'X';
    EXPECT_TRUE(ParseDiscoveryReply(shortReply));

    EXPECT_FALSE(ParseDiscoveryReply(longReply("hostid:1", 0))); // info flag not 1
    QByteArray foreign = longReply("hostid:1");
    // Byte 1 holds the frame type, so an otherwise complete reply of another type must be refused.
    foreign[1] = char(0x85);
    EXPECT_FALSE(ParseDiscoveryReply(foreign));
    EXPECT_FALSE(ParseDiscoveryReply(shortReply.left(29)));
    EXPECT_FALSE(ParseDiscoveryReply(QByteArray()));
}

TEST(BrindleDevInfo, TextLimitsAndMissingKeys)
{
    const QByteArray alias(200, 'n');
    const std::optional<DEVINFO> info = ParseDiscoveryReply(longReply("conprog:V1 nickname:" + alias));
    ASSERT_TRUE(info);
    // The 200 characters are cut to 127, which leaves room for the terminator.
    EXPECT_EQ(QByteArray(info->nickname.data()), alias.left(127));
    // A key missing from the text leaves its field zeroed, the same as a default record.
    EXPECT_EQ(info->hostid, decltype(info->hostid) {});
    // A reply that ends right after the flag has an empty info text.
    const std::optional<DEVINFO> bare = ParseDiscoveryReply(longReply(QByteArray()).left(31));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->conprog, decltype(bare->conprog) {});
}

namespace {

// Records differ only in the last address byte and the first alias character, so two calls with
// the same arguments compare equal.
DEVINFO record(quint8 id, char alias = 'a')
{
    DEVINFO d;
    d.ip = { 127, 0, 0, id };
    d.nickname[0] = alias;
    return d;
}

} // namespace

// The numbers in removed are positions in rows as they stood before any change.
struct ReconcileCase {
    const char* name;
    QList<DEVINFO> rows;
    QList<DEVINFO> gathered;
    QList<int> removed;
    QList<DEVINFO> appended;
};

class Reconciliation : public testing::TestWithParam<ReconcileCase> { };
TEST_P(Reconciliation, Changes)
{
    const ReconcileCase& c = GetParam();
    const ListChanges changes = Reconcile(c.rows, c.gathered);
    EXPECT_EQ(changes.removedRows, c.removed);
    EXPECT_EQ(changes.appended, c.appended);
}
// Removed rows are listed from the highest down, so taking out row 2 does not shift row 0. Records
// match as a whole: a new alias on the same address removes the old row and appends the new
// record. Each gathered record keeps one row at most, so two equal rows against one reply lose row
// 0.
INSTANTIATE_TEST_SUITE_P(BrindleDevInfo, Reconciliation,
    testing::Values(ReconcileCase { "emptyNetwork", {}, {}, {}, {} },
        ReconcileCase { "newcomersInArrivalOrder", {}, { record(2), record(1) }, {}, { record(2), record(1) } },
        ReconcileCase { "unchangedKeepTheirRows", { record(1), record(2) }, { record(2), record(1) }, {}, {} },
        ReconcileCase { "silentLeaveHighestFirst", { record(1), record(2), record(3) }, { record(2) }, { 2, 0 }, {} },
        ReconcileCase { "changedReplyMovesToTheEnd", { record(1), record(2) }, { record(1, 'b'), record(2) }, { 0 },
            { record(1, 'b') } },
        ReconcileCase { "twiceInOneTickShowsTwice", {}, { record(1), record(1) }, {}, { record(1), record(1) } },
        ReconcileCase { "duplicateRowsConsumeOneEach", { record(1), record(1) }, { record(1) }, { 0 }, {} }),
    [](const auto& info) { return std::string(info.param.name); });
