#include "widgets/DownloadPanel.h"

#include "shell/Prompt.h"
#include "testkit/ScriptedPrompt.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace desk {
namespace {

DownloadProgress progress(int row, int rows, int id, StepResult result, DownloadLamp lamp, int good, int bad)
{
    DownloadProgress p;
    p.row = row;
    p.rows = rows;
    p.stepId = id;
    p.attempt = 1;
    p.result = result;
    p.lamp = lamp;
    p.good = good;
    p.bad = bad;
    return p;
}

// The panel paints what the engine reports, step by step, and its stop
// button raises the flag the engine reads before the next send.
TEST(DownloadPanel, PaintsEachStepAndRaisesTheStopFlag)
{
    DownloadPanel panel(QStringLiteral("btn2"));
    auto* row = panel.findChild<QLabel*>(QStringLiteral("lblRow"));
    auto* host = panel.findChild<QLabel*>(QStringLiteral("lbl6"));
    auto* msg = panel.findChild<QLabel*>(QStringLiteral("lblMsg"));
    auto* bar = panel.findChild<QProgressBar*>(QStringLiteral("pb1"));
    auto* stop = panel.findChild<QPushButton*>(QStringLiteral("btn2"));
    ASSERT_TRUE(row && host && msg && bar && stop);

    panel.begin({ { 7, 1, 2, {} }, { 9, 3, 4, {} } });
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(row->text(), QStringLiteral("0/2"));
    EXPECT_TRUE(stop->isEnabled());

    DownloadProgress first = progress(1, 2, 7, StepResult::TimedOut, DownloadLamp::Busy, 0, 0);
    first.attempt = 2;
    panel.attemptStarted(first);
    EXPECT_EQ(panel.lamp(), DownloadLamp::Busy);
    EXPECT_EQ(msg->text(), QStringLiteral("第 2 次传送..."));
    panel.stepFinished(progress(1, 2, 7, StepResult::TimedOut, DownloadLamp::Bad, 0, 1));
    EXPECT_EQ(panel.lamp(), DownloadLamp::Bad);
    EXPECT_EQ(row->text(), QStringLiteral("1/2 - NG"));
    EXPECT_EQ(host->text(), QStringLiteral("栋号:1, 单元:2"));
    EXPECT_EQ(msg->text(), QStringLiteral("下传失败"));

    QSignalSpy painted(&panel, &DownloadPanel::stepPainted);
    panel.stepFinished(progress(2, 2, 9, StepResult::Acknowledged, DownloadLamp::Good, 1, 1));
    EXPECT_EQ(painted.count(), 1);
    EXPECT_EQ(panel.lamp(), DownloadLamp::Good);
    EXPECT_EQ(row->text(), QStringLiteral("2/2 - OK"));
    EXPECT_EQ(host->text(), QStringLiteral("栋号:3, 单元:4"));
    EXPECT_EQ(bar->value(), 2);
    EXPECT_EQ(DownloadPanel::lampColour(DownloadLamp::Busy), QColor(128, 128, 0));

    EXPECT_FALSE(panel.stopRequested());
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(panel.stopRequested());
    // A new run starts without the old stop.
    panel.begin({});
    EXPECT_FALSE(panel.stopRequested());
    panel.finish();
    EXPECT_FALSE(stop->isEnabled());
}

} // namespace
} // namespace desk
