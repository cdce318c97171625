#include "context/ConsoleWork.h"

#include <gtest/gtest.h>

#include <utility>

namespace desk {
namespace {

TEST(ConsoleWorkTest, SecondRunIsRefusedUntilTheFirstEnds)
{
    ConsoleWork work;
    {
        ConsoleWork::Run first = work.begin(QStringLiteral("下载"));
        ASSERT_TRUE(first);
        EXPECT_TRUE(work.busy());
        EXPECT_EQ(work.running(), QStringLiteral("下载"));

        ConsoleWork::Run second = work.begin(QStringLiteral("发布信息"));
        EXPECT_FALSE(second);
        EXPECT_EQ(work.running(), QStringLiteral("下载")) << "a refused run takes nothing over";
        second.end(); // ending a refused claim frees nothing
        EXPECT_TRUE(work.busy());

        // A claim handed on (to the run's own object) keeps the station busy.
        ConsoleWork::Run moved = std::move(first);
        EXPECT_TRUE(work.busy());
        EXPECT_FALSE(first);
    }
    EXPECT_FALSE(work.busy()) << "the claim going ends the run";
    EXPECT_TRUE(work.running().isEmpty());

    ConsoleWork::Run again = work.begin(QStringLiteral("读卡器参数"));
    EXPECT_TRUE(again);
    again.end();
    EXPECT_FALSE(work.busy());
    EXPECT_TRUE(work.begin(QStringLiteral("测试")));
}

} // namespace
} // namespace desk
