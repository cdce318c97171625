/*
 * Follows a notice from its job through the planned frames to the history row, the host's mark and
 * the simulated displays. The plan test looks at frames alone; the publisher tests use a TestDesk
 * whose fake link records what was sent and whose pacer records the pauses asked for. The last
 * test sends over loopback to doorsim, where frames arrive after publish() has returned, so it
 * waits before reading a display. Each test builds its own desk, so rows and marks do not carry
 * over.
 */
#include "messaging/NoticeRun.h"
#include "messaging/NoticeText.h"

#include "link/Frame.h"
#include "registry/DoorHosts.h"
#include "sim/DoorSim.h"
#include "sim/SimConsole.h"
#include "testkit/EventLoop.h"
#include "testkit/TestDesk.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

using testkit::TestDesk;

// Fixed, so that the date line and the time in the history row can be compared exactly.
const QDateTime kAt(QDate(2026, 12, 31), QTime(9, 30, 0));

NoticeJob job(NoticeTarget to, bool allPages, int currentPage = 1)
{
    NoticeJob j;
    j.target = to;
    j.allPages = allPages;
    j.currentPage = currentPage;
    j.at = kAt;
    j.pages.store(1,
        { QStringLiteral("停水通知"), QString(), QStringLiteral("明天 8:00"), QString(), QStringLiteral("物业"),
            QStringLiteral("谢谢") });
    j.pages.store(2, { QStringLiteral("喆园 A 栋") });
    j.pages.store(3, { QStringLiteral("第三页") });
    return j;
}

// Byte 1 (command) and byte 7 (page and line code) of every frame.
QList<QByteArray> codes(const NoticePlan& plan)
{
    QList<QByteArray> out;
    for (const DownloadStep& s : plan.steps)
        out << s.payload.mid(1, 1).toHex() + ':' + s.payload.mid(7, 1).toHex();
    return out;
}

// One value per door host in the order of LoadDoorList, which goes by building and unit here and
// not by the order in which a test adds the hosts.
QList<bool> marks(TDataModule1& dm)
{
    QList<bool> out;
    for (const DoorHost& h : LoadDoorList(dm).rows)
        out << h.DownloadStatus;
    return out;
}

int historyRows(TDataModule1& dm)
{
    return static_cast<int>(LoadNoticeHistory(dm).rows.size());
}

TEST(NoticePlan, OnePageSkipsBlankLinesAndAllPagesSendOneStartAndOneEnd)
{
    const NoticeTarget to { false, 6, 12 };
    // Lines 2 and 4 blank: the date, then lines 1, 3, 5, 6 as codes 3, 5, 7, 8.
    const NoticePlan one = PlanPublication(job(to, false, 1));
    // The low half of the second byte is 2 for the date and the slot plus 2 for a line, so a
    // skipped slot leaves a gap and the later lines keep their place on the display.
    EXPECT_EQ(codes(one), QList<QByteArray>({ "6e:10", "6d:12", "6d:13", "6d:15", "6d:17", "6d:18", "6f:00" }));
    QList<int> progress;
    for (const NoticeFrameInfo& f : one.frames)
        progress << f.progress;
    // Progress is 12 times the line code: 2 gives 24, 3 gives 36, 5 gives 60 and 7 gives 84. Slot
    // 6, code 8, shows 100 instead of 96, and the end frame stays at 100.
    EXPECT_EQ(progress, QList<int>({ 0, 24, 36, 60, 84, 100, 100 }));

    const NoticePlan all = PlanPublication(job(to, true));
    EXPECT_EQ(codes(all),
        QList<QByteArray>(
            { "6e:00", "6d:12", "6d:13", "6d:15", "6d:17", "6d:18", "6d:22", "6d:23", "6d:32", "6d:33", "6f:00" }));
    // The date line is the clock's date, full width, 20 bytes.
    EXPECT_EQ(all.steps[1].payload.mid(8, 20), NoticeDateBytes(NoticeClockText(kAt)));
    // 喆 is not shown by the displays: "？", and the line is named once.
    EXPECT_EQ(all.replacedLines, QStringList({ QStringLiteral("第2页第1行") }));
    // Step 7 is the first text line of page 2: the start frame and the five frames of page 1 are
    // steps 0 to 5, and the date of page 2 is step 6.
    EXPECT_EQ(all.steps[7].payload.mid(8, 2), QByteArray(kNoticeReplacement));
}

// What the engine and the pacer see: 300 ms after every frame, 200 ms more
// after the start frame, nothing after the end frame; one history row; the
// mark on the target alone.
TEST(NoticePublish, CompletedPublicationMarksOnlyItsTarget)
{
    TestDesk desk;
    ASSERT_TRUE(desk.error().isEmpty()) << desk.error().toStdString();
    ASSERT_TRUE(desk.addDoorHost(1, 1));
    ASSERT_TRUE(desk.addDoorHost(6, 12));
    ASSERT_TRUE(SetDownloadStatus(desk.db(), 1, 1, 1, false));
    // Forgets pauses recorded during the setup, so that the list compared below holds those of the
    // publication alone.
    desk.pacer().clear();

    NoticePublisher publisher(desk.db(), desk.ackWait());
    const NoticeOutcome out = publisher.publish(job({ false, 6, 12 }, false, 1));
    EXPECT_EQ(out.end, RunEnd::Completed);
    EXPECT_TRUE(out.historyWritten);
    EXPECT_TRUE(out.marked);
    EXPECT_EQ(out.framesSent, 7);
    EXPECT_EQ(desk.fake().sent.size(), 7);
    // Seven frames need six pauses: 300 + 200 after the start, then 300 after the date and each of
    // the four lines.
    EXPECT_EQ(desk.pacer().requested(), QList<int>({ 500, 300, 300, 300, 300, 300 }));
    // Host 1-1 comes first and ends unmarked, because publish() clears every host's mark before it
    // marks the target.
    EXPECT_EQ(marks(desk.db()), QList<bool>({ false, true }));

    const NoticeHistory history = LoadNoticeHistory(desk.db());
    ASSERT_EQ(history.rows.size(), 1);
    EXPECT_EQ(history.rows[0].occur, kAt);
    EXPECT_EQ(history.rows[0].dongHao, 6);
    EXPECT_EQ(history.rows[0].danYuanHao, 12);
    EXPECT_EQ(history.rows[0].message[0], QStringLiteral("停水通知\r\n\r\n明天 8:00\r\n\r\n物业\r\n谢谢"));
    // The row records all pages of the job although only page 1 was sent, and it keeps the typed
    // character, not the "？" of the frame.
    EXPECT_EQ(history.rows[0].message[1], QStringLiteral("喆园 A 栋"));
}

// A publication that does not hand over every frame, the end frame
// included, leaves the target unmarked; the history row stays written.
TEST(NoticePublish, StoppedOrFailedPublicationIsNotMarked)
{
    struct Case {
        const char* name;
        bool stop; // else the link fails
    };
    for (const Case c : { Case { "StopDuringPage2", true }, Case { "LinkFailsDuringPage2", false } }) {
        SCOPED_TRACE(c.name);
        // A new desk for each case, since the second one leaves the fake link failing.
        TestDesk desk;
        ASSERT_TRUE(desk.addDoorHost(6, 12));
        struct Watch final : NoticeObserver {
            TestDesk* desk = nullptr;
            bool stopOnPage2 = false;
            bool stop = false;
            QList<int> pages;
            // Page 2 is the trigger because frames of page 1 have then gone out already, so the
            // run ends in the middle and not before its first frame.
            void pageStarted(int page) override
            {
                pages << page;
                if (page == 2) {
                    if (stopOnPage2)
                        stop = true;
                    else
                        desk->fake().succeed = false;
                }
            }
            bool stopRequested() override { return stop; }
        } watch;
        watch.desk = &desk;
        watch.stopOnPage2 = c.stop;
        NoticePublisher publisher(desk.db(), desk.ackWait());
        const NoticeOutcome out = publisher.publish(job({ false, 6, 12 }, true), &watch);
        EXPECT_EQ(out.end, c.stop ? RunEnd::Stopped : RunEnd::SendFailed);
        EXPECT_FALSE(out.marked);
        EXPECT_EQ(marks(desk.db()), QList<bool>({ false }));
        // The row is written before the first frame, so an early end does not take it back.
        EXPECT_EQ(historyRows(desk.db()), 1);
        // Page 2 is announced before its first frame is tried; page 3 is never reached.
        EXPECT_EQ(watch.pages, QList<int>({ 1, 2 }));
        // A recorded frame starts with the outer header, and the command is the second byte of the
        // notice frame behind it.
        for (const QByteArray& frame : desk.fake().sent)
            EXPECT_NE(static_cast<quint8>(frame[kOuterHeaderSize + 1]), kNoticeEnd);
    }
}

TEST(NoticePublish, TargetThatDoesNotFitItsByteSendsAndRecordsNothing)
{
    TestDesk desk;
    ASSERT_TRUE(desk.addDoorHost(6, 12));
    NoticePublisher publisher(desk.db(), desk.ackWait());
    // One call has a building of 100 and the other a unit of 100, so both fields and both entry
    // points are covered. The check has to come before the history row is written, or the row
    // count below would not be 0.
    EXPECT_EQ(publisher.publish(job({ false, 100, 1 }, false)).end, RunEnd::Refused);
    EXPECT_EQ(publisher.clear({ false, 6, 100 }, true, 1).end, RunEnd::Refused);
    EXPECT_TRUE(desk.fake().sent.isEmpty());
    EXPECT_EQ(historyRows(desk.db()), 0);
}

TEST(NoticeClear, OneFrameForAllPagesOrTheCurrentOne)
{
    TestDesk desk;
    ASSERT_TRUE(desk.addDoorHost(6, 12));
    NoticePublisher publisher(desk.db(), desk.ackWait());
    desk.pacer().clear();
    // With all pages chosen the current page, 2 here, is ignored and the frame carries page 0.
    EXPECT_EQ(publisher.clear({ false, 6, 12 }, true, 2).framesSent, 1);
    EXPECT_EQ(publisher.clear({ true, 0, 0 }, false, 2).framesSent, 1);
    ASSERT_EQ(desk.fake().sent.size(), 2);
    // The outer header in front and the one byte behind are stripped to leave the notice frame
    // itself.
    EXPECT_EQ(desk.fake().sent[0].mid(kOuterHeaderSize).chopped(1), NoticeClearFrame({ false, 6, 12 }, 0));
    EXPECT_EQ(desk.fake().sent[1].mid(kOuterHeaderSize).chopped(1), NoticeClearFrame({ true, 0, 0 }, 2));
    // A clear frame is followed by the full 300 + 200 ms even though it is the last frame of its
    // run, unlike an end frame.
    EXPECT_EQ(desk.pacer().requested(), QList<int>({ 500, 500 }));
}

// The whole way on loopback: doorsim's display of the target shows the
// three pages; sent to every host, every host shows them, behind both
// converters.
TEST(NoticeOnDoorsim, ThreePagesReachOneHostAndAllHosts)
{
    TestDesk desk({ .doorsim = true });
    ASSERT_TRUE(desk.error().isEmpty()) << desk.error().toStdString();
    ASSERT_TRUE(desk.addDoorHost(6, 12, 1));
    ASSERT_TRUE(desk.addDoorHost(1, 1, 1));
    ASSERT_TRUE(desk.addDoorHost(2, 1, 2));
    NoticePublisher publisher(desk.db(), desk.ackWait());

    ASSERT_TRUE(publisher.publish(job({ false, 6, 12 }, true)).marked);
    // `marked` only says that the frames were handed over, so the test waits until the simulated
    // host has processed the end frame.
    ASSERT_TRUE(testkit::waitUntil([&] { return desk.host(6, 12)->noticesEnded == 1; }));
    const sim::SimHost& target = *desk.host(6, 12);
    // The first index is the page less one; in the second, 0 is the date line and 1 to 6 are the
    // slots.
    EXPECT_EQ(target.notice[0][0], QStringLiteral("２０２６－１２－３１"));
    EXPECT_EQ(target.notice[0][1], QStringLiteral("停水通知"));
    EXPECT_EQ(target.notice[0][2], QString());
    EXPECT_EQ(target.notice[0][3], QStringLiteral("明天　８：００"));
    EXPECT_EQ(target.notice[1][1], QStringLiteral("？园　Ａ　栋"));
    EXPECT_EQ(target.notice[2][1], QStringLiteral("第三页"));
    EXPECT_EQ(desk.host(1, 1)->noticesEnded, 0);
    EXPECT_EQ(marks(desk.db()), QList<bool>({ false, false, true }));

    sim::SimConsole console(desk.sim());
    const QString shown = console.execute(QStringLiteral("show 6-12"));
    EXPECT_TRUE(shown.contains(QStringLiteral("停水通知"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("第三页")));

    ASSERT_TRUE(publisher.publish(job({ true, 0, 0 }, true)).marked);
    // Host 6-12 has to reach 2, as it already counted the end frame of the first publication.
    ASSERT_TRUE(testkit::waitUntil([&] {
        return desk.host(1, 1)->noticesEnded == 1 && desk.host(2, 1)->noticesEnded == 1
            && desk.host(6, 12)->noticesEnded == 2;
    }));
    EXPECT_EQ(desk.host(2, 1)->notice[0][1], QStringLiteral("停水通知"));
    EXPECT_EQ(marks(desk.db()), QList<bool>({ true, true, true }));
    const NoticeHistory history = LoadNoticeHistory(desk.db());
    ASSERT_EQ(history.rows.size(), 2);
    // Both rows carry the same time, kAt, so the time alone cannot put the newer one first.
    EXPECT_TRUE(history.rows[0].allHosts()); // newest first
    EXPECT_FALSE(history.rows[1].allHosts());

    // Clearing page 0 empties the display.
    EXPECT_EQ(publisher.clear({ false, 6, 12 }, true, 1).framesSent, 1);
    ASSERT_TRUE(testkit::waitUntil([&] { return desk.host(6, 12)->noticeClears == 1; }));
    EXPECT_TRUE(desk.host(6, 12)->notice[0][1].isEmpty());
}

} // namespace
} // namespace desk
