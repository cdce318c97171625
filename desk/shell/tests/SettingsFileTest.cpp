/*
 * Tests saving and loading of the fixed-size settings record, and the start-up routine built on
 * top of them. A file is a 513-byte header followed by the record's bytes; helpers build good
 * files and damaged variants from a record with a known byte pattern. The plain load tests demand
 * all or nothing: a whole record is taken, or the one in memory stays untouched. The start-up
 * tests add a scripted prompt and a fixed clock, and expect a usable record on every path: the
 * file's own, or the defaults. Failed saves are checked for leaving the previous file in place.
 */
#include "shell/SettingsFile.h"
#include "shell/Clock.h"
#include "shell/Prompt.h"
#include "testkit/ManualClock.h"
#include "testkit/ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace desk;

namespace {

namespace F = SettingsFileLayout;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A short write counts as failure, so a test never goes on with a file other than the one it meant
// to prepare.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A record whose every byte is known, including the reserved stretches.
SystemInfo patterned()
{
    QByteArray bytes(SystemInfo::Size, '\0');
    // Byte 0 is 3, byte 1 is 10, and the sequence repeats after 256 bytes because 7 is odd. A
    // shifted or zeroed stretch therefore shows up in a comparison.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    SystemInfo r;
    r.overwrite(bytes);
    return r;
}

// Put together by hand and not through SaveSettings, so the save tests have something independent
// to compare with. The result is 513 + 66980 = 67493 bytes.
QByteArray goodFile(const SystemInfo& record)
{
    return SettingsFileHeader() + record.bytes();
}

class SettingsFileTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("SystemInfo.dat")) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(SettingsFileTest, HeaderHasSignatureAndVersion)
{
    const QByteArray h = SettingsFileHeader();
    // 19 signature bytes, 237 unused, the version byte at 256, and 256 unused again: 19 + 237 + 1
    // + 256 = 513.
    ASSERT_EQ(h.size(), 513);
    EXPECT_EQ(h.first(19), QByteArray("MeadowlarkHallDesk\x01"));
    EXPECT_EQ(h.at(256), '\x01');
    // Everything but the signature and the version byte must be zero, which also means neither of
    // those contains a zero.
    EXPECT_EQ(h.count('\0'), 513 - 19 - 1);
}

TEST_F(SettingsFileTest, SaveThenLoadGivesTheSameBytesReservedIncluded)
{
    const SystemInfo record = patterned();
    ASSERT_TRUE(SaveSettings(path(), record));
    // Compares the raw file before loading it, since a save and a load with the same mistake would
    // still agree with each other.
    EXPECT_EQ(readAll(path()), goodFile(record));
    SystemInfo loaded;
    ASSERT_TRUE(LoadSettings(path(), loaded));
    EXPECT_EQ(loaded, record);
    // and straight back out: the reserved stretch after UseCheckByte survives
    ASSERT_TRUE(SaveSettings(path(), loaded));
    // The reserved stretch starts at record offset 1442, which is offset 1955 in the file.
    EXPECT_EQ(readAll(path()).sliced(513 + 1442), record.bytes().sliced(1442));
}

// What lies on disk, and what LoadSettings must make of it. A refused file
// leaves the record exactly as it was; a record cut short is refused, since
// the fields it lacks would keep whatever the record held.
struct LoadRow {
    const char* name;
    // A function and not a byte array, so the file's bytes are built when the test runs.
    std::function<QByteArray()> file;
    bool loads;
    qsizetype bytesTaken; // of the patterned record, when it loads
};

class SettingsLoad : public SettingsFileTest, public ::testing::WithParamInterface<LoadRow> { };

TEST_P(SettingsLoad, LoadsOrLeavesTheRecord)
{
    const LoadRow& row = GetParam();
    ASSERT_TRUE(writeAll(path(), row.file()));
    SystemInfo record = DefaultSettings();
    // Makes the record differ from the defaults as well as from the file, so a refusal that reset
    // it to the defaults would be caught too.
    record.setTitleText(QStringLiteral("在内存中"));
    const SystemInfo before = record;
    QString error;
    EXPECT_EQ(LoadSettings(path(), record, &error), row.loads) << error.toStdString();
    if (!row.loads) {
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(record, before);
        return;
    }
    QByteArray expected = before.bytes();
    // The bytes taken from the file replace the front of the old record; whatever lies beyond them
    // must be unchanged. With the full size, nothing of the old record is left.
    expected.replace(0, row.bytesTaken, patterned().bytes().first(row.bytesTaken));
    EXPECT_EQ(record.bytes(), expected);
}

QByteArray withVersion(char v)
{
    QByteArray f = goodFile(patterned());
    // Offset 256 is the version byte; the rest of the file stays good, so the version alone can
    // cause a refusal.
    f[256] = v;
    return f;
}

// The lengths close in on the exact size: 67492 bytes are refused, 67493 load, and 72493 load with
// the extra 5000 ignored. Versions 0 and 2 lie on either side of the accepted 1.
INSTANTIATE_TEST_SUITE_P(Files, SettingsLoad,
    ::testing::Values(LoadRow { "Whole", [] { return goodFile(patterned()); }, true, SystemInfo::Size },
        LoadRow { "Empty", [] { return QByteArray(); }, false, 0 },
        LoadRow { "HeaderOnly", [] { return SettingsFileHeader(); }, false, 0 },
        LoadRow { "HeaderCutShort", [] { return SettingsFileHeader().first(300); }, false, 0 },
        LoadRow { "SignatureOnly", [] { return SettingsFileHeader().first(19); }, false, 0 },
        LoadRow { "RecordCutShort", [] { return goodFile(patterned()).first(513 + 1000); }, false, 0 },
        LoadRow { "Record87Bytes", [] { return goodFile(patterned()).first(513 + 87); }, false, 0 },
        LoadRow { "RecordOneByteShort", [] { return goodFile(patterned()).chopped(1); }, false, 0 },
        LoadRow {
            "LongerThanARecord", [] { return goodFile(patterned()) + QByteArray(5000, 'x'); }, true, SystemInfo::Size },
        LoadRow { "NewerVersion", [] { return withVersion(2); }, false, 0 },
        LoadRow { "VersionZero", [] { return withVersion(0); }, false, 0 },
        LoadRow { "WrongSignature",
            [] {
                QByteArray f = goodFile(patterned());
                // Only the last signature byte changes, from 1 to 2, so a comparison that stopped
                // at the readable text would let this file through.
                f[18] = 0x02;
                return f;
            },
            false, 0 },
        LoadRow { "Garbage", [] { return QByteArray(70000, '\xA5'); }, false, 0 },
        LoadRow { "UnusedHeaderBytesIgnored",
            [] {
                QByteArray f = goodFile(patterned());
                // Fills offsets 19 to 255 here and 257 to 512 on the next line, leaving the
                // version byte at 256 between them alone.
                f.replace(19, 237, QByteArray(237, 'u'));
                f.replace(257, 256, QByteArray(256, 'v'));
                return f;
            },
            true, SystemInfo::Size }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, PathsThatNameNoFileAreRefused)
{
    SystemInfo record;
    EXPECT_FALSE(LoadSettings(QStringLiteral("   "), record));
    EXPECT_FALSE(LoadSettings(path(QStringLiteral("absent.dat")), record));
    EXPECT_FALSE(LoadSettings(m_dir.path(), record)); // a directory
    // The record began all zero, so this shows that none of the three refused loads wrote to it.
    EXPECT_EQ(record, SystemInfo());
    EXPECT_FALSE(SaveSettings(QStringLiteral(" "), record));
}

TEST_F(SettingsFileTest, SaveIntoMissingDirectoryFailsAndCreatesNothing)
{
    QString error;
    EXPECT_FALSE(SaveSettings(path(QStringLiteral("missing/SystemInfo.dat")), patterned(), &error));
    EXPECT_FALSE(error.isEmpty());
    // A save does not create parent folders, so a mistyped path leaves nothing behind.
    EXPECT_FALSE(QDir(path(QStringLiteral("missing"))).exists());
}

// A save that fails half-way (here: the file-size limit stops the write, as a
// full disk would) must leave the previous file as it was.
TEST_F(SettingsFileTest, FailedWriteKeepsThePreviousFile)
{
    // The old and the new record must differ, otherwise an overwritten file would look like a
    // preserved one.
    const SystemInfo old = DefaultSettings();
    ASSERT_TRUE(SaveSettings(path(), old));
    const QByteArray before = readAll(path());

    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Without this, exceeding the limit would end the test process by signal instead of making the
    // write fail.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 4096 bytes hold the header and part of the record, so a 67493-byte save starts well and then
    // stops in the middle.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool saved_ok = SaveSettings(path(), patterned(), &error);
    // The limit is lifted before any check runs, because it applies to every file the process
    // writes, including test output.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path()), before);
    // The failed save must also remove any temporary file it made; only the original name may
    // remain.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("SystemInfo.dat") });
}

// Prompt and clock are installed as pointers to members, so TearDown has to take them out again
// before the fixture is destroyed.
class SettingsStartup : public SettingsFileTest {
protected:
    void SetUp() override
    {
        installPrompt(&m_prompt);
        installClock(&m_clock);
    }
    void TearDown() override
    {
        installPrompt(nullptr);
        installClock(nullptr);
    }
    ScriptedPrompt m_prompt;
    // Standing still at this moment makes the time stamp in a kept copy's name predictable.
    ManualClock m_clock { QDateTime(QDate(2026, 2, 3), QTime(8, 5, 9)) };
};

TEST_F(SettingsStartup, MissingFileIsCreatedWithTheDefaults)
{
    SystemInfo record;
    const SettingsStartResult r = LoadSettingsAtStartup(path(), record);
    EXPECT_EQ(r.outcome, SettingsStart::Created);
    EXPECT_TRUE(m_prompt.shown().isEmpty());
    EXPECT_EQ(record, DefaultSettings());
    EXPECT_EQ(record.RemotePort(), 10001);
    EXPECT_EQ(record.LocalPort(), 10000);
    EXPECT_TRUE(record.UseCheckByte());
    // The defaults must reach the disk as well as the memory, so the next start finds a normal
    // file.
    EXPECT_EQ(readAll(path()), goodFile(DefaultSettings()));
}

TEST_F(SettingsStartup, MissingFileThatCannotBeCreatedRunsOnTheDefaults)
{
    SystemInfo record;
    // The folder "no" does not exist, so the file is absent and cannot be created either.
    const SettingsStartResult r = LoadSettingsAtStartup(path(QStringLiteral("no/SystemInfo.dat")), record);
    EXPECT_EQ(r.outcome, SettingsStart::CreateFailed);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(record, DefaultSettings());
}

TEST_F(SettingsStartup, ExistingFileIsReadAndTheCheckByteSwitchedOn)
{
    SystemInfo stored = patterned();
    stored.setUseCheckByte(false);
    stored.setRemotePort(2001);
    // The pattern's four bytes at this field read as about 1.75 thousand million days. Left alone,
    // start-up would replace the value and the comparison at the end would fail.
    stored.setHistoryDays(30); // the pattern's value is out of range
    ASSERT_TRUE(SaveSettings(path(), stored));
    SystemInfo record;
    const SettingsStartResult r = LoadSettingsAtStartup(path(), record);
    EXPECT_EQ(r.outcome, SettingsStart::Loaded);
    EXPECT_TRUE(m_prompt.shown().isEmpty());
    EXPECT_EQ(record.RemotePort(), 2001);
    EXPECT_TRUE(record.UseCheckByte());
    // Turns the stored record into the expected one: apart from the check byte, start-up must hand
    // over the file's fields unchanged.
    stored.setUseCheckByte(true);
    EXPECT_EQ(record, stored);
}

// Damaged files at start-up: each is refused, kept aside when it is a file,
// reported with the file's name on the second line, and the station runs on
// the defaults (a retention of 90 days, never the 0 of an unread record).
struct DamagedRow {
    const char* name;
    std::function<QByteArray()> file; // null: a folder stands where the file goes
};

class SettingsDamaged : public SettingsStartup, public ::testing::WithParamInterface<DamagedRow> { };

TEST_P(SettingsDamaged, RunsOnTheDefaultsAndKeepsTheFileAside)
{
    const DamagedRow& row = GetParam();
    // An empty std::function tests as false, which is how the folder row is recognised here and in
    // the branches below.
    const QByteArray bytes = row.file ? row.file() : QByteArray();
    if (row.file)
        ASSERT_TRUE(writeAll(path(), bytes));
    else
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("SystemInfo.dat")));

    SystemInfo record;
    const SettingsStartResult r = LoadSettingsAtStartup(path(), record);
    EXPECT_EQ(r.outcome, SettingsStart::Refused);
    EXPECT_FALSE(r.readFromFile());
    EXPECT_EQ(record, DefaultSettings());
    EXPECT_EQ(record.HistoryDays(), 90);
    ASSERT_EQ(m_prompt.shown().size(), 1);
    const QStringList lines = m_prompt.shown().at(0).text.split(QLatin1Char('\n'));
    // Exactly one line break: the headline first, then one line holding the path, the mention of
    // the defaults and what became of the file.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("打开项目文件失败"));
    EXPECT_TRUE(lines[1].contains(QDir::toNativeSeparators(path()))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("默认设置"))) << lines[1].toStdString();
    if (row.file) {
        EXPECT_EQ(readAll(r.keptCopy), bytes);
        // The operator has to be told where the refused file was kept, not only that it was
        // refused.
        EXPECT_TRUE(lines[1].contains(QDir::toNativeSeparators(r.keptCopy)));
    } else {
        // A folder is not copied aside; the message must say instead that it will not be
        // overwritten.
        EXPECT_TRUE(r.keptCopy.isEmpty());
        EXPECT_TRUE(lines[1].contains(QStringLiteral("不会覆盖")));
    }
}

// A xorshift generator with a fixed seed gives the same bytes on every run. The seed must not be
// zero, since shifts and exclusive-ors of zero stay zero. The array has the length of a full file,
// so its content and not its size must cause the refusal.
QByteArray randomBytes()
{
    QByteArray b(SettingsFileLayout::FileSize, '\0');
    quint32 x = 2463534242u;
    for (char& c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return b;
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsDamaged,
    ::testing::Values(DamagedRow { "Empty", [] { return QByteArray(); } },
        DamagedRow { "CutInsideTheHeader", [] { return SettingsFileHeader().first(200); } },
        DamagedRow { "HeaderOnly", [] { return SettingsFileHeader(); } },
        DamagedRow { "Record87Bytes", [] { return goodFile(patterned()).first(513 + 87); } },
        DamagedRow { "RecordOneByteShort", [] { return goodFile(patterned()).chopped(1); } },
        DamagedRow { "Random", [] { return randomBytes(); } },
        DamagedRow { "NewerVersion", [] { return withVersion(2); } }, DamagedRow { "Folder", nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

struct RetentionRow {
    const char* name;
    qint32 stored;
    qint32 used;
};

// Out-of-range days are corrected field by field: the file still counts as read, unlike a damaged
// one, which is dropped as a whole.
class SettingsRetention : public SettingsStartup, public ::testing::WithParamInterface<RetentionRow> { };

TEST_P(SettingsRetention, OutOfRangeTakesTheDefault)
{
    SystemInfo stored = DefaultSettings();
    stored.setHistoryDays(GetParam().stored);
    ASSERT_TRUE(SaveSettings(path(), stored));
    SystemInfo record;
    const SettingsStartResult r = LoadSettingsAtStartup(path(), record);
    EXPECT_TRUE(r.readFromFile());
    EXPECT_EQ(record.HistoryDays(), GetParam().used);
    // The flag is expected exactly when the value changed. That works because no out-of-range row
    // expects the number it stored.
    EXPECT_EQ(r.historyDaysReset, GetParam().stored != GetParam().used);
    // Correcting the retention is silent towards the operator; the result's flag is the only
    // report checked here.
    EXPECT_TRUE(m_prompt.shown().isEmpty());
}

// Both ends of the range are valid: 0 and 36500 (100 times 365) stay, while -1 and 36501, one step
// outside, become 90.
INSTANTIATE_TEST_SUITE_P(Days, SettingsRetention,
    ::testing::Values(RetentionRow { "Zero", 0, 0 }, RetentionRow { "HundredYears", 36500, 36500 },
        RetentionRow { "PastHundredYears", 36501, 90 }, RetentionRow { "Negative", -1, 90 },
        RetentionRow { "Huge", 2147483647, 90 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStartup, NewFileIsTheOwnersOnly)
{
    SystemInfo record;
    ASSERT_EQ(LoadSettingsAtStartup(path(), record).outcome, SettingsStart::Created);
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    // The mask drops the file-type bits of st_mode and leaves the permissions: read and write for
    // the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsStartup, RefusedFileIsReportedAndKeptAside)
{
    const QByteArray newer = withVersion(2);
    ASSERT_TRUE(writeAll(path(), newer));
    SystemInfo record;
    // A value that is neither the default 90 nor anything from the file, so the check below can
    // tell a reset record from one left alone.
    record.setHistoryDays(7);
    const SettingsStartResult r = LoadSettingsAtStartup(path(), record);
    EXPECT_EQ(r.outcome, SettingsStart::Refused);
    ASSERT_EQ(m_prompt.shown().size(), 1);
    EXPECT_TRUE(m_prompt.shown().at(0).text.startsWith(QStringLiteral("打开项目文件失败\n")));
    EXPECT_EQ(m_prompt.shown().at(0).buttons, PromptButtons::Ok);
    EXPECT_EQ(record.HistoryDays(), 90) << "the defaults, not the record as it was";
    EXPECT_EQ(record.RemotePort(), 10001);
    EXPECT_TRUE(record.UseCheckByte());
    // The copy's name is the file's name plus the clock's date and time, 2026-02-03 08:05:09, and
    // the suffix.
    EXPECT_EQ(r.keptCopy, path(QStringLiteral("SystemInfo.dat.20260203-080509.refused")));
    EXPECT_EQ(readAll(r.keptCopy), newer);

    // a second refusal in the same second keeps the first copy too
    const SettingsStartResult again = LoadSettingsAtStartup(path(), record);
    // The clock has not moved, so the second copy would get the same name and must choose another.
    EXPECT_NE(again.keptCopy, r.keptCopy);
    // The second start found the newer file again, so the first one left it at its path: it is
    // copied aside, not moved or replaced by the defaults.
    EXPECT_EQ(readAll(again.keptCopy), newer);
    EXPECT_EQ(readAll(r.keptCopy), newer);
}

} // namespace
