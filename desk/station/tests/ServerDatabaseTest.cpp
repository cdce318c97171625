#include "StationFixture.h"

#include "migration/JetFile.h"
#include "operators/Operators.h"
#include "testkit/PgTestServer.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

namespace desk::test {
namespace {

// A station whose options point it at a PostgreSQL server.
class ServerDatabaseTest : public StationFixture { };

TEST_F(ServerDatabaseTest, StartsOnTheServerAndLeavesTheFolderFileAlone)
{
    if (!PgTestServer::admin())
        GTEST_SKIP() << PgTestServer::kSkipReason;
    PgTestServer server;
    QString error;
    const auto options = server.scratch(&error);
    ASSERT_TRUE(options) << error.toStdString();
    // An old station's file in the folder is neither migrated nor opened.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DESK_JET_FIXTURES "/MyData.GRes"), path(QStringLiteral("MyData.GRes"))));

    StationSetup s = setup();
    s.options.database = *options;
    StationRuntime runtime(s);
    ASSERT_TRUE(runtime.create()) << runtime.errorText().toStdString();
    EXPECT_TRUE(m_prompt.texts().isEmpty()) << m_prompt.texts().join(u'\n').toStdString();
    EXPECT_TRUE(JetFile::looksLikeJet(path(QStringLiteral("MyData.GRes"))));
    TDataModule1& db = *runtime.dataModule();
    EXPECT_EQ(db.engine(), dialect::SqlEngine::PostgreSQL);
    EXPECT_TRUE(db.FieldExists(QStringLiteral("CardidNDoor"), QStringLiteral("downloadflag"))) << "upgraded";
    // Sign-in checks, and the hash it stores, work on the server's rows.
    EXPECT_TRUE(CheckOperator(db, QStringLiteral("0001"), QStringLiteral("6957")));
    EXPECT_FALSE(CheckOperator(db, QStringLiteral("0001"), QStringLiteral("6958")));
    EXPECT_TRUE(CheckOperator(db, QStringLiteral("8888"), QStringLiteral("6957")));
    runtime.shutdown();
}

// On a shared server a station without a configured name goes by the
// machine's; a configured one is kept. The name in use reaches the options
// every window reads.
TEST_F(ServerDatabaseTest, StationWithoutANameGoesByTheHostName)
{
    if (!PgTestServer::admin())
        GTEST_SKIP() << PgTestServer::kSkipReason;
    PgTestServer server;
    QString error;
    const auto options = server.scratch(&error);
    ASSERT_TRUE(options) << error.toStdString();
    for (const QString& configured : { QString(), QStringLiteral("物业办公室") }) {
        StationSetup s = setup();
        s.options.database = *options;
        s.options.stationName = configured;
        StationRuntime runtime(s);
        ASSERT_TRUE(runtime.create()) << runtime.errorText().toStdString();
        ASSERT_TRUE(runtime.startSession());
        const QString expected = configured.isEmpty() ? CleanStationName(QSysInfo::machineHostName()) : configured;
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(runtime.context()->options.stationName, expected);
        runtime.shutdown();
    }
}

// The station copies only a database file of its own: on a server the daily
// copy is left to the server, and a backup or a restore asked for is refused
// with the reason, the database still the server's.
TEST_F(ServerDatabaseTest, BackupAndRestoreOnTheServerAreRefusedWithoutACrash)
{
    if (!PgTestServer::admin())
        GTEST_SKIP() << PgTestServer::kSkipReason;
    PgTestServer server;
    QString error;
    const auto options = server.scratch(&error);
    ASSERT_TRUE(options) << error.toStdString();
    StationSetup s = setup();
    s.options.database = *options;
    StationRuntime runtime(s);
    ASSERT_TRUE(runtime.create()) << runtime.errorText().toStdString();
    ASSERT_TRUE(runtime.startSession());
    EXPECT_FALSE(runtime.dailyBackup().made);
    EXPECT_TRUE(QDir(runtime.location().saveDirectory()).entryList(QDir::Files).isEmpty());

    const BackupResult backup = BackupDatabase(
        *runtime.dataModule(), path(QStringLiteral("copies")), CopyKind::Manual, QDateTime::currentDateTime());
    EXPECT_FALSE(backup.ok);
    EXPECT_TRUE(backup.error.contains(kServerDatabaseNoFileCopy)) << backup.error.toStdString();
    EXPECT_TRUE(QDir(path(QStringLiteral("copies"))).entryList(QDir::Files).isEmpty());

    const QString staged = path(QStringLiteral("MyData.GRes.restore"));
    {
        TDataModule1 file;
        ASSERT_TRUE(file.open(staged).ok);
    }
    const ReplaceResult replaced = runtime.replaceDatabase(staged, CopyKind::BeforeRestore);
    EXPECT_FALSE(replaced.ok);
    EXPECT_TRUE(replaced.error.contains(kServerDatabaseNoFileCopy)) << replaced.error.toStdString();
    EXPECT_EQ(runtime.dataModule()->engine(), dialect::SqlEngine::PostgreSQL);
    EXPECT_TRUE(runtime.dataModule()->isOpen());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("MyData.GRes"))));
    runtime.shutdown();
}

TEST_F(ServerDatabaseTest, RefusedDatabaseSettingStopsTheStartWithoutAFile)
{
    StationSetup s = setup();
    s.options.database.error = QStringLiteral("[Database] Engine=Oracle 不是 SQLite 或 PostgreSQL");
    StationRuntime runtime(s);
    EXPECT_FALSE(runtime.create());
    EXPECT_TRUE(runtime.errorText().contains(QStringLiteral("Engine=Oracle"))) << runtime.errorText().toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("MyData.GRes"))));
}

} // namespace
} // namespace desk::test
