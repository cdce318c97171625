#include "link/DownloadRun.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "shell/LogFile.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"
#include "sim/DoorSim.h"
#include "testkit/EventLoop.h"
#include "testkit/FakeService.h"
#include "testkit/ScopedSeams.h"
#include "testkit/ScriptedPrompt.h"
#include "testkit/TestPacer.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace desk {
namespace {

using sim::DoorSim;
using testkit::FakeService;
using testkit::waitUntil;

QHostAddress ip(const char* text)
{
    return QHostAddress(QString::fromLatin1(text));
}

// Decimal building and unit of the test hosts, and their packed bytes.
quint8 packed(int n)
{
    return PackedByte(QString::number(n));
}

QByteArray cardCommand(int building, int unit, quint32 card)
{
    const char le[4] = { static_cast<char>(card), static_cast<char>(card >> 8), static_cast<char>(card >> 16),
        static_cast<char>(card >> 24) };
    return BuildInnerFrame(0x70, packed(building), packed(unit), QByteArrayView(le, 4));
}

DownloadStep step(int id, int building, int unit)
{
    DownloadStep s;
    s.id = id;
    s.building = building;
    s.unit = unit;
    s.payload = cardCommand(building, unit, 1000u + static_cast<quint32>(id));
    return s;
}

// Records what the window would paint, and plays the operator's stop button
// and the test's interventions at the moments it is told about.
class Recorder final : public DownloadObserver {
public:
    void attemptStarted(const DownloadProgress& p) override
    {
        attempts.append(p);
        if (onAttempt)
            onAttempt(p);
    }
    void stepFinished(const DownloadProgress& p) override
    {
        finished.append(p);
        if (onFinished)
            onFinished(p);
    }
    bool stopRequested() override { return stop; }

    QList<DownloadProgress> attempts;
    QList<DownloadProgress> finished;
    bool stop = false;
    std::function<void(const DownloadProgress&)> onAttempt;
    std::function<void(const DownloadProgress&)> onFinished;
};

// The station's link and forwarder against doorsim on loopback: converter A
// (127.0.34.2) with hosts 1-1 and 1-2, converter B (127.0.34.3) with 2-1.
class EngineEstate : public testing::Test {
protected:
    void SetUp() override
    {
        installPacer(&m_pacer);
        installPrompt(&m_prompt);
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(ip("127.0.34.2"), 0));
        const quint16 port = probe.localPort();
        probe.close();
        ASSERT_TRUE(probe.bind(ip("127.0.34.3"), port)) << "port taken on the second address";
        probe.close();
        const int a = m_sim.addConverter({ ip("127.0.34.2"), port });
        const int b = m_sim.addConverter({ ip("127.0.34.3"), port });
        ASSERT_TRUE(m_sim.addHost(a, packed(1), packed(1)));
        ASSERT_TRUE(m_sim.addHost(a, packed(1), packed(2)));
        ASSERT_TRUE(m_sim.addHost(b, packed(2), packed(1)));
        QString error;
        ASSERT_TRUE(m_sim.start(&error)) << error.toStdString();
        m_routes.add(packed(1), packed(1), ip("127.0.34.2"));
        m_routes.add(packed(1), packed(2), ip("127.0.34.2"));
        m_routes.add(packed(2), packed(1), ip("127.0.34.3"));
        m_forwarder.setConfig({ 0, port, QHostAddress(), ip("127.0.0.1") });
        ASSERT_TRUE(m_link.start()) << m_forwarder.errorText().toStdString();
        // Answers go to the station even for frames the test itself sends.
        m_sim.setStation({ ip("127.0.0.1"), m_forwarder.boundPort() });
        m_converterPort = port;
        ASSERT_TRUE(m_outsider.bind(ip("127.0.34.9"), 0));
    }
    void TearDown() override
    {
        m_link.stop();
        installPacer(nullptr);
        installPrompt(nullptr);
    }

    sim::SimHost& host(int building, int unit) { return *m_sim.host(packed(building), packed(unit)); }
    // A command from elsewhere (another station, a tool) that 1-2 answers.
    void commandFromElsewhere(int building, int unit)
    {
        m_outsider.writeDatagram(BuildOuterFrame(cardCommand(building, unit, 99)), ip("127.0.34.2"), m_converterPort);
    }

    // An acknowledgement of that host straight to the station.
    void answerFromElsewhere(int building, int unit)
    {
        m_outsider.writeDatagram(BuildOuterFrame(BuildAckReport(packed(building), packed(unit), 1)), ip("127.0.0.1"),
            m_forwarder.boundPort());
    }

    // 3 s waits become 300 ms: long enough for loopback, short for a test.
    TestPacer m_pacer { 10 };
    ScriptedPrompt m_prompt;
    DoorSim m_sim;
    InMemoryRoutes m_routes;
    UdpForwarder m_forwarder { {}, &m_routes };
    DeviceLink m_link { &m_forwarder, nullptr };
    AckWait m_wait { m_link };
    DownloadRun m_run { m_wait };
    QUdpSocket m_outsider;
    quint16 m_converterPort = 0;
};

struct FaultCase {
    const char* name;
    // Faults and interventions, given the estate and the observer.
    std::function<void(EngineEstate&, Recorder&)> arrange;
    QList<DownloadStep> steps;
    DownloadPolicy policy;
    QList<StepResult> results; // of the steps that had their turn
    QList<int> attempts;
    RunEnd end;
};

class Faults : public EngineEstate, public testing::WithParamInterface<FaultCase> {
public:
    using EngineEstate::answerFromElsewhere;
    using EngineEstate::commandFromElsewhere;
    using EngineEstate::host;
    using EngineEstate::m_link;
    using EngineEstate::m_sim;
};

TEST_P(Faults, NoStepIsMarkedAcknowledgedThatItsHostDidNotAcknowledge)
{
    const FaultCase& c = GetParam();
    Recorder recorder;
    c.arrange(*this, recorder);
    const DownloadReport report = m_run.run(c.steps, c.policy, &recorder);

    EXPECT_EQ(report.end, c.end);
    QList<StepResult> results;
    QList<int> attempts;
    for (const StepOutcome& s : report.steps) {
        results.append(s.result);
        attempts.append(s.attempts);
    }
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(attempts, c.attempts);
    for (const DownloadStep& s : c.steps) {
        const bool acknowledged = report.acknowledgedIds.contains(s.id);
        const bool hostAcknowledged = host(s.building, s.unit).acknowledged.contains(s.payload);
        if (acknowledged) {
            EXPECT_TRUE(hostAcknowledged) << "step " << s.id << " marked acknowledged";
        }
    }
    ASSERT_EQ(recorder.finished.size(), report.steps.size());
    EXPECT_EQ(report.good + report.bad,
        static_cast<int>(std::count_if(report.steps.begin(), report.steps.end(),
            [](const StepOutcome& s) { return s.result != StepResult::Stopped; })));
}

// Waits: 3000 -> 300 ms, retry pause 300 -> 30 ms, row pause 500 -> 50 ms.
// A late host answers 480 ms after the frame: after its own wait, in the
// middle of the next one.
constexpr int kLate = 480;

INSTANTIATE_TEST_SUITE_P(Download, Faults,
    testing::Values(
        FaultCase { "HostsThatAnswer", [](EngineEstate&, Recorder&) {}, { step(1, 1, 1), step(2, 1, 2) },
            kCardListPolicy, { StepResult::Acknowledged, StepResult::Acknowledged }, { 1, 1 }, RunEnd::Completed },
        FaultCase { "SilentHostTimesOut",
            [](EngineEstate& e, Recorder&) { static_cast<Faults&>(e).host(1, 1).faults.silent = true; },
            { step(1, 1, 1), step(2, 1, 2) }, kCardListPolicy, { StepResult::TimedOut, StepResult::Acknowledged },
            { 2, 1 }, RunEnd::Completed },
        FaultCase { "ResultZero",
            [](EngineEstate& e, Recorder&) { static_cast<Faults&>(e).host(1, 1).faults.nack = true; },
            { step(1, 1, 1), step(2, 2, 1) }, kCardListPolicy, { StepResult::Nacked, StepResult::Acknowledged },
            { 2, 1 }, RunEnd::Completed },
        // The first try's late answer ends the second try; the second try's
        // late answer then lands in the next row's first wait and must not
        // count for it.
        FaultCase { "LateAnswer",
            [](EngineEstate& e, Recorder&) { static_cast<Faults&>(e).host(1, 1).faults.delayMs = kLate; },
            { step(1, 1, 1), step(2, 1, 1) }, kCardListPolicy, { StepResult::Acknowledged, StepResult::Acknowledged },
            { 2, 2 }, RunEnd::Completed },
        // The duplicate of row 1's answer must not pass for row 2's.
        FaultCase { "DoubleAnswer",
            [](EngineEstate& e, Recorder& r) {
                auto& f = static_cast<Faults&>(e);
                f.host(1, 1).faults.twice = true;
                r.onFinished = [&f](const DownloadProgress&) { f.host(1, 1).faults.silent = true; };
            },
            { step(1, 1, 1), step(2, 1, 1) }, kCardListPolicy, { StepResult::Acknowledged, StepResult::TimedOut },
            { 1, 2 }, RunEnd::Completed },
        // A repeat of row 1's answer that arrives after its wait, while the
        // station pauses before row 2, is not row 2's answer.
        FaultCase { "RepeatAfterTheWait",
            [](EngineEstate& e, Recorder& r) {
                auto& f = static_cast<Faults&>(e);
                r.onFinished = [&f](const DownloadProgress&) {
                    f.host(1, 1).faults.silent = true;
                    f.answerFromElsewhere(1, 1);
                };
            },
            { step(1, 1, 1), step(2, 1, 1) }, kSingleRowPolicy, { StepResult::Acknowledged, StepResult::TimedOut },
            { 1, 1 }, RunEnd::Completed },
        FaultCase { "AnotherHostsAckDuringTheWait",
            [](EngineEstate& e, Recorder& r) {
                auto& f = static_cast<Faults&>(e);
                f.host(1, 1).faults.silent = true;
                r.onAttempt = [&f](const DownloadProgress&) {
                    QTimer::singleShot(20, &f.m_link, [&f] { f.commandFromElsewhere(1, 2); });
                };
            },
            { step(1, 1, 1) }, kSingleRowPolicy, { StepResult::TimedOut }, { 1 }, RunEnd::Completed },
        // Row 1 times out; its answer comes during row 2, which its host
        // never answers.
        FaultCase { "StaleAckFromAnEarlierCommand",
            [](EngineEstate& e, Recorder& r) {
                auto& f = static_cast<Faults&>(e);
                f.host(1, 1).faults.delayMs = kLate;
                r.onFinished = [&f](const DownloadProgress&) { f.host(1, 1).faults.silent = true; };
            },
            { step(1, 1, 1), step(2, 1, 1) }, kSingleRowPolicy, { StepResult::TimedOut, StepResult::TimedOut },
            { 1, 1 }, RunEnd::Completed },
        // An ack flag raised before the run (someone else's command) does not
        // end the first wait.
        FaultCase { "StaleFlagBeforeTheRun",
            [](EngineEstate& e, Recorder&) {
                auto& f = static_cast<Faults&>(e);
                f.commandFromElsewhere(1, 1);
                ASSERT_TRUE(waitUntil([&f] { return f.m_link.ackFlag() == 1; }));
                f.host(1, 1).faults.silent = true;
            },
            { step(1, 1, 1) }, kSingleRowPolicy, { StepResult::TimedOut }, { 1 }, RunEnd::Completed },
        // Stop pressed during the first wait: that wait runs out, no retry,
        // no further row.
        FaultCase { "StopDuringAWait",
            [](EngineEstate& e, Recorder& r) {
                static_cast<Faults&>(e).host(1, 1).faults.silent = true;
                r.onAttempt = [&r, &e](const DownloadProgress&) {
                    QTimer::singleShot(10, &static_cast<Faults&>(e).m_link, [&r] { r.stop = true; });
                };
            },
            { step(1, 1, 1), step(2, 1, 2) }, kCardListPolicy, { StepResult::Stopped }, { 1 }, RunEnd::Stopped }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineEstate, StopDuringAWaitSendsNothingMoreAndAsksForOneWait)
{
    host(1, 1).faults.silent = true;
    Recorder recorder;
    recorder.onAttempt
        = [&](const DownloadProgress&) { QTimer::singleShot(10, &m_link, [&] { recorder.stop = true; }); };
    const DownloadReport report = m_run.run({ step(1, 1, 1), step(2, 1, 2) }, kCardListPolicy, &recorder);
    EXPECT_EQ(report.end, RunEnd::Stopped);
    EXPECT_EQ(report.sentIds, QList<int> { 1 });
    EXPECT_EQ(m_sim.host(packed(1), packed(2))->framesTaken, 0);
    EXPECT_EQ(m_pacer.requested(), (QList<int> { 3000, 300 })) << "the retry pause runs before the stop check";
}

TEST_F(EngineEstate, FrameForEveryHostIsSentOnceAndNotAwaited)
{
    DownloadStep all;
    all.id = 7;
    all.everyHost = true;
    all.payload = BuildInnerFrame(0x70, 0xFF, 0xFF, QByteArray("\x05\x00\x00\x00", 4));
    const DownloadReport report = m_run.run({ all }, kCardListPolicy);
    ASSERT_EQ(report.steps.size(), 1);
    EXPECT_EQ(report.steps[0].result, StepResult::Sent);
    EXPECT_EQ(report.sentIds, QList<int> { 7 });
    EXPECT_TRUE(report.acknowledgedIds.isEmpty());
    EXPECT_EQ(m_pacer.requested(), QList<int> { 500 }) << "no wait, only the pause after the row";
    ASSERT_TRUE(waitUntil([&] { return host(2, 1).cards.contains(5); }));
    EXPECT_TRUE(host(1, 1).cards.contains(5));
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(m_sim.acksSent(), 0);
}

TEST_F(EngineEstate, CardTestReadsTheResultOfOneTry)
{
    host(2, 1).faults.nack = true;
    const DownloadReport report = m_run.run({ step(1, 2, 1) }, kCardTestPolicy);
    ASSERT_EQ(report.steps.size(), 1);
    EXPECT_EQ(report.steps[0].result, StepResult::Acknowledged);
    EXPECT_EQ(report.steps[0].ackResult, 0);
    EXPECT_EQ(report.steps[0].attempts, 1);
    EXPECT_EQ(m_pacer.requested(), QList<int> { 2000 });
}

// The durations each policy asks of the pacer for one step to a host that
// never answers, and for notices one frame handed over.
struct PolicyCase {
    const char* name;
    DownloadPolicy policy;
    QList<int> durations;
};
class Policies : public testing::TestWithParam<PolicyCase> {
protected:
    void SetUp() override { ASSERT_TRUE(m_link.start()); }
    TestPacer m_pacer { 100 };
    ScriptedPrompt m_prompt;
    ScopedPacer m_pacerInstall { m_pacer };
    ScopedPrompt m_promptInstall { m_prompt };
    FakeService m_service;
    DeviceLink m_link { &m_service, nullptr };
    AckWait m_wait { m_link };
};

TEST_P(Policies, AskTheirMandatedDurations)
{
    DownloadRun run(m_wait);
    const DownloadReport report = run.run({ step(1, 1, 1) }, GetParam().policy);
    EXPECT_EQ(m_pacer.requested(), GetParam().durations);
    EXPECT_EQ(m_service.sent.size(), GetParam().policy.awaitAck ? GetParam().policy.attempts : 1);
    EXPECT_TRUE(report.acknowledgedIds.isEmpty());
}
INSTANTIATE_TEST_SUITE_P(Named, Policies,
    testing::Values(PolicyCase { "CardList", kCardListPolicy, { 3000, 300, 3000, 500 } },
        PolicyCase { "SingleRow", kSingleRowPolicy, { 3000, 500 } },
        PolicyCase { "Blacklist", kBlacklistPolicy, { 3000, 200 } },
        PolicyCase { "BatchAuthorised", kBatchAuthorisedPolicy, { 3000, 300, 3000, 200 } },
        PolicyCase { "BatchWithdrawn", kBatchWithdrawnPolicy, { 3000, 200 } },
        PolicyCase { "ClearCardTable", kClearCardTablePolicy, { 1000, 300, 1000, 300, 1000 } },
        PolicyCase { "ReaderParameters", kReaderParametersPolicy, { 3000, 3000, 3000 } },
        PolicyCase { "CardTest", kCardTestPolicy, { 2000 } }, PolicyCase { "Notices", kNoticePolicy, { 300 } }),
    [](const auto& info) { return std::string(info.param.name); });

class EngineAlone : public Policies { };

TEST_F(EngineAlone, AddressAbove99RefusesTheRunBeforeAnySend)
{
    DownloadRun run(m_wait);
    Recorder recorder;
    const DownloadReport report
        = run.run({ step(1, 1, 1), step(2, 100, 1), step(3, 1, 100) }, kCardListPolicy, &recorder);
    EXPECT_EQ(report.end, RunEnd::Refused);
    EXPECT_EQ(report.refusedIds, (QList<int> { 2, 3 }));
    EXPECT_TRUE(m_service.sent.isEmpty());
    EXPECT_TRUE(report.sentIds.isEmpty());
    EXPECT_TRUE(report.refusalText.contains(QStringLiteral("100"))) << report.refusalText.toStdString();
    ASSERT_EQ(recorder.finished.size(), 2);
    EXPECT_EQ(recorder.finished[0].result, StepResult::Refused);
    EXPECT_EQ(recorder.finished[0].lamp, DownloadLamp::Bad);
}

TEST_F(EngineAlone, ProgressCountersLampsLogAndWhatWasSentAndAcknowledged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TssnRWLogFile debugLog(dir.path());
    // 1-1 acknowledges, 1-2 refuses with result 0, 2-1 fails to be handed over.
    m_service.answer = [](const QByteArray& frame) {
        const quint8 unit = static_cast<quint8>(frame[4]);
        return unit == 0x01 && static_cast<quint8>(frame[3]) == 0x01 ? BuildOuterFrame(BuildAckReport(1, 1, 1))
            : unit == 0x02                                           ? BuildOuterFrame(BuildAckReport(1, 2, 0))
                                                                     : QByteArray();
    };
    DownloadStep done = step(1, 1, 1);
    done.alreadyDone = true;
    DownloadRun run(m_wait, &debugLog);
    Recorder recorder;
    recorder.onAttempt = [&](const DownloadProgress& p) { m_service.succeed = p.stepId != 4; };
    const DownloadReport report
        = run.run({ done, step(2, 1, 1), step(3, 1, 2), step(4, 2, 1), step(5, 1, 1) }, kCardListPolicy, &recorder);

    EXPECT_EQ(report.end, RunEnd::SendFailed) << "a failed hand-over ends the run";
    EXPECT_EQ(report.sentIds, (QList<int> { 2, 3 }));
    EXPECT_EQ(report.acknowledgedIds, QList<int> { 2 });
    EXPECT_EQ(report.good, 1);
    EXPECT_EQ(report.bad, 2);
    QList<StepResult> results;
    QList<DownloadLamp> lamps;
    for (const DownloadProgress& p : recorder.finished) {
        results.append(p.result);
        lamps.append(p.lamp);
        EXPECT_EQ(p.rows, 5);
    }
    EXPECT_EQ(
        results, (QList { StepResult::Skipped, StepResult::Acknowledged, StepResult::Nacked, StepResult::SendFailed }));
    EXPECT_EQ(lamps, (QList { DownloadLamp::Off, DownloadLamp::Good, DownloadLamp::Bad, DownloadLamp::Bad }));
    QList<int> attemptRows;
    for (const DownloadProgress& p : recorder.attempts) {
        EXPECT_EQ(p.lamp, DownloadLamp::Busy);
        attemptRows.append(p.row * 10 + p.attempt);
    }
    EXPECT_EQ(attemptRows, (QList { 21, 31, 32, 41 }));
    EXPECT_EQ(m_pacer.requested(), (QList { 3000, 500, 3000, 300, 3000, 500, 3000 }))
        << "the skipped row pauses nothing";

    QFile file(debugLog.currentFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringDecoder gbk("GBK");
    ASSERT_TRUE(gbk.isValid());
    const QString text = gbk.decode(file.readAll());
    EXPECT_EQ(text.count(QStringLiteral("第2次重发")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("栋号:1, 单元:2 应答结果 0")), 2) << text.toStdString();
}

} // namespace
} // namespace desk
