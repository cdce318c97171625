/*
 * Checks the test desk end to end, once over loopback with simulated hosts and once over the
 * in-memory fake. Both tests register door hosts, build the add steps for a card, run them through
 * DownloadRun on the desk's acknowledged wait and compare the report with what the hosts or the
 * fake received.
 */
#include "testkit/TestDesk.h"

#include "cards/CardDownload.h"
#include "cards/CardNumber.h"
#include "link/DownloadRun.h"
#include "sim/DoorSim.h"

#include <gtest/gtest.h>

namespace desk::testkit {
namespace {

// The desk itself: a card add to each of two hosts behind two converters
// reaches only its own host through the real routes and forwarding service,
// and a silent host leaves its step timed out.
TEST(TestDesk, DownloadsReachTheirOwnHostOnLoopback)
{
    TestDesk desk({ .doorsim = true });
    ASSERT_TRUE(desk.error().isEmpty()) << desk.error().toStdString();
    // Hosts 1-2 and 3-1 share converter 2 while 1-1 sits alone behind converter 1, so a card
    // delivered to the wrong one of them would show.
    ASSERT_TRUE(desk.addDoorHost(1, 1, 1));
    ASSERT_TRUE(desk.addDoorHost(1, 2, 2));
    ASSERT_TRUE(desk.addDoorHost(3, 1, 2));
    desk.host(3, 1)->faults.silent = true;

    const auto card = CardNumber::parse(QStringLiteral("0000000100"));
    ASSERT_TRUE(card.has_value());
    const CardSteps steps
        = BuildCardSteps(*card, { { card->text(), 1, 2, false, false }, { card->text(), 3, 1, false, false } }, {});
    DownloadRun run(desk.ackWait());
    const DownloadReport report = run.run(steps.adds, kSingleRowPolicy);
    ASSERT_EQ(report.steps.size(), 2);
    EXPECT_EQ(report.steps[0].result, StepResult::Acknowledged);
    EXPECT_EQ(report.steps[1].result, StepResult::TimedOut);
    // The card text 0000000100 is held by the host as the number 100.
    EXPECT_TRUE(desk.host(1, 2)->cards.contains(100));
    EXPECT_FALSE(desk.host(1, 1)->cards.contains(100));
    EXPECT_FALSE(desk.host(3, 1)->cards.contains(100));
}

TEST(TestDesk, FakeLinkRecordsFramesAndTheOperatorIsSignedIn)
{
    TestDesk desk({ .level = 2 });
    ASSERT_TRUE(desk.error().isEmpty()) << desk.error().toStdString();
    EXPECT_EQ(desk.context().signedIn.OptLevel, 2);
    ASSERT_TRUE(desk.addDoorHost(5, 12));
    EXPECT_TRUE(desk.exec(QStringLiteral("insert into XiaoQuXinXi (XiaoQuMing, DongHao) values (:n, 5)"),
        { { QStringLiteral("n"), QStringLiteral("东区") } }));
    DownloadRun run(desk.ackWait());
    const auto card = CardNumber::parse(QStringLiteral("7"));
    ASSERT_TRUE(card.has_value());
    const CardSteps steps = BuildCardSteps(*card, { { card->text(), 5, 12, false, false } }, {});
    const DownloadReport report = run.run(steps.adds, kSingleRowPolicy);
    EXPECT_EQ(desk.fake().sent.size(), 1);
    // Nothing acknowledges the frame here, so the step times out. On an empty report value(0)
    // yields a default step instead of reading past the end.
    EXPECT_EQ(report.steps.value(0).result, StepResult::TimedOut);
}

} // namespace
} // namespace desk::testkit
