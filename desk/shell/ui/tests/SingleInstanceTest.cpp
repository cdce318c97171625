#include "shell/ui/SingleInstance.h"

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

} // namespace
} // namespace desk
