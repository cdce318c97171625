#include "shell/DataLocation.h"
#include "shell/StationOptions.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace desk;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class StationFilesTest : public ::testing::Test {
protected:
    QString program() const { return m_dir.filePath(QStringLiteral("program")); }
    QString appData() const { return m_dir.filePath(QStringLiteral("appdata")); }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(program())); }
    QTemporaryDir m_dir;
};

TEST_F(StationFilesTest, WritableProgramDirectoryHoldsTheData)
{
    const DataLocation at = DataLocation::choose(program(), &DataLocation::probeWritable, appData());
    EXPECT_TRUE(at.inProgramDirectory());
    EXPECT_EQ(at.directory(), program());
    EXPECT_EQ(at.databaseFile(), program() + QStringLiteral("/MyData.GRes"));
    EXPECT_EQ(at.settingsFile(), program() + QStringLiteral("/SystemInfo.dat"));
    EXPECT_EQ(at.optionsFile(), program() + QStringLiteral("/Desk.ini"));
    EXPECT_EQ(at.adDirectory(), program() + QStringLiteral("/ad"));
    // the probe leaves nothing behind
    EXPECT_TRUE(QDir(program()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(StationFilesTest, ReadOnlyProgramDirectoryMovesTheDataToAppData)
{
    QString asked;
    const DataLocation at = DataLocation::choose(
        program(),
        [&](const QString& dir) {
            asked = dir;
            return false;
        },
        appData());
    EXPECT_EQ(asked, program());
    EXPECT_FALSE(at.inProgramDirectory());
    EXPECT_EQ(at.settingsFile(), appData() + QStringLiteral("/SystemInfo.dat"));
    ASSERT_TRUE(at.createDirectories());
    for (const char* sub : { "Log", "Debug", "save" })
        EXPECT_TRUE(QDir(appData()).exists(QLatin1String(sub))) << sub;
    EXPECT_FALSE(QDir(program()).exists(QStringLiteral("Log")));
}

// A program in a system folder (an installed package) keeps its data in the
// user's folder even when the folder can be written, as it can for root.
struct SystemFolderRow {
    const char* name;
    const char* programDirectory;
    bool inProgramDirectory;
};

class SystemProgramFolder : public ::testing::TestWithParam<SystemFolderRow> { };

TEST_P(SystemProgramFolder, DecidesWhereTheDataLives)
{
    const SystemFolderRow& row = GetParam();
    const QString appData = QStringLiteral("/home/office/.local/share/buildingdesk");
    bool asked = false;
    const DataLocation at = DataLocation::choose(
        QLatin1String(row.programDirectory),
        [&](const QString&) {
            asked = true;
            return true;
        },
        appData);
    EXPECT_EQ(at.inProgramDirectory(), row.inProgramDirectory);
    EXPECT_EQ(at.directory(), row.inProgramDirectory ? QDir::cleanPath(QLatin1String(row.programDirectory)) : appData);
    // A system folder is never probed: the probe would leave a trace there.
    EXPECT_EQ(asked, row.inProgramDirectory);
}

INSTANTIATE_TEST_SUITE_P(Folders, SystemProgramFolder,
    ::testing::Values(SystemFolderRow { "UsrBin", "/usr/bin", false },
        SystemFolderRow { "UsrBinTrailingSlash", "/usr/bin/", false },
        SystemFolderRow { "UsrBinThroughDots", "/usr/lib/../bin", false },
        SystemFolderRow { "UsrLocalBin", "/usr/local/bin", false }, SystemFolderRow { "Bin", "/bin", false },
        SystemFolderRow { "FolderBelowUsrBin", "/usr/bin/desk", true },
        SystemFolderRow { "LookalikeName", "/usr/binaries", true },
        SystemFolderRow { "OfficeFolder", "/opt/desk", true }),
    [](const ::testing::TestParamInfo<SystemFolderRow>& info) { return std::string(info.param.name); });

TEST_F(StationFilesTest, ProbeNeedsAnExistingDirectory)
{
    EXPECT_TRUE(DataLocation::probeWritable(program()));
    EXPECT_FALSE(DataLocation::probeWritable(m_dir.filePath(QStringLiteral("absent"))));
    const QString file = m_dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    EXPECT_FALSE(DataLocation::probeWritable(file));
    QString error;
    const DataLocation blocked = DataLocation::choose(file, [](const QString&) { return true; });
    EXPECT_FALSE(blocked.createDirectories(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(StationFilesTest, OptionsFileIsWrittenWithTheDefaultPassword)
{
    const QString ini = QDir(program()).filePath(QStringLiteral("Desk.ini"));
    const StationOptions options = LoadStationOptions(ini);
    EXPECT_TRUE(options.ok);
    EXPECT_EQ(options.defaultPassword, QStringLiteral("6957"));
    EXPECT_TRUE(readAll(ini).contains("[Operators]"));
    EXPECT_TRUE(readAll(ini).contains("DefaultPassword=6957"));
}

struct StationNameRow {
    const char* name;
    QByteArray file;
    QString read; // stationName as read
    bool hostName; // the name in use is the machine's
};

class StationNameRead : public StationFilesTest, public ::testing::WithParamInterface<StationNameRow> { };

TEST_P(StationNameRead, GivesTheNameInUse)
{
    const StationNameRow& row = GetParam();
    const QString ini = QDir(program()).filePath(QStringLiteral("Desk.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Operators]\nDefaultPassword=2468\n" + row.file);
    }
    const StationOptions options = LoadStationOptions(ini);
    ASSERT_TRUE(options.ok) << options.error.toStdString();
    EXPECT_EQ(options.stationName, row.read);
    const QString inUse = EffectiveStationName(options);
    if (row.hostName) {
        ASSERT_FALSE(QSysInfo::machineHostName().isEmpty());
        EXPECT_EQ(inUse, CleanStationName(QSysInfo::machineHostName()));
    } else {
        EXPECT_EQ(inUse, row.read);
    }
    EXPECT_LE(inUse.size(), kMaxStationNameLength);
}

const QByteArray kServer = "[Database]\nEngine=PostgreSQL\nHost=db\nName=estate\nUser=desk\n";

INSTANTIATE_TEST_SUITE_P(Files, StationNameRead,
    ::testing::Values(StationNameRow { "UnsetOnTheFile", "", QString(), false },
        StationNameRow { "UnsetOnTheServer", kServer, QString(), true },
        StationNameRow { "BlankOnTheServer", kServer + "[Station]\nName=\"  \"\n", QString(), true },
        StationNameRow {
            "SetOnTheFile", "[Station]\nName=\" \xe4\xb8\x9c\xe9\x97\xa8 \"\n", QStringLiteral("东门"), false },
        StationNameRow { "SetOnTheServer", kServer + "[Station]\nName=Office\n", QStringLiteral("Office"), false },
        StationNameRow { "ControlCharactersDropped", "[Station]\nName=\"A\\tB\\nC\"\n", QStringLiteral("ABC"), false },
        StationNameRow { "CutToTheColumn", "[Station]\nName=" + QByteArray(60, 'x') + "\n",
            QString(kMaxStationNameLength, u'x'), false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationFilesTest, NewOptionsFileShowsAnEmptyStationName)
{
    const QString ini = QDir(program()).filePath(QStringLiteral("Desk.ini"));
    EXPECT_TRUE(LoadStationOptions(ini).stationName.isEmpty());
    EXPECT_TRUE(readAll(ini).contains("[Station]\nName="));
}

mode_t modeOf(const QString& path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST_F(StationFilesTest, NewFilesAndFoldersAreTheOwnersOnly)
{
    const DataLocation at = DataLocation::choose(appData(), [](const QString&) { return true; });
    ASSERT_TRUE(at.createDirectories());
    for (const QString& dir : { at.directory(), at.logDirectory(), at.debugDirectory(), at.saveDirectory() })
        EXPECT_EQ(modeOf(dir), 0700u) << dir.toStdString();
    ASSERT_TRUE(LoadStationOptions(at.optionsFile()).ok);
    EXPECT_EQ(modeOf(at.optionsFile()), 0600u);
}

struct OptionRow {
    const char* name;
    QByteArray file;
    QString password;
    bool keptAsIs;
};

class StationOptionsRead : public StationFilesTest, public ::testing::WithParamInterface<OptionRow> { };

TEST_P(StationOptionsRead, TakesTheStoredPasswordOrCompletesTheFile)
{
    const OptionRow& row = GetParam();
    const QString ini = QDir(program()).filePath(QStringLiteral("Desk.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(row.file);
    }
    const StationOptions options = LoadStationOptions(ini);
    EXPECT_TRUE(options.ok) << options.error.toStdString();
    EXPECT_EQ(options.defaultPassword, row.password);
    if (row.keptAsIs) {
        EXPECT_EQ(readAll(ini), row.file);
        EXPECT_TRUE(options.keptCopy.isEmpty());
    } else {
        EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value(QStringLiteral("Operators/DefaultPassword")).toString(),
            row.password);
        // The rewrite drops what could not be parsed: the old bytes stay beside it.
        if (!row.file.isEmpty()) {
            EXPECT_EQ(readAll(options.keptCopy), row.file);
        }
    }
    EXPECT_EQ(StationOptionsNotice(ini, options).isEmpty(), !options.unreadable);
}

INSTANTIATE_TEST_SUITE_P(Files, StationOptionsRead,
    ::testing::Values(OptionRow { "Stored", "[Operators]\nDefaultPassword=2468\n", QStringLiteral("2468"), true },
        OptionRow { "Blank", "[Operators]\nDefaultPassword=\n", QStringLiteral("6957"), false },
        OptionRow { "OtherKeysOnly", "[Other]\nX=1\n", QStringLiteral("6957"), false },
        OptionRow { "Empty", "", QStringLiteral("6957"), false },
        OptionRow {
            "Unparsable", "garbage\x01 no equals\n[Operators\nDefaultPassword=1", QStringLiteral("6957"), false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
