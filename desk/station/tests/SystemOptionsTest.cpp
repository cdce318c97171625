/*
 * Checks the values behind the options window: taken from a settings record, edited, judged and
 * stored back, with the settings file as the final witness. LoadOptionValues() makes the values
 * and clears RecordEnabled in the record it is given. OptionValuesProblem() compares edited values
 * with the loaded ones and returns a text when they cannot be stored, so it is asked before
 * StoreOptionValues() writes them into the record. Tables of rows supply the records, port names
 * and edits.
 */
#include "station/SystemOptions.h"

#include "shell/SettingsFile.h"
#include "shell/SystemInfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace desk::test {
namespace {

namespace L = SystemInfoLayout;

// A file that cannot be opened reads as empty, so callers check the size before they compare
// contents.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A record with every field the window edits away from its default, the
// reserved stretches filled, so a field written to the wrong place or a
// reserved byte lost shows in the file.
SystemInfo everyFieldSet()
{
    SystemInfo r = DefaultSettings();
    QByteArray reserved(r.Size - L::Reserved, '\0');
    for (qsizetype i = 0; i < reserved.size(); ++i)
        reserved[i] = static_cast<char>(i * 7 + 3);
    QByteArray bytes = r.bytes();
    bytes.replace(L::Reserved, reserved.size(), reserved);
    // Two bytes within the record, apart from the reserved stretch at its end.
    bytes[1070] = '\x5a';
    bytes[1157] = '\x5b';
    // Comes before the setters, because it replaces the whole record and would wipe out what they
    // had set.
    r.overwrite(bytes);
    r.setMusicFile(QStringLiteral("D:\\声音\\门铃 1.wav"));
    r.setMapFile(QStringLiteral("D:\\地图\\小区.bmp"));
    r.setTitlePicture(QStringLiteral("D:\\图片\\欢迎.jpg"));
    r.setTitleText(QStringLiteral("欢迎使用 \"东方花园\" 100% 管理"));
    r.setFrameColour(0x00FF8000);
    r.setShowLocationBox(true);
    r.setColourAllBoxes(true);
    r.setHistoryDays(365);
    r.setPatrolSeconds(15);
    for (int i = 0; i < 5; ++i)
        r.setAlarmName(i, QStringLiteral("防区%1").arg(i + 1));
    r.setSavePictureEnabled(true);
    r.setRecordSeconds(30);
    r.setSavePictureSeconds(45);
    r.setUseRs485(true);
    r.setUseCheckByte(false);
    r.setBaudRate(2400);
    // Neither COM1 nor COM2, so the name has to pass through the free-text port field.
    r.setComPort(QStringLiteral("COM7"));
    r.setAVConfigPath(QStringLiteral("/opt/av config/run it.sh"));
    return r;
}

struct RoundTripRow {
    const char* name;
    // A function rather than a record, so the record is built when the test runs and not while the
    // parameters are listed.
    std::function<SystemInfo()> make;
};

class OptionsRoundTrip : public ::testing::TestWithParam<RoundTripRow> { };

// Loading the window's values and storing them again changes nothing in the
// settings file but RecordEnabled, which is always false afterwards.
TEST_P(OptionsRoundTrip, ThroughTheSettingsFileLeavesEveryByteButRecordEnabled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first.dat"));
    const QString second = dir.filePath(QStringLiteral("second.dat"));
    ASSERT_TRUE(SaveSettings(first, GetParam().make()));

    SystemInfo record;
    ASSERT_TRUE(LoadSettings(first, record));
    const SystemOptionValues shown = LoadOptionValues(record);
    // LoadOptionValues() changes the record it reads from, so the flag is off even if the values
    // are not stored afterwards.
    EXPECT_FALSE(record.RecordEnabled()) << "cleared as the window opens";
    EXPECT_FALSE(shown.recordEnabled);
    // The same values on both sides stand for an operator who edited nothing. That must not be
    // refused, even when a stored text cannot be decoded.
    EXPECT_TRUE(OptionValuesProblem(shown, shown).isEmpty()) << OptionValuesProblem(shown, shown).toStdString();
    StoreOptionValues(shown, record);
    ASSERT_TRUE(SaveSettings(second, record));

    QByteArray expected = fileBytes(first);
    // Also makes sure that the index on the next line lies inside the array.
    ASSERT_EQ(expected.size(), SettingsFileLayout::FileSize);
    // The expected file is the first one with this single byte set to zero; the record starts
    // right after the header.
    expected[SettingsFileLayout::HeaderSize + L::RecordEnabled] = '\0';
    const QByteArray written = fileBytes(second);
    ASSERT_EQ(written.size(), expected.size());
    // Compares byte by byte to name the first wrong place as an offset in the record; a negative
    // number means the header.
    for (qsizetype i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], expected[i]) << "record byte " << i - SettingsFileLayout::HeaderSize;
}

INSTANTIATE_TEST_SUITE_P(Records, OptionsRoundTrip,
    ::testing::Values(RoundTripRow { "Defaults", [] { return DefaultSettings(); } },
        RoundTripRow { "EveryFieldSet", [] { return everyFieldSet(); } },
        RoundTripRow { "RecordingWasOn",
            [] {
                SystemInfo r = everyFieldSet();
                // Puts a set flag into the first file, so that this row shows it being cleared.
                r.setRecordEnabled(true);
                return r;
            } },
        // Bytes no GBK decoder gives back and a length field that does not
        // match its text: a field the operator did not touch keeps them.
        RoundTripRow { "UndecodableTextsAndOddLengths",
            [] {
                SystemInfo r = everyFieldSet();
                QByteArray bytes = r.bytes();
                bytes.replace(L::MusicFile, 4, QByteArray("\xff\xfe\x80\x41", 4));
                // everyFieldSet() stored a path of 18 GBK bytes, and this length says otherwise.
                // Recomputing it on storing would change the file.
                bytes.replace(L::MusicFileLen, 4, QByteArray("\x63\x00\x00\x00", 4));
                bytes.replace(L::AlarmNames, 3, QByteArray("\x81\x20\xff", 3));
                r.overwrite(bytes);
                return r;
            } },
        RoundTripRow { "OutOfRangeNumbers",
            [] {
                SystemInfo r = everyFieldSet();
                // Storing untouched values must not correct a number without the operator's
                // knowledge, so these go back as they were.
                r.setHistoryDays(-5);
                r.setPatrolSeconds(-1);
                r.setBaudRate(4800);
                r.setFrameColour(0xFFFFFFFF);
                return r;
            } }),
    [](const auto& info) { return std::string(info.param.name); });

// Every value the operator changes lands in its own field, and only there.
TEST(OptionValues, EditsLandInTheirFieldsAndSurviveTheFile)
{
    SystemInfo record = DefaultSettings();
    SystemOptionValues v = LoadOptionValues(record);
    v.musicFile = QStringLiteral("C:\\a.wav");
    v.mapFile = QStringLiteral("C:\\map.bmp");
    v.titlePicture = QStringLiteral("C:\\t.jpg");
    v.titleText = QStringLiteral("新标题");
    v.frameColour = 0x0000FF;
    v.showLocationBox = true;
    v.colourAllBoxes = true;
    v.historyDays = 30;
    v.patrolSeconds = 8;
    v.alarmNames = { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
        QStringLiteral("五号") };
    v.savePictureEnabled = true;
    v.recordSeconds = 11;
    v.savePictureSeconds = 12;
    v.useRs485 = true;
    v.useCheckByte = false;
    v.baudRate = 1200;
    // With Other, the name to store comes from otherComPort, here COM9.
    v.comPort = ComPortChoice::Other;
    v.otherComPort = QStringLiteral("COM9");
    v.avConfigPath = QStringLiteral("/usr/local/bin/avconfig");
    // A second load from the unchanged record gives the values to compare with, since v has been
    // edited.
    ASSERT_TRUE(OptionValuesProblem(v, LoadOptionValues(record)).isEmpty());
    StoreOptionValues(v, record);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.dat"));
    ASSERT_TRUE(SaveSettings(path, record));
    SystemInfo back;
    ASSERT_TRUE(LoadSettings(path, back));
    EXPECT_EQ(back, record);
    const SystemOptionValues read = LoadOptionValues(back);
    // Loading what was stored gives the edited values again, so no field was cut, swapped or left
    // out on the way.
    EXPECT_EQ(read, v);
    EXPECT_EQ(back.ComPort(), QStringLiteral("COM9"));
    // C:\a.wav is 8 characters of one byte each.
    EXPECT_EQ(back.MusicFileLen(), 8);
    // Three Chinese characters at two bytes each; the length counts bytes, not characters.
    EXPECT_EQ(back.TitleTextLen(), 6) << "GBK bytes";
    EXPECT_EQ(back.RemotePort(), 10001) << "the window does not edit the ports";
    EXPECT_EQ(back.ConverterIp(), DefaultSettings().ConverterIp());
}

// A stored port name, the choice and free text the window shows for it, and the name stored again
// when nothing is edited.
struct PortRow {
    const char* name;
    const char16_t* stored;
    ComPortChoice choice;
    const char16_t* other;
    const char16_t* written;
};

class ComPorts : public ::testing::TestWithParam<PortRow> { };

TEST_P(ComPorts, ChoiceFromTheStoredNameAndBack)
{
    const PortRow& row = GetParam();
    QString other;
    // Matching is exact: COM1 and COM2 have choices of their own, and "com1" goes to Other with
    // its spelling kept. An empty name counts as Com1 and is the one row that comes back
    // different, as COM1.
    const ComPortChoice choice = ChooseComPort(QString::fromUtf16(row.stored), &other);
    EXPECT_EQ(choice, row.choice);
    EXPECT_EQ(other, QString::fromUtf16(row.other));
    SystemInfo record = DefaultSettings();
    record.setComPort(QString::fromUtf16(row.stored));
    SystemOptionValues v = LoadOptionValues(record);
    StoreOptionValues(v, record);
    EXPECT_EQ(record.ComPort(), QString::fromUtf16(row.written));
}

INSTANTIATE_TEST_SUITE_P(Names, ComPorts,
    ::testing::Values(PortRow { "Empty", u"", ComPortChoice::Com1, u"", u"COM1" },
        PortRow { "Com1", u"COM1", ComPortChoice::Com1, u"", u"COM1" },
        PortRow { "Com2", u"COM2", ComPortChoice::Com2, u"", u"COM2" },
        PortRow { "Com7", u"COM7", ComPortChoice::Other, u"COM7", u"COM7" },
        PortRow { "LowerCase", u"com1", ComPortChoice::Other, u"com1", u"com1" }),
    [](const auto& info) { return std::string(info.param.name); });

struct ProblemRow {
    const char* name;
    // Changes one thing in otherwise valid loaded values, so a refusal can come from nothing else.
    std::function<void(SystemOptionValues&)> edit;
    bool refused;
};

class OptionProblems : public ::testing::TestWithParam<ProblemRow> { };

// A text that would be cut or changed on its way into its field is refused
// before anything is stored.
TEST_P(OptionProblems, RefusedBeforeTheRecordChanges)
{
    SystemInfo record = everyFieldSet();
    const SystemOptionValues loaded = LoadOptionValues(record);
    // Edits go into a copy, because the check needs the loaded values as they were.
    SystemOptionValues v = loaded;
    GetParam().edit(v);
    EXPECT_EQ(!OptionValuesProblem(v, loaded).isEmpty(), GetParam().refused)
        << OptionValuesProblem(v, loaded).toStdString();
}

// The limits count GBK bytes: an alarm name of four Chinese characters takes 8 and passes, while
// five, or ten letters, take 10 and are refused. A path may have 255 bytes but not 256. An emoji
// has no GBK code and would be changed on storing.
INSTANTIATE_TEST_SUITE_P(Values, OptionProblems,
    ::testing::Values(
        ProblemRow { "AlarmNameOfFourHanzi", [](auto& v) { v.alarmNames[0] = QStringLiteral("一二三四"); }, false },
        ProblemRow { "AlarmNameOfFiveHanzi", [](auto& v) { v.alarmNames[4] = QStringLiteral("一二三四五"); }, true },
        ProblemRow { "AlarmNameOfTenLetters", [](auto& v) { v.alarmNames[2] = QStringLiteral("abcdefghij"); }, true },
        ProblemRow { "EmojiInThePath", [](auto& v) { v.avConfigPath = QStringLiteral("/opt/\U0001F600.sh"); }, true },
        ProblemRow {
            "QuotesAndPercent", [](auto& v) { v.titleText = QStringLiteral("it's \"100%\" ok; drop table"); }, false },
        ProblemRow { "TitleOf10000Characters", [](auto& v) { v.titleText = QString(10000, u'x'); }, true },
        ProblemRow { "PathOf255Bytes", [](auto& v) { v.mapFile = QString(255, u'm'); }, false },
        ProblemRow { "PathOf256Bytes", [](auto& v) { v.mapFile = QString(256, u'm'); }, true },
        ProblemRow { "OtherPortWithoutName",
            [](auto& v) {
                v.comPort = ComPortChoice::Other;
                // Blanks alone do not count as a name.
                v.otherComPort = QStringLiteral("  ");
            },
            true },
        ProblemRow { "OtherPortTooLong",
            [](auto& v) {
                v.comPort = ComPortChoice::Other;
                // Five characters are too many for the port field, while the four of COM9 are
                // stored whole in the test above.
                v.otherComPort = QStringLiteral("COM10");
            },
            true },
        ProblemRow { "NulInATitle", [](auto& v) { v.titleText = QString(QChar(u'a')) + QChar(u'\0'); }, true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace desk::test
