#include "station/SingleInstance.h"
#include "shell/Prompt.h"
#include "testkit/ScopedSeams.h"
#include "testkit/ScriptedPrompt.h"

#include <QDir>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace desk {
namespace {

TEST(SingleInstanceTest, SecondStartFindsTheFirstAndBringsItForward)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString key = QStringLiteral("desk-test-") + QUuid::createUuid().toString(QUuid::Id128);

    auto first = std::make_unique<SingleInstance>(key, dir.path());
    ASSERT_TRUE(first->tryAcquire());
    QSignalSpy raised(first.get(), &SingleInstance::raiseRequested);

    SingleInstance second(key, dir.path());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.isPrimary());
    EXPECT_TRUE(second.notifyRunning(1000));
    EXPECT_TRUE(raised.wait(2000));
    EXPECT_EQ(raised.count(), 1);

    // Once the first has ended, a new start is the running station.
    first.reset();
    EXPECT_TRUE(second.tryAcquire());
    SingleInstance third(key, dir.path());
    EXPECT_FALSE(third.tryAcquire());
}

TEST(SingleInstanceTest, NoRunningStationAnswersNothing)
{
    QTemporaryDir dir;
    SingleInstance lone(QStringLiteral("desk-test-") + QUuid::createUuid().toString(QUuid::Id128), dir.path());
    EXPECT_FALSE(lone.notifyRunning(200));
}

QString freshKey()
{
    return QStringLiteral("desk-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

// The lock belongs to the data folder: stations on two folders both run,
// two on one folder do not.
TEST(SingleInstanceTest, OneStationPerDataFolder)
{
    QTemporaryDir a;
    QTemporaryDir b;
    const QString key = freshKey();
    SingleInstance first(key, a.path());
    SingleInstance other(key, b.path());
    EXPECT_TRUE(first.tryAcquire());
    EXPECT_TRUE(other.tryAcquire());
    EXPECT_TRUE(QFile::exists(QDir(a.path()).filePath(key + QStringLiteral(".lock"))));
    EXPECT_NE(first.serverName(), other.serverName());
    SingleInstance second(key, a.path());
    EXPECT_EQ(second.claim(), SingleInstance::Claim::HeldByAnother);
}

// A later start never ends without a word: a running station that does not
// answer (another user's) and a lock that cannot be made are both said.
struct RefusalRow {
    const char* name;
    bool lockIsFolder; // otherwise the lock is held by a station that does not answer
    const char* firstLine;
};

class SingleInstanceRefusal : public ::testing::TestWithParam<RefusalRow> {
protected:
    ScriptedPrompt m_prompt;
    ScopedPrompt m_promptInstall { m_prompt };
};

TEST_P(SingleInstanceRefusal, SaysWhyAndEndsWithAnError)
{
    QTemporaryDir dir;
    const QString key = freshKey();
    QLockFile held(QDir(dir.path()).filePath(key + QStringLiteral(".lock")));
    if (GetParam().lockIsFolder)
        ASSERT_TRUE(QDir(dir.path()).mkdir(key + QStringLiteral(".lock")));
    else
        ASSERT_TRUE(held.tryLock(0)); // held, and no socket answers

    SingleInstance later(key, dir.path());
    int exitCode = -1;
    EXPECT_FALSE(later.startOrExplain(&exitCode));
    EXPECT_EQ(exitCode, 1);
    ASSERT_EQ(m_prompt.shown().size(), 1);
    const QStringList lines = m_prompt.shown().at(0).text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString::fromUtf8(GetParam().firstLine));
    EXPECT_TRUE(lines[1].contains(QDir::toNativeSeparators(dir.path()))) << lines[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Starts, SingleInstanceRefusal,
    ::testing::Values(RefusalRow { "HeldByAStationThatDoesNotAnswer", false, "本系统已在运行" },
        RefusalRow { "LockIsAFolder", true, "本系统无法启动" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace desk
