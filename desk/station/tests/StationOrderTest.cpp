/*
 * Runs a whole station from start to close in a temporary folder and checks the order of its steps
 * and what it leaves in its files, its database and the link. The runtime's step observer, the
 * sign-in fake and the service fake write into one shared call list, so steps and outside calls
 * compare as a single sequence. create() reads the settings and opens the database, so files are
 * prepared before it; startSession() signs in, purges and sends the check mode, so rows for the
 * purge go in between. closeQuery() signs out and may refuse; shutdown() then frees, saves and
 * stops.
 */
#include "station/tests/StationFixture.h"

#include "cards/Cards.h"
#include "console/SwipeIntake.h"
#include "console/SwipeSpool.h"
#include "data/DataModule.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "shell/Clock.h"
#include "shell/Gbk.h"
#include "shell/LogFile.h"
#include "shell/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace desk::test {
namespace {

class StationOrderTest : public StationFixture { };

TEST_F(StationOrderTest, StartsInOrderAndSendsCheckModeRightAfterSignIn)
{
    auto runtime = makeRuntime();
    ASSERT_TRUE(runtime->create()) << runtime->errorText().toStdString();
    ASSERT_TRUE(runtime->startSession());

    // "signIn" stands twice because the observer notes the step and the fake then notes its call.
    // In the same way "forwarding" is followed by the service's StartService, and "checkMode" by
    // its BroadcastData.
    const QStringList expected { QStringLiteral("settings"), QStringLiteral("logs"), QStringLiteral("dataModule"),
        QStringLiteral("database"), QStringLiteral("serial"), QStringLiteral("signIn"), QStringLiteral("signIn"),
        QStringLiteral("forwarding"), QStringLiteral("StartService"), QStringLiteral("saveFolder"),
        QStringLiteral("purge"), QStringLiteral("swipeList"), QStringLiteral("memo"), QStringLiteral("doorList"),
        QStringLiteral("flags"), QStringLiteral("checkMode"), QStringLiteral("BroadcastData") };
    EXPECT_EQ(m_log.calls, expected);
    ASSERT_EQ(m_log.frames.size(), 1);
    EXPECT_EQ(m_log.frames.first().toHex(' '), CheckModeWire().toHex(' '));

    // A new installation: database (unless on a server), settings file and
    // folders in the station's folder.
    for (const char* name : { "MyData.GRes", "SystemInfo.dat", "Log", "Debug", "save" })
        EXPECT_EQ(QFile::exists(path(QLatin1String(name))), !onServer() || qstrcmp(name, "MyData.GRes") != 0) << name;
    // The sign-in fake hands back just the code 0001 and a version text, so the name and level
    // have to be found by the runtime itself.
    EXPECT_EQ(runtime->signedIn().OptName, QStringLiteral("管理员"));
    EXPECT_EQ(runtime->signedIn().OptLevel, 3);
    QFile log(runtime->operationLog()->currentFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is written in GBK and has to be decoded before Chinese text can be found in it.
    EXPECT_TRUE(fromGbk(log.readAll()).contains(QStringLiteral("操作员登陆, 操作员号: 0001 , 姓名: 管理员")));
}

TEST_F(StationOrderTest, FailedSignInEndsBeforeTheForwardingService)
{
    // The runtime holds a pointer to this fake, which reads the flag when signIn() is called, so
    // setting it before startSession() is enough.
    m_signIn.signInOk = false;
    auto runtime = makeRuntime();
    ASSERT_TRUE(runtime->create());
    EXPECT_FALSE(runtime->startSession());
    EXPECT_FALSE(m_log.calls.contains(QStringLiteral("StartService")));
    EXPECT_TRUE(m_log.frames.isEmpty());
    // Nothing follows the sign-in, neither a step nor a call.
    EXPECT_EQ(m_log.calls.last(), QStringLiteral("signIn"));
    // Nothing to sign out of: closing goes straight through and leaves the
    // settings file as start-up found it.
    EXPECT_TRUE(runtime->closeQuery());
    QFile file(path(QStringLiteral("SystemInfo.dat")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Changes the settings in memory so that a save during shutdown() would show: the file must
    // still hold the bytes read just before.
    runtime->settings().setTitleText(QStringLiteral("changed"));
    runtime->shutdown();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // This step runs even when the service was not started, so it has to cope with that state.
    EXPECT_TRUE(m_log.calls.contains(QStringLiteral("stopForwarding")));
}

TEST_F(StationOrderTest, ClosesThroughSignOutInOrder)
{
    auto runtime = makeRuntime();
    ASSERT_TRUE(runtime->create());
    ASSERT_TRUE(runtime->startSession());
    // Drops the start-up entries, so the list below holds the close alone.
    m_log.calls.clear();

    ASSERT_TRUE(runtime->closeQuery());
    runtime->shutdown();
    // "signOut" is the observed step, "signOut 0001" the fake's call with the code that the
    // sign-in returned. The data module goes before the settings are saved, and the service is
    // stopped last.
    const QStringList expected { QStringLiteral("signOut"), QStringLiteral("signOut 0001"),
        QStringLiteral("freeDataModule"), QStringLiteral("saveSettings"), QStringLiteral("freeLogs"),
        QStringLiteral("stopForwarding"), QStringLiteral("StopService") };
    EXPECT_EQ(m_log.calls, expected);
    // A pointer taken from dataModule() earlier must not be used past this point.
    EXPECT_EQ(runtime->dataModule(), nullptr);

    runtime->shutdown();
    EXPECT_EQ(m_log.calls, expected) << "a second shutdown does nothing";
}

TEST_F(StationOrderTest, WithdrawalStillWaitingIsSentBeforeTheLinkCloses)
{
    auto runtime = makeRuntime();
    ASSERT_TRUE(runtime->create());
    ASSERT_TRUE(runtime->startSession());
    // The card ran out in 2000, so a swipe of it makes the intake queue a withdrawal.
    ASSERT_TRUE(runtime->dataModule()->Exec(
        QStringLiteral("insert into ZhuHuCard (CardID, XinMing, ExpDate) values ('0000000077', 'x', :e)"),
        { { QStringLiteral("e"), QDate(2000, 1, 1) } }));
    // Building 0x12 and unit 0x03 appear in the debug log below as 12 and 3, the building by its
    // hex digits, and card 77 as 0000000077.
    m_forwarder.deliver(BuildOuterFrame(BuildSwipeReport(0x12, 0x03, 77, 1)));
    QCoreApplication::processEvents();
    ASSERT_EQ(runtime->swipeIntake()->pendingWithdrawals(), 1);
    // Start-up has already broadcast the check mode. Left in place, that call would be the one
    // indexOf finds, and the frame count would be 2.
    m_log.calls.clear();
    m_log.frames.clear();

    // The close comes well within the 5 seconds.
    ASSERT_TRUE(runtime->closeQuery());
    runtime->shutdown();
    const qsizetype sent = m_log.calls.indexOf(QStringLiteral("BroadcastData"));
    // indexOf gives -1 for a missing call, which would pass the "before StopService" comparison,
    // so its presence is settled first.
    ASSERT_GE(sent, 0);
    EXPECT_LT(sent, m_log.calls.indexOf(QStringLiteral("StopService")));
    ASSERT_EQ(m_log.frames.size(), 1);
    // The cast keeps a command byte above 0x7F from comparing as a negative number where char is
    // signed.
    EXPECT_EQ(static_cast<quint8>(m_log.frames[0][7 + 1]), kCommandCardDelete);
    // value(0) gives an empty name when the folder holds no file. The path is then the folder
    // itself, and the failing open() ends the test.
    QFile debug(QDir(path(QStringLiteral("Debug")))
                    .filePath(QDir(path(QStringLiteral("Debug"))).entryList(QDir::Files).value(0)));
    ASSERT_TRUE(debug.open(QIODevice::ReadOnly));
    EXPECT_TRUE(fromGbk(debug.readAll()).contains(QStringLiteral("删除卡：卡号：0000000077，栋号：12，单元号：3")));
}

// A station killed while its database was away left swipes in the data
// folder: the next start writes them before any new swipe.
TEST_F(StationOrderTest, SwipesLeftInTheDataFolderAreWrittenAtTheNextStart)
{
    // Written before the runtime exists, as if left by an earlier run. The text in front is the
    // swipe's key, which has to reach the SwipeKey column unchanged.
    ASSERT_TRUE(SwipeSpool(path(kSwipeSpoolFileName))
                    .append({ { QStringLiteral("0123456789abcdef-1"), { 0x12, 0x03, 4242, 1 },
                        QDateTime(QDate(2026, 1, 15), QTime(8, 0, 0)) } }));
    auto runtime = makeRuntime();
    ASSERT_TRUE(runtime->create());
    ASSERT_TRUE(runtime->startSession());
    EXPECT_EQ(runtime->swipeIntake()->spoolFile(), path(kSwipeSpoolFileName));
    EXPECT_EQ(runtime->swipeIntake()->unstoredSwipes(), 0);
    const SqlRows rows = runtime->dataModule()->Query(QStringLiteral("select CardID, SwipeKey from HistReadCard"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("CardID")).toString(), QStringLiteral("0000004242"));
    EXPECT_EQ(rows.value(0, QStringLiteral("SwipeKey")).toString(), QStringLiteral("0123456789abcdef-1"));
    // size() is 0 for an empty file and for a missing one, so the spool may be emptied or removed.
    EXPECT_EQ(QFile(path(kSwipeSpoolFileName)).size(), 0);
}

TEST_F(StationOrderTest, RefusedSignOutKeepsTheStationRunning)
{
    m_signIn.signOutOk = false;
    auto runtime = makeRuntime();
    ASSERT_TRUE(runtime->create());
    ASSERT_TRUE(runtime->startSession());
    // On false the caller does not go on to shutdown(), so the service, the database and the link
    // must all still work.
    EXPECT_FALSE(runtime->closeQuery());
    EXPECT_FALSE(m_log.calls.contains(QStringLiteral("StopService")));
    ASSERT_NE(runtime->dataModule(), nullptr);
    EXPECT_TRUE(runtime->dataModule()->isOpen());
    EXPECT_TRUE(runtime->sendCheckMode()) << "the link still sends";
}

TEST_F(StationOrderTest, SettingsFileIsWrittenAtCloseWithReservedBytesKept)
{
    SystemInfo written = DefaultSettings();
    QByteArray reserved(SystemInfo::Size - SystemInfoLayout::Reserved, '\0');
    // The pattern runs 3, 10, 17 and so on and repeats only after 256 bytes, so a zeroed stretch
    // or one moved by a few bytes does not compare equal.
    for (qsizetype i = 0; i < reserved.size(); ++i)
        reserved[i] = static_cast<char>(i * 7 + 3);
    QByteArray bytes = written.bytes();
    bytes.replace(SystemInfoLayout::Reserved, reserved.size(), reserved);
    bytes[1070] = '\x5A'; // reserved stretch inside the record
    // overwrite() replaces the whole record, so it comes before the setters; after them it would
    // undo their values.
    written.overwrite(bytes);
    // Stored as false so that the change to true made at start-up is visible in the file written
    // at close. It is the one difference between written and expected.
    written.setUseCheckByte(false);
    written.setTitleText(QStringLiteral("欢迎使用"));
    ASSERT_TRUE(SaveSettings(path(QStringLiteral("SystemInfo.dat")), written));

    auto runtime = makeRuntime();
    ASSERT_TRUE(runtime->create());
    ASSERT_TRUE(runtime->startSession());
    ASSERT_TRUE(runtime->closeQuery());
    runtime->shutdown();

    SystemInfo reread;
    ASSERT_TRUE(LoadSettings(path(QStringLiteral("SystemInfo.dat")), reread));
    SystemInfo expected = written;
    expected.setUseCheckByte(true); // the start-up rule
    EXPECT_TRUE(reread == expected);
    EXPECT_EQ(reread.bytes().mid(SystemInfoLayout::Reserved), reserved);
    EXPECT_EQ(reread.TitleText(), QStringLiteral("欢迎使用"));
}

struct PurgeRow {
    // Becomes the end of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    int historyDays;
    QStringList kept; // ages in days of the swipes that stay
};

// StationFixture is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class StationPurgeTest : public StationFixture, public ::testing::WithParamInterface<PurgeRow> { };

TEST_P(StationPurgeTest, KeepsTheRetentionPeriod)
{
    SystemInfo settings = DefaultSettings();
    settings.setHistoryDays(GetParam().historyDays);
    ASSERT_TRUE(SaveSettings(path(QStringLiteral("SystemInfo.dat")), settings));
    auto runtime = makeRuntime();
    ASSERT_TRUE(runtime->create());
    // The ages sit on both sides of the limits: with 90 days the swipe of 90 days ago stays and
    // that of 91 goes; with 0 days today's stays and yesterday's goes.
    for (int age : { 0, 1, 89, 90, 91, 400 }) {
        // The rows go in after create(), which opens the database, and before startSession(),
        // which purges. The opt column carries the age, so a surviving row tells which one it is.
        ASSERT_TRUE(runtime->dataModule()->Exec(QStringLiteral("insert into HistReadCard (opt, occur, CardID) "
                                                               "values (:opt, :occur, :card)"),
            { { QStringLiteral("opt"), QString::number(age) },
                { QStringLiteral("occur"), QDateTime(clock().today().addDays(-age), QTime(12, 0)) },
                { QStringLiteral("card"), QStringLiteral("0000000001") } }));
    }
    ASSERT_TRUE(runtime->startSession());
    const SqlRows rows = runtime->dataModule()->Query(QStringLiteral("select opt from HistReadCard order by idx"));
    QStringList kept;
    for (qsizetype i = 0; i < rows.size(); ++i)
        kept << rows.value(i, QStringLiteral("opt")).toString();
    EXPECT_EQ(kept, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Retention, StationPurgeTest,
    ::testing::Values(PurgeRow { "ninetyDays", 90,
                          { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("89"), QStringLiteral("90") } },
        PurgeRow { "todayOnly", 0, { QStringLiteral("0") } },
        // Out of range: the default of 90 days, never a cut-off after today
        // nor an error box from a date the engine cannot take.
        PurgeRow { "negativeTakesTheDefault", -5,
            { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("89"), QStringLiteral("90") } },
        PurgeRow { "hugeTakesTheDefault", 2147483647,
            { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("89"), QStringLiteral("90") } }),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged settings file must never cost the history: the record of a
// refused file holds no retention the purge may act on.
struct DamagedSettingsRow {
    const char* name;
    qsizetype bytes; // of a good file; -1: a folder stands in its place
};

// Starts a station on a settings file cut to a given length, or on a folder of that name, and
// counts the swipes left after the purge.
class StationDamagedSettings : public StationFixture, public ::testing::WithParamInterface<DamagedSettingsRow> { };

TEST_P(StationDamagedSettings, KeepsEverySwipeThroughSignIn)
{
    const QString file = path(QStringLiteral("SystemInfo.dat"));
    if (GetParam().bytes < 0) {
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("SystemInfo.dat")));
    } else {
        SystemInfo settings = DefaultSettings();
        // With 30 days taken from the file, the swipes of 31 days and more would be lost; with the
        // default of 90, those of 91, 400 and 5000. Keeping all six shows that neither was
        // applied.
        settings.setHistoryDays(30);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Writes a prefix of a good file: 100 bytes end inside the header, 513 hold the header
        // without a record, and 600 add the first 87 bytes of the record.
        f.write((SettingsFileHeader() + settings.bytes()).first(GetParam().bytes));
    }
    auto runtime = makeRuntime();
    ASSERT_TRUE(runtime->create());
    EXPECT_EQ(runtime->settingsStart().outcome, SettingsStart::Refused);
    const QList<int> ages { 0, 1, 31, 91, 400, 5000 };
    for (int age : ages) {
        ASSERT_TRUE(runtime->dataModule()->Exec(
            QStringLiteral("insert into HistReadCard (opt, occur, CardID) values (:opt, :occur, '0000000001')"),
            { { QStringLiteral("opt"), QString::number(age) },
                { QStringLiteral("occur"), QDateTime(clock().today().addDays(-age), QTime(12, 0)) } }));
    }
    ASSERT_TRUE(runtime->startSession());
    EXPECT_EQ(runtime->dataModule()->Query(QStringLiteral("select opt from HistReadCard")).size(), ages.size());
    // The refusal is told once over create() and startSession() together, not again by the skipped
    // purge.
    ASSERT_EQ(m_prompt.shown().size(), 1);
    EXPECT_TRUE(m_prompt.shown().at(0).text.startsWith(QStringLiteral("打开项目文件失败\n")));
}

INSTANTIATE_TEST_SUITE_P(Files, StationDamagedSettings,
    ::testing::Values(DamagedSettingsRow { "Empty", 0 }, DamagedSettingsRow { "CutInsideTheHeader", 100 },
        DamagedSettingsRow { "HeaderOnly", 513 }, DamagedSettingsRow { "Record87Bytes", 513 + 87 },
        DamagedSettingsRow { "Folder", -1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationOrderTest, SettingsFileThatCannotBeCreatedIsLogged)
{
    // A link into a folder that does not exist: nothing stands at the path,
    // and nothing can be written there.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("missing/SystemInfo.dat")), path(QStringLiteral("SystemInfo.dat"))));
    auto runtime = makeRuntime();
    ASSERT_TRUE(runtime->create());
    // CreateFailed is kept apart from Refused: no file was there to be misread, so the defaults,
    // with their 90 days, are in force.
    EXPECT_EQ(runtime->settingsStart().outcome, SettingsStart::CreateFailed);
    EXPECT_EQ(runtime->settings().HistoryDays(), 90);
    QFile log(runtime->operationLog()->currentFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(fromGbk(log.readAll()).contains(QStringLiteral("无法创建设置文件")));
}

TEST_F(StationOrderTest, FailedSettingsSaveIsLoggedAndShutdownGoesOn)
{
    auto runtime = makeRuntime();
    ASSERT_TRUE(runtime->create());
    ASSERT_TRUE(runtime->startSession());
    // Taken now because shutdown() frees the logs, after which the runtime can no longer be asked
    // for the name.
    const QString logFile = runtime->operationLog()->currentFile();
    // Something that cannot be replaced by a file stands where the settings go.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("SystemInfo.dat"))));
    // The inner folder x makes SystemInfo.dat a folder with content, which neither a plain write
    // nor a rename can replace.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("SystemInfo.dat/x")));

    runtime->shutdown();
    // Saving comes before stopping the service, so this call shows that the failed save did not
    // cut the shutdown short.
    EXPECT_TRUE(m_log.calls.contains(QStringLiteral("StopService")));
    QFile log(logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The message is plain ASCII, which GBK leaves unchanged, so the raw bytes can be searched.
    EXPECT_TRUE(log.readAll().contains("doSaveDataFile(@SystemInfo) Error"));
}

TEST_F(StationOrderTest, StoredCardsNotInTheTenDigitFormAreListedOnceAtStart)
{
    {
        // The first station lives in its own block, so it is shut down and destroyed before the
        // second one opens the same database.
        auto first = makeRuntime();
        ASSERT_TRUE(first->create());
        // Five digits instead of ten. The card goes in after the first create(), so it is the
        // second start that finds it.
        ASSERT_TRUE(first->dataModule()->Exec(QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, "
                                                             "CardID, XinMing) values (1, 1, 1, '12345', '旧卡')"),
            {}));
        first->shutdown();
    }
    auto runtime = makeRuntime();
    ASSERT_TRUE(runtime->create());
    QFile log(runtime->operationLog()->currentFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = fromGbk(log.readAll());
    // No session is started here, so the listing has to come from create() itself.
    EXPECT_EQ(text.count(QStringLiteral("卡号“12345”")), 1) << qPrintable(text);
    runtime->shutdown();
}

} // namespace
} // namespace desk::test
