/*
 * Starts a station whose folder holds an old Access database under the name of its own. With
 * consent, create() migrates the data, keeps the old file elsewhere and opens the new database;
 * without it, create() fails and the old file stays.
 */
#include "StationFixture.h"

#include "migration/JetFile.h"
#include "migration/JetMigration.h"
#include "operators/Operators.h"

#include <QDir>
#include <QFile>

namespace desk::test {
namespace {

// A station whose folder holds an old station's Access database in place of
// its own.
class OldDatabaseTest : public StationFixture {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, and the test body does not run either.
        if (onServer())
            GTEST_SKIP() << "an old station's file in the folder; a station on a server leaves it alone "
                            "(ServerDatabaseTest)";
        StationFixture::SetUp();
        ASSERT_TRUE(QFile::copy(QStringLiteral(DESK_JET_FIXTURES "/MyData.GRes"), path(QStringLiteral("MyData.GRes"))));
        // QFile::copy takes over the permissions of the source, which may be read-only, so write
        // access is granted explicitly.
        QFile::setPermissions(path(QStringLiteral("MyData.GRes")), QFile::ReadOwner | QFile::WriteOwner);
    }
};

TEST_F(OldDatabaseTest, MigratesWhenTheOperatorAgreesAndStartsOnTheNewDatabase)
{
    // The answer must be waiting before create(), which asks the question while it runs.
    m_prompt.setNextAnswer(PromptAnswer::Yes);
    QList<MigrationReport> reports;
    StationSetup s = setup();
    s.migrationFinished = [&](const MigrationReport& report) { reports << report; };
    StationRuntime runtime(s);
    ASSERT_TRUE(runtime.create()) << runtime.errorText().toStdString();
    ASSERT_EQ(m_prompt.texts().size(), 1);
    EXPECT_TRUE(m_prompt.texts()[0].contains(QStringLiteral("旧版门禁系统")));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].ok);
    EXPECT_FALSE(JetFile::looksLikeJet(path(QStringLiteral("MyData.GRes"))));
    // The kept file is still in the old format, so the migration moved the original and did not
    // convert it in place.
    EXPECT_TRUE(JetFile::looksLikeJet(reports[0].keptAs));
    EXPECT_EQ(runtime.dataModule()->Query(QStringLiteral("select count(*) from ZhuHuCard")).rows[0][0].toInt(), 150);
    EXPECT_TRUE(CheckOperator(*runtime.dataModule(), QStringLiteral("0001"), QStringLiteral("6957")));
    runtime.shutdown();
}

TEST_F(OldDatabaseTest, DeclinedLeavesTheOldFileAndDoesNotStart)
{
    m_prompt.setNextAnswer(PromptAnswer::No);
    StationRuntime runtime(setup());
    EXPECT_FALSE(runtime.create());
    EXPECT_TRUE(runtime.errorText().contains(QStringLiteral("下次启动时")));
    EXPECT_TRUE(JetFile::looksLikeJet(path(QStringLiteral("MyData.GRes"))));
    // An absent folder counts as empty here too.
    EXPECT_TRUE(QDir(path(QStringLiteral("save"))).isEmpty());
}

} // namespace
} // namespace desk::test
