#include "link/AckWait.h"
#include "FakeService.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

using testing_support::FakeService;

QByteArray ackDatagram(quint8 result)
{
    return BuildOuterFrame(BuildAckReport(1, 1, result));
}

class AckWaitTest : public testing::Test {
protected:
    void SetUp() override
    {
        installPacer(&m_pacer);
        installPrompt(&m_prompt);
        ASSERT_TRUE(m_link.start());
    }
    void TearDown() override
    {
        installPacer(nullptr);
        installPrompt(nullptr);
    }

    TestPacer m_pacer { 100 };
    ScriptedPrompt m_prompt;
    FakeService m_service;
    DeviceLink m_link { &m_service, nullptr };
    AckWait m_wait { m_link };
    const QByteArray m_payload = BuildInnerFrame(0x70, 1, 1, QByteArray(4, '\x01'));
};

TEST_F(AckWaitTest, TimesOutAfterTheTimeAskedForPollingEvery20ms)
{
    const AckOutcome outcome = m_wait.sendAndWait(m_payload, 3000);
    EXPECT_EQ(outcome.status, AckStatus::TimedOut);
    EXPECT_TRUE(outcome.sent());
    EXPECT_EQ(m_wait.timeoutFlag(), 1);
    ASSERT_FALSE(m_pacer.requested().isEmpty());
    EXPECT_EQ(m_pacer.requested().first(), 3000);
    EXPECT_EQ(m_pacer.requested().count(20), m_pacer.requested().size() - 1) << "every turn sleeps 20 ms";
    EXPECT_GE(m_pacer.requested().size(), 2);
}

struct AnswerCase {
    const char* name;
    quint8 result;
    quint8 ackResult;
};
class AckAnswer : public AckWaitTest, public testing::WithParamInterface<AnswerCase> { };

TEST_P(AckAnswer, ReportEndsTheWaitWithItsResult)
{
    m_service.answer = [&](const QByteArray&) { return ackDatagram(GetParam().result); };
    const AckOutcome outcome = m_wait.sendAndWait(m_payload);
    EXPECT_EQ(outcome.status, AckStatus::Acknowledged);
    EXPECT_EQ(outcome.ackResult, GetParam().ackResult);
    EXPECT_EQ(m_link.ackFlag(), 1) << "the caller clears the flag it consumed";
    EXPECT_EQ(m_wait.timeoutFlag(), 0);
}
INSTANTIATE_TEST_SUITE_P(Results, AckAnswer,
    testing::Values(AnswerCase { "Accepted", 1, 1 }, AnswerCase { "Refused", 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AckWaitTest, StaleAckFlagEndsTheWaitAtOnce)
{
    m_service.deliver(ackDatagram(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_wait.sendAndWait(m_payload).status, AckStatus::Acknowledged);
}

TEST_F(AckWaitTest, SendFailureEndsWithoutWaiting)
{
    m_service.succeed = false;
    const AckOutcome outcome = m_wait.sendAndWait(m_payload);
    EXPECT_EQ(outcome.status, AckStatus::SendFailed);
    EXPECT_FALSE(outcome.sent());
    EXPECT_EQ(m_prompt.texts().size(), 1);
}

TEST_F(AckWaitTest, SecondWaitFromInsideADispatchIsRefused)
{
    // A swipe arrives while the first command waits; code reached from its
    // dispatch tries another acknowledged command.
    AckWait inner(m_link);
    std::optional<AckOutcome> nested;
    QObject::connect(&m_link, &DeviceLink::swipesReported, &m_link, [&](const QList<SwipeReport>&) {
        nested = inner.sendAndWait(m_payload);
        EXPECT_TRUE(AckWait::busy());
    });
    m_service.answer = [&](const QByteArray&) { return BuildOuterFrame(BuildSwipeReport(1, 1, 5, 1)); };
    const AckOutcome outer = m_wait.sendAndWait(m_payload);
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(nested->status, AckStatus::Refused);
    EXPECT_EQ(nested->attempts, 0);
    EXPECT_EQ(outer.status, AckStatus::TimedOut);
    EXPECT_EQ(m_service.sent.size(), 1) << "the refused command sends nothing";
    EXPECT_FALSE(AckWait::busy());
}

TEST_F(AckWaitTest, RetryPausesThenSendsAgainAndStopsWhenAsked)
{
    QList<int> attempts;
    AckRetry retry;
    retry.attempts = 2;
    retry.pauseBeforeRetryMs = 300;
    retry.beforeAttempt = [&](int n) { attempts.append(n); };
    AckOutcome outcome = m_wait.sendWithRetry(m_payload, 3000, retry);
    EXPECT_EQ(outcome.status, AckStatus::TimedOut);
    EXPECT_EQ(outcome.attempts, 2);
    EXPECT_EQ(attempts, (QList<int> { 1, 2 }));
    EXPECT_EQ(m_service.sent.size(), 2);
    EXPECT_EQ(m_pacer.requested().count(3000), 2);
    EXPECT_EQ(m_pacer.requested().count(300), 1);

    // Answered on the second attempt.
    int sends = 0;
    m_service.answer = [&](const QByteArray&) { return ++sends == 2 ? ackDatagram(1) : QByteArray(); };
    outcome = m_wait.sendWithRetry(m_payload, 3000, retry);
    EXPECT_EQ(outcome.status, AckStatus::Acknowledged);
    EXPECT_EQ(outcome.attempts, 2);
    m_link.clearAckFlag();

    // Stop pressed during the first wait: that wait runs out, no second send.
    m_service.answer = nullptr;
    m_service.sent.clear();
    bool stop = false;
    retry.beforeAttempt = [&](int) { stop = true; };
    retry.stopRequested = [&] { return stop; };
    outcome = m_wait.sendWithRetry(m_payload, 3000, retry);
    EXPECT_EQ(outcome.status, AckStatus::Stopped);
    EXPECT_EQ(outcome.attempts, 1);
    EXPECT_EQ(m_service.sent.size(), 1);
}

} // namespace
} // namespace desk
