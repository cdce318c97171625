#include "DownloadRun.h"

#include "Frame.h"
#include "shell/LogFile.h"
#include "shell/Pacer.h"

namespace desk {

namespace {

// Stands in when the caller watches nothing: never stops, paints nothing.
class SilentObserver final : public DownloadObserver { };

AckAddress addressOf(const DownloadStep& step)
{
    if (step.everyHost)
        return {};
    return { PackedByte(QString::number(step.building)), PackedByte(QString::number(step.unit)) };
}

StepResult resultOf(AckStatus status)
{
    switch (status) {
    case AckStatus::Acknowledged:
        return StepResult::Acknowledged;
    case AckStatus::Nacked:
        return StepResult::Nacked;
    case AckStatus::TimedOut:
        return StepResult::TimedOut;
    case AckStatus::SendFailed:
        return StepResult::SendFailed;
    case AckStatus::Refused:
        return StepResult::Refused;
    case AckStatus::Stopped:
        return StepResult::Stopped;
    case AckStatus::NotAwaited:
        return StepResult::Sent;
    }
    return StepResult::TimedOut;
}

} // namespace

bool FitsPackedByte(int number)
{
    return number >= 0 && number <= 99;
}

DownloadRun::DownloadRun(AckWait& wait, const TssnRWLogFile* debugLog)
    : m_wait(wait)
    , m_debugLog(debugLog)
{
}

DownloadReport DownloadRun::run(const QList<DownloadStep>& steps, const DownloadPolicy& policy,
    const StepReportMatch& awaited, DownloadObserver* observer)
{
    m_awaited = awaited;
    DownloadReport report = run(steps, policy, observer);
    m_awaited = nullptr;
    return report;
}

DownloadReport DownloadRun::run(
    const QList<DownloadStep>& steps, const DownloadPolicy& policy, DownloadObserver* observer)
{
    SilentObserver silent;
    DownloadObserver& watch = observer ? *observer : silent;
    DownloadReport report;
    DownloadProgress progress;
    progress.rows = static_cast<int>(steps.size());

    // Building 100 would travel as 0x00 and reach building 0: a list with such
    // a row is not started at all.
    for (int i = 0; i < steps.size(); ++i) {
        const DownloadStep& step = steps[i];
        if (step.everyHost || (FitsPackedByte(step.building) && FitsPackedByte(step.unit)))
            continue;
        report.refusedIds.append(step.id);
        if (report.refusalText.isEmpty())
            report.refusalText = QStringLiteral("栋号或单元号超出范围（0～99）：栋号:%1, 单元:%2，操作终止")
                                     .arg(step.building)
                                     .arg(step.unit);
        progress.row = i + 1;
        progress.stepId = step.id;
        progress.attempt = 0;
        progress.result = StepResult::Refused;
        progress.lamp = DownloadLamp::Bad;
        ++progress.bad;
        watch.stepFinished(progress);
    }
    if (!report.refusedIds.isEmpty()) {
        report.end = RunEnd::Refused;
        report.bad = progress.bad;
        return report;
    }

    for (int i = 0; i < steps.size(); ++i) {
        const DownloadStep& step = steps[i];
        progress.row = i + 1;
        progress.stepId = step.id;
        progress.attempt = 0;
        progress.ackResult = 0;
        const StepOutcome outcome = runStep(step, policy, progress, watch);
        report.steps.append(outcome);
        const bool sent = outcome.attempts > (outcome.result == StepResult::SendFailed ? 1 : 0);
        if (sent)
            report.sentIds.append(step.id);

        switch (outcome.result) {
        case StepResult::Acknowledged:
            report.acknowledgedIds.append(step.id);
            [[fallthrough]];
        case StepResult::Sent:
            ++progress.good;
            progress.lamp = DownloadLamp::Good;
            break;
        case StepResult::Nacked:
        case StepResult::TimedOut:
        case StepResult::SendFailed:
        case StepResult::Refused:
            ++progress.bad;
            progress.lamp = DownloadLamp::Bad;
            break;
        case StepResult::Skipped:
        case StepResult::Stopped:
            break;
        }
        progress.result = outcome.result;
        progress.ackResult = outcome.ackResult;
        watch.stepFinished(progress);

        if (outcome.result == StepResult::Stopped) {
            report.end = RunEnd::Stopped;
            break;
        }
        if (outcome.result == StepResult::SendFailed || outcome.result == StepResult::Refused) {
            report.end = outcome.result == StepResult::SendFailed ? RunEnd::SendFailed : RunEnd::Refused;
            break;
        }
        if (outcome.result == StepResult::Skipped)
            continue;
        // A stop pressed during the wait ends the run here, without the pause
        // meant to space this step from the next.
        if (watch.stopRequested()) {
            report.end = RunEnd::Stopped;
            break;
        }
        const int pause = policy.afterStepMs + step.extraPauseMs;
        if (pause > 0)
            pacer().sleep(pause);
    }
    report.good = progress.good;
    report.bad = progress.bad;
    return report;
}

StepOutcome DownloadRun::runStep(
    const DownloadStep& step, const DownloadPolicy& policy, DownloadProgress& progress, DownloadObserver& observer)
{
    StepOutcome outcome;
    outcome.id = step.id;
    if (observer.stopRequested()) {
        outcome.result = StepResult::Stopped;
        return outcome;
    }
    if (step.alreadyDone) {
        outcome.result = StepResult::Skipped;
        return outcome;
    }
    const AckAddress to = addressOf(step);
    const auto started = [&](int attempt) {
        if (attempt > 1)
            log(QStringLiteral("第%1次重发").arg(attempt));
        progress.attempt = attempt;
        progress.lamp = DownloadLamp::Busy;
        observer.attemptStarted(progress);
    };

    AckOutcome ack;
    if (!policy.awaitAck || to.everyHost()) {
        started(1);
        ack = m_wait.sendUnawaited(step.payload);
    } else {
        AckRetry retry;
        retry.attempts = policy.attempts;
        retry.pauseBeforeRetryMs = policy.retryPauseMs;
        retry.resultIsAnswer = policy.resultIsAnswer;
        retry.stopRequested = [&observer] { return observer.stopRequested(); };
        retry.beforeAttempt = started;
        retry.afterAttempt = [&](int attempt, const AckOutcome& once) {
            if (once.status == AckStatus::Nacked)
                log(QStringLiteral("第%1次传送被拒绝：栋号:%2, 单元:%3 应答结果 0")
                        .arg(attempt)
                        .arg(step.building)
                        .arg(step.unit));
        };
        if (m_awaited)
            ack = m_wait.sendAndWaitForWithRetry(
                step.payload, policy.timeoutMs,
                [this, &step](const QByteArray& report) { return m_awaited(step, report); }, retry);
        else
            ack = m_wait.sendMatchedWithRetry(step.payload, to, policy.timeoutMs, retry);
    }
    outcome.result = resultOf(ack.status);
    outcome.attempts = ack.attempts;
    outcome.ackResult = ack.ackResult;
    if (m_awaited && ack.acknowledged())
        outcome.report = m_wait.lastReport();
    return outcome;
}

void DownloadRun::log(const QString& line) const
{
    if (m_debugLog)
        m_debugLog->Write(line);
}

} // namespace desk
