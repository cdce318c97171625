#include "shell/SystemInfo.h"
#include "shell/Gbk.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace desk;

namespace {

quint32 u32At(const SystemInfo& r, qsizetype offset)
{
    return qFromLittleEndian<quint32>(r.bytes().constData() + offset);
}

// Each row writes one field through its setter and names where its bytes must
// land; the check also proves nothing else in the record moved.
struct FieldRow {
    const char* name;
    std::function<void(SystemInfo&)> set;
    qsizetype offset;
    QByteArray expected;
    qsizetype lenOffset = -1; // the text's length field, when it has one
};

void PrintTo(const FieldRow& row, std::ostream* os)
{
    *os << row.name;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

class SystemInfoField : public ::testing::TestWithParam<FieldRow> { };

TEST_P(SystemInfoField, LandsAtItsOffsetAndNowhereElse)
{
    const FieldRow& row = GetParam();
    SystemInfo record;
    row.set(record);
    QByteArray expected(SystemInfo::Size, '\0');
    expected.replace(row.offset, row.expected.size(), row.expected);
    if (row.lenOffset >= 0)
        expected.replace(row.lenOffset, 4, le32(static_cast<quint32>(row.expected.size())));
    ASSERT_EQ(record.bytes().size(), SystemInfo::Size);
    EXPECT_EQ(record.bytes(), expected);
}

const QByteArray octets = le32(10) + le32(20) + le32(30) + le32(40);

INSTANTIATE_TEST_SUITE_P(Layout, SystemInfoField,
    ::testing::Values(FieldRow { "ConverterIp",
                          [](SystemInfo& r) {
                              r.setConverterIp({ 10, 20, 30, 40 });
                          },
                          0, octets },
        FieldRow { "RemotePort", [](SystemInfo& r) { r.setRemotePort(10001); }, 16, le32(10001) },
        FieldRow { "LocalPort", [](SystemInfo& r) { r.setLocalPort(10000); }, 20, le32(10000) },
        FieldRow {
            "MusicFile", [](SystemInfo& r) { r.setMusicFile(QStringLiteral("a.wav")); }, 24, QByteArray("a.wav"), 280 },
        FieldRow { "MapFile", [](SystemInfo& r) { r.setMapFile(QStringLiteral("m")); }, 284, QByteArray("m"), 540 },
        FieldRow {
            "TitlePicture", [](SystemInfo& r) { r.setTitlePicture(QStringLiteral("p")); }, 544, QByteArray("p"), 800 },
        FieldRow {
            "TitleText", [](SystemInfo& r) { r.setTitleText(QStringLiteral("t")); }, 804, QByteArray("t"), 1060 },
        FieldRow { "FrameColour", [](SystemInfo& r) { r.setFrameColour(0x80000005u); }, 1064, le32(0x80000005u) },
        FieldRow { "ShowLocationBox", [](SystemInfo& r) { r.setShowLocationBox(true); }, 1068, QByteArray("\1") },
        FieldRow { "ColourAllBoxes", [](SystemInfo& r) { r.setColourAllBoxes(true); }, 1069, QByteArray("\1") },
        FieldRow { "HistoryDays", [](SystemInfo& r) { r.setHistoryDays(90); }, 1072, le32(90) },
        FieldRow { "AlarmName0", [](SystemInfo& r) { r.setAlarmName(0, QStringLiteral("A")); }, 1076, QByteArray("A") },
        FieldRow { "AlarmName4", [](SystemInfo& r) { r.setAlarmName(4, QStringLiteral("E")); }, 1116, QByteArray("E") },
        FieldRow { "AlarmNameOutOfRange", [](SystemInfo& r) { r.setAlarmName(5, QStringLiteral("X")); }, 0, {} },
        FieldRow { "PatrolSeconds", [](SystemInfo& r) { r.setPatrolSeconds(7); }, 1128, le32(7) },
        FieldRow { "ManagementIp",
            [](SystemInfo& r) {
                r.setManagementIp({ 10, 20, 30, 40 });
            },
            1132, octets },
        FieldRow { "RecordEnabled", [](SystemInfo& r) { r.setRecordEnabled(true); }, 1156, QByteArray("\1") },
        FieldRow { "RecordSeconds", [](SystemInfo& r) { r.setRecordSeconds(3); }, 1160, le32(3) },
        FieldRow { "SavePictureEnabled", [](SystemInfo& r) { r.setSavePictureEnabled(true); }, 1164, QByteArray("\1") },
        FieldRow { "SavePictureSeconds", [](SystemInfo& r) { r.setSavePictureSeconds(4); }, 1168, le32(4) },
        FieldRow { "BaudRate", [](SystemInfo& r) { r.setBaudRate(9600); }, 1172, le32(9600) },
        FieldRow { "ComPort", [](SystemInfo& r) { r.setComPort(QStringLiteral("COM1")); }, 1176, QByteArray("COM1") },
        FieldRow { "UseRs485", [](SystemInfo& r) { r.setUseRs485(true); }, 1184, QByteArray("\1") },
        FieldRow {
            "AVConfigPath", [](SystemInfo& r) { r.setAVConfigPath(QStringLiteral("c")); }, 1185, QByteArray("c") },
        FieldRow { "UseCheckByte", [](SystemInfo& r) { r.setUseCheckByte(true); }, 1441, QByteArray("\1") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemInfoText, LengthFieldsFollowTheGbkText)
{
    SystemInfo r;
    r.setMusicFile(QStringLiteral("a.wav"));
    r.setMapFile(QStringLiteral("地图.bmp"));
    r.setTitlePicture(QStringLiteral("欢迎"));
    r.setTitleText(QStringLiteral("智能楼宇"));
    EXPECT_EQ(u32At(r, 280), 5u);
    EXPECT_EQ(r.MapFileLen(), 8);
    EXPECT_EQ(u32At(r, 800), 4u);
    EXPECT_EQ(r.TitleTextLen(), 8);
    EXPECT_EQ(r.bytes().mid(804, 9), toGbk(QStringLiteral("智能楼宇")) + '\0');
    EXPECT_EQ(r.TitleText(), QStringLiteral("智能楼宇"));
    EXPECT_EQ(r.MapFile(), QStringLiteral("地图.bmp"));
}

TEST(SystemInfoText, ShorterTextClearsTheRestOfTheField)
{
    SystemInfo r;
    r.setTitleText(QStringLiteral("a long welcome title"));
    r.setTitleText(QStringLiteral("short"));
    EXPECT_EQ(r.TitleText(), QStringLiteral("short"));
    EXPECT_EQ(r.bytes().mid(804, 256), QByteArray("short") + QByteArray(251, '\0'));
}

// Texts too long for their field keep the leading whole characters and the
// terminating zero; a two-byte character is never cut in half.
struct CutRow {
    const char* name;
    std::function<void(SystemInfo&, const QString&)> set;
    std::function<QString(const SystemInfo&)> get;
    QString input;
    QString kept;
};

class SystemInfoCut : public ::testing::TestWithParam<CutRow> { };

TEST_P(SystemInfoCut, KeepsWholeCharactersAndTheZero)
{
    const CutRow& row = GetParam();
    SystemInfo r;
    row.set(r, row.input);
    EXPECT_EQ(row.get(r), row.kept);
}

INSTANTIATE_TEST_SUITE_P(Fields, SystemInfoCut,
    ::testing::Values(CutRow { "TitleAscii", &SystemInfo::setTitleText, &SystemInfo::TitleText,
                          QString(300, QLatin1Char('x')), QString(255, QLatin1Char('x')) },
        CutRow { "TitleChinese", &SystemInfo::setTitleText, &SystemInfo::TitleText, QString(200, QChar(0x697C)),
            QString(127, QChar(0x697C)) },
        CutRow { "AlarmNineBytes", [](SystemInfo& r, const QString& t) { r.setAlarmName(2, t); },
            [](const SystemInfo& r) { return r.AlarmName(2); }, QStringLiteral("1234567890"),
            QStringLiteral("123456789") },
        CutRow { "AlarmChinese", [](SystemInfo& r, const QString& t) { r.setAlarmName(1, t); },
            [](const SystemInfo& r) { return r.AlarmName(1); }, QStringLiteral("消防报警端口"),
            QStringLiteral("消防报警") },
        CutRow { "ComPort", &SystemInfo::setComPort, &SystemInfo::ComPort, QStringLiteral("COM10"),
            QStringLiteral("COM1") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemInfoText, NeighbouringAlarmNamesStayApart)
{
    SystemInfo r;
    for (int i = 0; i < 5; ++i)
        r.setAlarmName(i, QStringLiteral("端口%1xxxxxxx").arg(i + 1));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r.AlarmName(i), QStringLiteral("端口%1xxxx").arg(i + 1)) << i;
    EXPECT_EQ(r.bytes().at(1126), '\0');
}

TEST(SystemInfoText, FieldWithoutTerminatorReadsToItsEnd)
{
    SystemInfo r;
    QByteArray bytes = r.bytes();
    bytes.replace(1176, 5, "COM12");
    bytes[1181] = 'Z'; // reserved byte after the field must not leak in
    r.overwrite(bytes);
    EXPECT_EQ(r.ComPort(), QStringLiteral("COM12"));
}

TEST(SystemInfoBytes, OverwriteLeavesTheTailAndIgnoresExtra)
{
    SystemInfo r;
    r.setUseCheckByte(true);
    r.overwrite(QByteArray(100, '\x7F'));
    EXPECT_EQ(r.bytes().at(99), '\x7F');
    EXPECT_EQ(r.bytes().at(100), '\0');
    EXPECT_TRUE(r.UseCheckByte());
    r.overwrite(QByteArray(SystemInfo::Size + 10, '\x01'));
    EXPECT_EQ(r.bytes().size(), SystemInfo::Size);
}

} // namespace
