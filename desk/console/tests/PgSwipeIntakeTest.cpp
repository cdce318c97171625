/*
 * Runs the swipe intake against a scratch PostgreSQL database through a relay, so a test can cut
 * the connection, or lose one reply, at a chosen moment. Swipes are handed straight to the intake;
 * the tests then compare three places that must agree: the rows of HistReadCard, the spool file on
 * disk and the intake's own counters. The fixture must put the relay between database and intake
 * before the database is opened, and must start the intake last, because it works on both the
 * database and the link.
 */
#include "cards/Cards.h"
#include "console/SwipeIntake.h"
#include "console/SwipeSpool.h"
#include "data/DataModule.h"
#include "link/DeviceLink.h"
#include "shell/Clock.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"
#include "testkit/EventLoop.h"
#include "testkit/FakeService.h"
#include "testkit/LoopbackCut.h"
#include "testkit/ManualClock.h"
#include "testkit/PgTestServer.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TestPacer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The swipe intake on a PostgreSQL server that goes away in the middle of a
// burst: the server sits behind a relay the test cuts and resumes.
using namespace desk;

namespace {

class PgSwipeIntake : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto admin = test::PgTestServer::admin();
        if (!admin)
            GTEST_SKIP() << test::PgTestServer::kSkipReason;
        installClock(&m_clock);
        installPacer(&m_pacer);
        installPrompt(&m_prompt);
        QString error;
        auto options = m_server.scratch(&error);
        ASSERT_TRUE(options) << error.toStdString();
        // The relay forwards to the real server's port. The scratch options are then pointed at
        // the relay's own port, so cutting the relay takes the server away from m_db while the
        // server itself keeps running.
        m_relay = std::make_unique<testkit::LoopbackCut>(admin->port);
        ASSERT_TRUE(m_relay->listening());
        options->host = QStringLiteral("127.0.0.1");
        options->port = m_relay->port();
        options->connectTimeoutSeconds = 2;
        const OpenResult opened = m_db.openServer(*options);
        ASSERT_TRUE(opened.ok) << opened.error.toStdString();
        m_db.UpgradeSchema();
        m_link = std::make_unique<DeviceLink>(&m_service, nullptr);
        ASSERT_TRUE(m_dir.isValid());
        startIntake();
        m_installed = true;
    }
    void TearDown() override
    {
        // The intake holds references to the database and the link, so it goes first, while both
        // are still usable.
        m_intake.reset();
        m_link.reset();
        m_db.close();
        if (m_installed) {
            installPrompt(nullptr);
            installPacer(nullptr);
            installClock(nullptr);
        }
    }

    // The station (re)starts its intake on the spool of its data folder.
    void startIntake()
    {
        // The spool is set before attach(), so swipes left by an earlier run are taken up before
        // new reports can come in. A restart within a test resets the old intake first, so that
        // two never share the file.
        m_intake = std::make_unique<SwipeIntake>(m_db, *m_link, nullptr);
        m_intake->useSpool(spoolPath());
        m_intake->attach();
    }
    QString spoolPath() const { return m_dir.filePath(kSwipeSpoolFileName); }
    // Reads the file through a second SwipeSpool, so the count is what a restarted station would
    // find on disk, not what the running intake holds in memory.
    qsizetype spooled() { return SwipeSpool(spoolPath()).load().swipes.size(); }

    // Row order is part of the result: one comparison with the expected list shows a lost, a
    // doubled and a misplaced swipe alike.
    QStringList storedCards()
    {
        QStringList cards;
        for (const QVariantList& row : m_db.Query(QStringLiteral("select CardID from HistReadCard order by idx")).rows)
            cards.append(row.value(0).toString());
        return cards;
    }

    ManualClock m_clock { QDateTime(QDate(2026, 1, 15), QTime(9, 30, 0)) };
    TestPacer m_pacer { 100 };
    ScriptedPrompt m_prompt;
    QTemporaryDir m_dir;
    test::PgTestServer m_server;
    std::unique_ptr<testkit::LoopbackCut> m_relay;
    TDataModule1 m_db;
    testkit::FakeService m_service;
    std::unique_ptr<DeviceLink> m_link;
    std::unique_ptr<SwipeIntake> m_intake;
    bool m_installed = false;
};

TEST_F(PgSwipeIntake, ServerAwayMidBurstLosesNoSwipeAndDoublesNone)
{
    QStringList expected;
    const auto burst = [&](int from, int to) {
        for (int i = from; i <= to; ++i) {
            m_intake->onSwipeReported({ 0x01, 0x01, static_cast<quint32>(1000 + i), 1 });
            expected.append(SwipeCardNumberText(static_cast<quint32>(1000 + i)));
        }
    };
    // Card 1030 is swipe 30, which falls in the outage (21 to 40). Its holder can therefore only
    // be found once the server is back.
    ASSERT_TRUE(m_db.Exec(QStringLiteral("insert into ZhuHuCard (CardID, XinMing, DongHao, DanYuanHao, FangHao) "
                                         "values ('0000001030', '王五', 7, 2, 301)"),
        {}));
    burst(1, 20);
    ASSERT_EQ(storedCards(), expected);
    EXPECT_EQ(spooled(), 0) << "nothing goes to the spool while the server takes rows";

    m_relay->cut();
    burst(21, 40);
    EXPECT_EQ(m_intake->unstoredSwipes(), 20);
    EXPECT_EQ(spooled(), 20);
    ASSERT_FALSE(m_prompt.shown().isEmpty());
    EXPECT_EQ(m_prompt.shown().front().text, kSwipeStoreErrorText);

    // Back again: the retry writes the kept swipes, in order, each once, and
    // looks them up now.
    m_relay->resume();
    // waitUntil runs the event loop, which the intake's retry needs in order to fire; no new swipe
    // prompts the write here.
    ASSERT_TRUE(testkit::waitUntil([this] { return m_intake->unstoredSwipes() == 0; }, kStoreRetryMs * 5));
    burst(41, 45);
    EXPECT_EQ(storedCards(), expected);
    EXPECT_EQ(m_intake->droppedSwipes(), 0);
    EXPECT_EQ(spooled(), 0);
    const SqlRows held
        = m_db.Query(QStringLiteral("select opt, XinMing from HistReadCard where CardID = '0000001030'"));
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held.value(0, QStringLiteral("opt")).toString(), QStringLiteral("注册卡"));
    EXPECT_EQ(held.value(0, QStringLiteral("XinMing")).toString(), QStringLiteral("王五"));
}

// The server stored the batch but its answer to COMMIT never came back: the
// station cannot tell, keeps the swipes and writes them again, and the keys
// leave one row each.
TEST_F(PgSwipeIntake, LostCommitReplyWritesNoDouble)
{
    // One whole PostgreSQL query message: the type Q, then the length 11 (4 for itself, 6 letters,
    // 1 zero). The explicit 12 is needed because the text holds zero bytes, and the literal is
    // split so that the C of COMMIT is not read as a further digit of \x0b.
    m_relay->loseReplyTo(std::string("Q\0\0\0\x0b"
                                     "COMMIT\0",
        12));
    m_intake->onSwipesReported({ { 0x01, 0x01, 501, 1 }, { 0x01, 0x01, 502, 1 }, { 0x01, 0x02, 503, 1 } });
    // Shows that the batch did reach its COMMIT and that the reply was dropped; otherwise the rest
    // would only repeat an ordinary outage.
    ASSERT_EQ(m_relay->repliesLost(), 1);
    EXPECT_EQ(m_intake->unstoredSwipes(), 3) << "the outcome was unknown to the station";

    ASSERT_TRUE(m_intake->retryUnstored());
    m_intake->onSwipeReported({ 0x01, 0x01, 504, 1 });
    EXPECT_EQ(storedCards(),
        QStringList({ SwipeCardNumberText(501), SwipeCardNumberText(502), SwipeCardNumberText(503),
            SwipeCardNumberText(504) }));
}

// Closed while the server was away: the next start writes what the spool
// kept, before the new swipes.
TEST_F(PgSwipeIntake, StationClosedDuringOutageLosesNothing)
{
    m_relay->cut();
    m_intake->onSwipesReported({ { 0x01, 0x01, 601, 1 }, { 0x01, 0x01, 602, 1 } });
    m_intake->onSwipeReported({ 0x01, 0x01, 603, 1 });
    m_intake->finish();
    m_intake.reset();
    EXPECT_EQ(spooled(), 3);

    m_relay->resume();
    startIntake();
    // Checked without waiting: the start itself writes the spooled swipes, so 604 can only come
    // after them.
    EXPECT_EQ(m_intake->unstoredSwipes(), 0);
    m_intake->onSwipeReported({ 0x01, 0x01, 604, 1 });
    EXPECT_EQ(storedCards(),
        QStringList({ SwipeCardNumberText(601), SwipeCardNumberText(602), SwipeCardNumberText(603),
            SwipeCardNumberText(604) }));
    EXPECT_EQ(spooled(), 0);
}

} // namespace
