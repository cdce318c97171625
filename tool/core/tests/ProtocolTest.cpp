// Byte-level behaviour of the frames, seals, NDBG datagrams, field checks and
// conversions.
#include "core/Commands.h"
#include "core/Fields.h"
#include "core/Frame.h"
#include "core/Seal.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace brindle;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

} // namespace

TEST(BrindleFrame, HeaderAndFixedRequests)
{
    EXPECT_EQ(DiscoveryRequest(), hex("59040400"));
    EXPECT_EQ(MakeFrame(FrameType::Test), hex("59010400"));
    EXPECT_EQ(MakeFrame(FrameType::Challenge), hex("59020400"));
    const QByteArray big = MakeFrame(0x12, QByteArray(300, 'x'));
    EXPECT_EQ(big.left(4), hex("59123001"));
    const std::optional<FrameHeader> h = ReadHeader(big);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->length, 304);
    EXPECT_FALSE(ReadHeader(hex("5901")));
}

TEST(BrindleFrame, TransferMessages)
{
    EXPECT_EQ(TransferStart(TransferKind::Firmware, 2500), hex("59010c00") + "UPDT" + hex("c4090000"));
    EXPECT_EQ(TransferStart(TransferKind::Upload, 0x01020304), hex("59110c00") + "SVFL" + hex("04030201"));
    EXPECT_EQ(TransferBlock(TransferKind::Firmware, "abc"), hex("590209000300") + "abc");
    EXPECT_EQ(TransferBlock(TransferKind::Upload, QByteArray(1024, 'z')).left(6), hex("591206040004"));

    const QByteArray digest = QCryptographicHash::hash("", QCryptographicHash::Md5);
    const QByteArray fwEnd = TransferEnd(TransferKind::Firmware, digest);
    EXPECT_EQ(fwEnd, hex("59031400") + digest);

    const QByteArray upEnd = TransferEnd(TransferKind::Upload, digest, AddressTablePath);
    ASSERT_EQ(upEnd.size(), 148);
    EXPECT_EQ(upEnd.left(4), hex("59139400"));
    EXPECT_EQ(upEnd.mid(4, 16), digest);
    EXPECT_EQ(upEnd.mid(20, 26), QByteArray("/mnt/nand1-1/UserAddrInfo") + '\0');
    EXPECT_EQ(upEnd.mid(46), QByteArray(102, '\0'));

    // A destination too long for its field keeps its terminator.
    const QByteArray longEnd = TransferEnd(TransferKind::Upload, digest, QByteArray(200, 'p'));
    EXPECT_EQ(longEnd.size(), 148);
    EXPECT_EQ(longEnd.at(147), '\0');
    EXPECT_EQ(longEnd.at(146), 'p');
}

TEST(BrindleFrameReader, SplitJoinedAndNoisyStreams)
{
    const QByteArray a = MakeFrame(0x82, "\0\0\0\0");
    const QByteArray b = MakeFrame(0x86);
    FrameReader r;
    // One frame split across two reads.
    r.feed(a.left(3));
    EXPECT_FALSE(r.next());
    r.feed(a.mid(3));
    EXPECT_EQ(r.next(), a);
    // Two frames in one read, with noise before each marker.
    r.feed(QByteArray("\x01\x02garbage") + a + QByteArray("\xff") + b);
    EXPECT_EQ(r.next(), a);
    EXPECT_EQ(r.next(), b);
    EXPECT_FALSE(r.next());
    EXPECT_EQ(r.size(), 0);
}

TEST(BrindleFrameReader, ImpossibleLengthsDoNotStallTheStream)
{
    FrameReader r;
    // Length 0, then length 65535 (more than the store holds), then a real frame.
    r.feed(hex("59850000") + hex("5985ffff") + MakeFrame(0x93));
    EXPECT_EQ(r.next(), MakeFrame(0x93));
    EXPECT_FALSE(r.next());
}

TEST(BrindleFrameReader, BytesBeyondTheStoreAreDropped)
{
    FrameReader r;
    EXPECT_EQ(r.feed(QByteArray(FrameReader::Capacity - 2, 'n')), FrameReader::Capacity - 2);
    EXPECT_EQ(r.feed(MakeFrame(0x86)), 2);
    EXPECT_FALSE(r.next()); // noise discarded, the cut frame waits
    EXPECT_EQ(r.feed(MakeFrame(0x86).mid(2)), 2);
    EXPECT_EQ(r.next(), MakeFrame(0x86));
}

TEST(BrindleNdbg, DatagramsAndChecks)
{
    EXPECT_EQ(NdbgDatagram(NdbgCommand::LoadAddressTable, 0), QByteArray("NDBG") + hex("0a00000000000000a7bbbdb8"));
    const QByteArray baud = NdbgDatagram(NdbgCommand::SetBaudRate, 9600);
    EXPECT_EQ(ParseNdbg(baud, NdbgCommand::SetBaudRate)->value, 9600u);
    // A valid check word for command 10 is no answer to command 20.
    EXPECT_FALSE(ParseNdbg(NdbgDatagram(NdbgCommand::LoadAddressTable, 9600), NdbgCommand::SetBaudRate));
    QByteArray broken = baud;
    broken[12] = char(broken[12] ^ 1);
    EXPECT_FALSE(ParseNdbg(broken));
    QByteArray wrongMagic = baud;
    wrongMagic[0] = 'M';
    EXPECT_FALSE(ParseNdbg(wrongMagic));
    EXPECT_FALSE(ParseNdbg(baud.left(15)));
}

TEST(BrindleSeal, LayoutAndOpening)
{
    const QByteArray challenge = hex("0102030405060708");
    const QByteArray text = "reboot";
    const quint32 r = 0x12345678;
    const QByteArray block = SealText(text, challenge, r);
    ASSERT_EQ(block.size(), text.size() + 32);
    const QByteArray b = QCryptographicHash::hash(hex("78563412"), QCryptographicHash::Md5);
    EXPECT_EQ(block.mid(8, 8), b.left(8));
    EXPECT_EQ(block.mid(24 + text.size(), 8), b.mid(8));
    // K[i] = A[i] ^ B[i]; the text bytes are xored with it.
    const QByteArray a = QCryptographicHash::hash(challenge, QCryptographicHash::Md5);
    for (int i = 0; i < text.size(); ++i)
        EXPECT_EQ(quint8(block[16 + i]), quint8(text[i] ^ a[i] ^ b[i]));
    const QByteArray c = QCryptographicHash::hash(text, QCryptographicHash::Md5);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(quint8(block[i]), quint8(c[i] ^ a[i] ^ b[i]));
        EXPECT_EQ(quint8(block[16 + text.size() + i]), quint8(c[8 + i] ^ a[8 + i] ^ b[8 + i]));
    }
    EXPECT_EQ(OpenSealedBlock(block, challenge), text);
    EXPECT_FALSE(OpenSealedBlock(block, hex("0102030405060709")));
    QByteArray tampered = block;
    tampered[17] = char(tampered[17] ^ 0x20);
    EXPECT_FALSE(OpenSealedBlock(tampered, challenge));

    const QByteArray frame = SealedFrame(FrameType::Command, FactoryResetCommandText(), QByteArray(8, '\0'), r);
    EXPECT_EQ(FactoryResetCommandText().size(), 291);
    EXPECT_EQ(frame.size(), 291 + 36);
    EXPECT_EQ(frame.left(4), hex("59054701"));
    EXPECT_EQ(OpenSealedBlock(QByteArrayView(frame).sliced(4), QByteArray(8, '\0')), FactoryResetCommandText());
}

TEST(BrindleFields, ConfigurationText)
{
    const NetworkFields f { QStringLiteral("04:0C:1B:14:16:0C"), QStringLiteral("192.168.1.99"),
        QStringLiteral("255.255.0.0"), QStringLiteral("192.168.1.1"), QStringLiteral("一号楼") };
    EXPECT_EQ(ConfigurationText(f),
        QByteArray("NICKNAME=") + hex("d2bbbac5c2a5")
            + "\r\nMAC=04:0C:1B:14:16:0C\r\nIPADDR=192.168.1.99\r\nNETMASK=255.255.0.0\r\nGATEWAY=192.168.1.1\r\n");
    // A line break in the alias cannot add a line to the converter's file.
    NetworkFields injected = f;
    injected.alias = QStringLiteral("a\r\nIPADDR=1.2.3.4");
    EXPECT_TRUE(ConfigurationText(injected).startsWith("NICKNAME=aIPADDR=1.2.3.4\r\nMAC="));
}

struct TextCase {
    const char* name;
    const char16_t* text;
    bool valid;
};

class Ipv4Pattern : public testing::TestWithParam<TextCase> { };
TEST_P(Ipv4Pattern, WholeText)
{
    EXPECT_EQ(IsValidIpv4(QString::fromUtf16(GetParam().text)), GetParam().valid);
}
INSTANTIATE_TEST_SUITE_P(BrindleFields, Ipv4Pattern,
    testing::Values(TextCase { "plain", u"192.168.3.100", true }, TextCase { "zeros", u"0.0.0.0", true },
        TextCase { "top", u"255.255.255.255", true }, TextCase { "leadingZero", u"01.2.3.4", true },
        TextCase { "over255", u"256.1.1.1", false }, TextCase { "threeParts", u"1.2.3", false },
        TextCase { "trailingLineFeed", u"1.2.3.4\n", false }, TextCase { "space", u" 1.2.3.4", false },
        TextCase { "fullwidthDigits", u"１.2.3.4", false }, TextCase { "empty", u"", false }),
    [](const auto& info) { return std::string(info.param.name); });

class MacPattern : public testing::TestWithParam<TextCase> { };
TEST_P(MacPattern, WholeText)
{
    EXPECT_EQ(IsValidMac(QString::fromUtf16(GetParam().text)), GetParam().valid);
}
INSTANTIATE_TEST_SUITE_P(BrindleFields, MacPattern,
    testing::Values(TextCase { "first00", u"00:12:34:56:78:90", true },
        TextCase { "first04", u"04:0C:1B:14:16:0C", true }, TextCase { "first08", u"08:00:00:00:00:00", true },
        TextCase { "first0C", u"0C:00:00:00:00:00", true }, TextCase { "first0c", u"0c:ab:cd:ef:00:11", true },
        TextCase { "firstFC", u"FC:00:00:00:00:00", true }, TextCase { "first02", u"02:00:00:00:00:00", false },
        TextCase { "first01", u"01:00:00:00:00:00", false }, TextCase { "dashes", u"00-12-34-56-78-90", false },
        TextCase { "fiveOctets", u"00:12:34:56:78", false },
        TextCase { "trailingLineFeed", u"00:12:34:56:78:90\n", false }),
    [](const auto& info) { return std::string(info.param.name); });

struct InetCase {
    const char* name;
    const char* text;
    std::optional<quint32> value;
};

class InetAddrRules : public testing::TestWithParam<InetCase> { };
TEST_P(InetAddrRules, Converts)
{
    EXPECT_EQ(InetAddr(QByteArrayView(GetParam().text)), GetParam().value);
}
INSTANTIATE_TEST_SUITE_P(BrindleFields, InetAddrRules,
    testing::Values(InetCase { "dotted", "192.168.1.99", 0xC0A80163u },
        InetCase { "threeParts", "10.1.300", 0x0A01012Cu }, InetCase { "twoParts", "127.1", 0x7F000001u },
        InetCase { "onePart", "3232235876", 0xC0A80164u }, InetCase { "hexAndOctal", "0x7f.0.0.010", 0x7F000008u },
        InetCase { "upperHex", "0XC0.0xA8.1.1", 0xC0A80101u },
        InetCase { "trailingSpaceEnds", "1.2.3.4 rest", 0x01020304u },
        InetCase { "allOnes", "255.255.255.255", 0xFFFFFFFFu }, InetCase { "octet256", "1.2.3.256", std::nullopt },
        InetCase { "partOver255", "1.256.3.4", std::nullopt }, InetCase { "badOctal", "1.2.3.08", std::nullopt },
        InetCase { "fiveParts", "1.2.3.4.5", std::nullopt }, InetCase { "trailingDot", "1.2.3.", std::nullopt },
        InetCase { "bareHexPrefix", "0x", std::nullopt }, InetCase { "letters", "abc", std::nullopt },
        InetCase { "empty", "", std::nullopt }, InetCase { "over32Bits", "4294967296", std::nullopt },
        InetCase { "trailingJunk", "1.2.3.4x", std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

struct StrictCase {
    const char* name;
    const char16_t* text;
    std::optional<quint32> value;
};

// The one reading of a typed address: what the field checks pass is what the
// target, the auto-increment and the address table use.
class StrictIpv4 : public testing::TestWithParam<StrictCase> { };
TEST_P(StrictIpv4, ReadsOnlyFourDecimalParts)
{
    const QString text = QString::fromUtf16(GetParam().text);
    EXPECT_EQ(ParseIpv4(text), GetParam().value);
    EXPECT_EQ(IsValidIpv4(text), GetParam().value.has_value());
    const std::optional<QHostAddress> target = Commands::TargetAddress(text);
    if (GetParam().value && *GetParam().value != 0xFFFFFFFFu)
        EXPECT_EQ(target, QHostAddress(*GetParam().value));
    else
        EXPECT_FALSE(target); // nothing is sent
}
INSTANTIATE_TEST_SUITE_P(BrindleFields, StrictIpv4,
    testing::Values(StrictCase { "plain", u"192.168.3.100", 0xC0A80364u },
        StrictCase { "leadingZeroIsDecimal", u"08.1.1.09", 0x08010109u },
        StrictCase { "allOnesIsNoTarget", u"255.255.255.255", 0xFFFFFFFFu },
        StrictCase { "threeDigitLeadingZero", u"010.1.1.1", std::nullopt },
        StrictCase { "bareHexPrefix", u"0x.1", std::nullopt }, StrictCase { "hex", u"0x7f.0.0.1", std::nullopt },
        StrictCase { "threeParts", u"10.1.300", std::nullopt }, StrictCase { "twoParts", u"127.1", std::nullopt },
        StrictCase { "onePart", u"3232235876", std::nullopt }, StrictCase { "fourDigits", u"1234.1.1.1", std::nullopt },
        StrictCase { "textAfterBlank", u"1.2.3.4 x", std::nullopt },
        StrictCase { "trailingDot", u"1.2.3.4.", std::nullopt }, StrictCase { "emptyPart", u"1..2.3", std::nullopt },
        StrictCase { "over255", u"1.2.3.256", std::nullopt }, StrictCase { "fullwidth", u"１.2.3.4", std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrindleFields, NextIpAddress)
{
    const std::pair<const char16_t*, const char16_t*> rows[] = {
        { u"192.168.1.254", u"192.168.2.1" },
        { u"10.0.0.1", u"10.0.0.2" },
        { u"10.0.0.255", u"10.0.1.1" },
        { u"255.255.255.254", u"0.0.0.1" },
    };
    for (const auto& [from, to] : rows)
        EXPECT_EQ(NextIpAddress(QString::fromUtf16(from)), QString::fromUtf16(to))
            << QString::fromUtf16(from).toStdString();
    EXPECT_FALSE(NextIpAddress(QStringLiteral("no address")));
}

TEST(BrindleFields, TimeDerivedMacAndBaudText)
{
    EXPECT_EQ(TimeDerivedMac(QDateTime(QDate(2026, 12, 27), QTime(20, 22, 12))), QStringLiteral("04:0C:1B:14:16:0C"));
    EXPECT_EQ(TimeDerivedMac(QDateTime(QDate(2025, 1, 2), QTime(0, 0, 59))), QStringLiteral("00:01:02:00:00:3B"));
    EXPECT_TRUE(IsValidMac(TimeDerivedMac(QDateTime(QDate(2027, 6, 30), QTime(23, 59, 59)))));

    EXPECT_EQ(BaudRateFromText(QStringLiteral("115200")), 115200u);
    EXPECT_EQ(BaudRateFromText(QStringLiteral(" 9600 bps")), 9600u);
    EXPECT_EQ(BaudRateFromText(QStringLiteral("fast")), 0u);
    EXPECT_EQ(BaudRateFromText(QString()), 0u);
}
