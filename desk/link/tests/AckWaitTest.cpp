#include "link/AckWait.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"
#include "testkit/FakeService.h"
#include "testkit/ScopedSeams.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TestPacer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace desk {
namespace {

using testkit::FakeService;

QByteArray ackDatagram(quint8 result)
{
    return BuildOuterFrame(BuildAckReport(1, 1, result));
}

class AckWaitTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_link.start()); }

    TestPacer m_pacer { 100 };
    ScriptedPrompt m_prompt;
    ScopedPacer m_pacerInstall { m_pacer };
    ScopedPrompt m_promptInstall { m_prompt };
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

// Matched acknowledgements: what may end the wait for a command to 1-1.
struct MatchCase {
    const char* name;
    QByteArray before; // dispatched before the send
    QByteArray answer; // delivered in answer to the send
    AckAddress to;
    AckStatus status;
    int sends;
};
class Matched : public AckWaitTest, public testing::WithParamInterface<MatchCase> { };

TEST_P(Matched, OnlyTheAddressedHostsAnswerAfterTheSendCounts)
{
    const MatchCase& c = GetParam();
    if (!c.before.isEmpty()) {
        m_service.deliver(c.before);
        QCoreApplication::processEvents();
        ASSERT_EQ(m_link.ackFlag(), 1);
    }
    m_service.answer = [&](const QByteArray&) { return c.answer; };
    AckRetry retry;
    retry.attempts = 2;
    const AckOutcome outcome = m_wait.sendMatchedWithRetry(m_payload, c.to, 3000, retry);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(m_service.sent.size(), c.sends);
    EXPECT_EQ(m_pacer.requested().count(20), 0) << "the wait runs the event loop, it does not poll";
    if (c.status == AckStatus::NotAwaited) {
        EXPECT_TRUE(m_pacer.requested().isEmpty()) << "nothing is awaited for every host";
    }
}
INSTANTIATE_TEST_SUITE_P(Acks, Matched,
    testing::Values(MatchCase { "FromTheHost", {}, ackDatagram(1), { 0x01, 0x01 }, AckStatus::Acknowledged, 1 },
        MatchCase { "FromAnotherUnit", {}, BuildOuterFrame(BuildAckReport(0x01, 0x02, 1)), { 0x01, 0x01 },
            AckStatus::TimedOut, 2 },
        MatchCase { "FromAnotherBuilding", {}, BuildOuterFrame(BuildAckReport(0x11, 0x01, 1)), { 0x01, 0x01 },
            AckStatus::TimedOut, 2 },
        MatchCase { "ResultZeroIsAFailedAttempt", {}, ackDatagram(0), { 0x01, 0x01 }, AckStatus::Nacked, 2 },
        MatchCase { "StaleFlagFromBefore", ackDatagram(1), {}, { 0x01, 0x01 }, AckStatus::TimedOut, 2 },
        MatchCase { "EveryHostIsNotAwaited", {}, ackDatagram(1), {}, AckStatus::NotAwaited, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AckWaitTest, HostAnsweringOneSendLateIsCreditedWithTheRightCommand)
{
    // 1-1 answers every command late: the answer to one send arrives while
    // the next send waits. Waits of 300 ms keep the late answers well within
    // the time a command stays owed.
    TestPacer slower { 10 };
    installPacer(&slower);
    const QByteArray other = BuildInnerFrame(0x70, 1, 1, QByteArray(4, '\x02'));
    const AckAddress host { 0x01, 0x01 };
    EXPECT_EQ(m_wait.sendMatched(m_payload, host).status, AckStatus::TimedOut);
    m_service.answer = [&](const QByteArray&) { return ackDatagram(1); };
    EXPECT_EQ(m_wait.sendMatched(other, host).status, AckStatus::TimedOut) << "that answer was the first command's";
    EXPECT_EQ(m_wait.sendMatched(other, host).status, AckStatus::Acknowledged) << "its own first attempt's answer";
    EXPECT_EQ(m_wait.sendMatched(m_payload, host).status, AckStatus::TimedOut);
    EXPECT_EQ(m_wait.sendMatched(m_payload, host).status, AckStatus::Acknowledged);
}

TEST_F(AckWaitTest, CardTestReadsTheResultAsTheAnswer)
{
    m_service.answer = [&](const QByteArray&) { return ackDatagram(0); };
    AckRetry retry;
    retry.resultIsAnswer = true;
    const AckOutcome outcome = m_wait.sendMatchedWithRetry(m_payload, { 0x01, 0x01 }, 2000, retry);
    EXPECT_EQ(outcome.status, AckStatus::Acknowledged);
    EXPECT_EQ(outcome.ackResult, 0);
    EXPECT_EQ(m_pacer.requested(), QList<int> { 2000 });
}

TEST_F(AckWaitTest, WaitsForAConditionOverLaterReportsAndRefusesReentry)
{
    // A reply of type 0x75 is the condition; an ack does not end that wait.
    const QByteArray reply = BuildOuterFrame(BuildInnerFrame(0x75, 1, 1, QByteArray(2, '\x07')));
    std::optional<AckOutcome> nested;
    m_service.answer = [&](const QByteArray&) { return ackDatagram(1); };
    QObject::connect(&m_link, &DeviceLink::reportDispatched, &m_link, [&](const QByteArray& report) {
        if (static_cast<quint8>(report[1]) == kReportAck) {
            nested = m_wait.sendMatched(m_payload, { 0x01, 0x01 });
            m_service.deliver(reply);
        }
    });
    const auto isReply = [](const QByteArray& report) { return static_cast<quint8>(report[1]) == 0x75; };
    const AckOutcome outcome = m_wait.sendAndWaitFor(m_payload, 2000, isReply);
    EXPECT_EQ(outcome.status, AckStatus::Acknowledged);
    EXPECT_EQ(m_wait.lastReport().left(10), BuildInnerFrame(0x75, 1, 1, QByteArray(2, '\x07')));
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(nested->status, AckStatus::Refused);
    EXPECT_EQ(m_service.sent.size(), 1);

    m_service.answer = nullptr;
    EXPECT_EQ(m_wait.sendAndWaitFor(m_payload, 2000, isReply).status, AckStatus::TimedOut);
}

} // namespace
} // namespace desk
