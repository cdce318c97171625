#include "StationFixture.h"

#include "migration/JetFile.h"
#include "operators/Operators.h"
#include "testkit/PgTestServer.h"

#include <QFile>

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
