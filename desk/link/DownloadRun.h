#pragma once

#include "AckWait.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace desk {

class TssnRWLogFile;

// How a kind of download talks to the door hosts: tries per step, the wait
// for each, the pause before a retry and the pause after every step.
struct DownloadPolicy {
    int attempts = 1;
    int timeoutMs = kAckTimeoutMs;
    int retryPauseMs = 0;
    int afterStepMs = 0;
    // False: frames are handed over and nothing is awaited (notices).
    bool awaitAck = true;
    // The ack's result is the answer itself (the card test): result 0 is an
    // answer, not a failed attempt.
    bool resultIsAnswer = false;
};

// The station's downloads. Card window list (two tries, 3 s, 300 ms before the
// retry, 500 ms after a row) and its single chosen row (one try).
inline constexpr DownloadPolicy kCardListPolicy { 2, 3000, 300, 500 };
inline constexpr DownloadPolicy kSingleRowPolicy { 1, 3000, 0, 500 };
// Withdrawals of expired cards from the main window.
inline constexpr DownloadPolicy kBlacklistPolicy { 1, 3000, 0, 200 };
// Batch window: the unit's authorised and withdrawn lists, and clearing the
// host's card table before them (three tries of 1 s).
inline constexpr DownloadPolicy kBatchAuthorisedPolicy { 2, 3000, 300, 200 };
inline constexpr DownloadPolicy kBatchWithdrawnPolicy { 1, 3000, 0, 200 };
inline constexpr DownloadPolicy kClearCardTablePolicy { 3, 1000, 300, 0 };
// The batch download's opening frame to every host: handed over, 300 ms.
inline constexpr DownloadPolicy kBatchStartPolicy { 1, 0, 0, 300, false };
// Management cards and unlock time: three tries of 3 s, one after the other.
inline constexpr DownloadPolicy kReaderParametersPolicy { 3, 3000, 0, 0 };
// Connection and card status test: one try of 2 s; the result is the answer.
inline constexpr DownloadPolicy kCardTestPolicy { 1, 2000, 0, 0, true, true };
// Notice frames: handed over with 300 ms after each, nothing awaited.
inline constexpr DownloadPolicy kNoticePolicy { 1, 0, 0, 300, false };
// Reading a host's card table back: the count question once, each card
// question up to three times, 2 s each, asked again at once; each awaits its
// own answer report (the run with a StepReportMatch).
inline constexpr DownloadPolicy kReadBackCountPolicy { 1, 2000, 0, 0 };
inline constexpr DownloadPolicy kReadBackCardPolicy { 3, 2000, 0, 0 };
// The management address (0x76): handed over with 200 ms after each host,
// nothing awaited.
inline constexpr DownloadPolicy kManagementAddressPolicy { 1, 0, 0, 200, false };

// One command of a download. Building and unit are the operator's decimal
// numbers of the addressed door host; everyHost sends to all door hosts,
// which do not acknowledge.
struct DownloadStep {
    int id = 0; // the caller's key (a row number, say)
    int building = 0;
    int unit = 0;
    QByteArray payload;
    bool everyHost = false;
    bool alreadyDone = false; // skipped without a send (DownloadFlag already true)
    int extraPauseMs = 0; // added to the policy's pause after this step
};

// For runs whose steps await a report of their own instead of an
// acknowledgement (a read-back answer): true when `report` answers `step`.
using StepReportMatch = std::function<bool(const DownloadStep& step, const QByteArray& report)>;

enum class StepResult {
    Acknowledged, // the addressed host answered (result 1, or any result when it is the answer)
    Nacked, // the host answered every try with result 0
    TimedOut, // no answer from the host to any try
    SendFailed, // the link could not hand the frame over (it has warned); the run ends
    Refused, // not sent: the address does not fit its byte, or another wait runs
    Skipped, // already done
    Stopped, // the stop check said stop; the run ends
    Sent, // handed over; nothing is awaited
};

// What the window paints: dark yellow while a step is on its way, green for
// an acknowledged step, red for a failed one.
enum class DownloadLamp { Off, Busy, Good, Bad };

struct DownloadProgress {
    int row = 0; // from 1
    int rows = 0;
    int stepId = 0;
    int attempt = 0; // from 1; 0 for a step not sent
    StepResult result = StepResult::Skipped; // meaningful in stepFinished
    quint8 ackResult = 0; // the ack's result byte (kCardTestPolicy)
    int good = 0;
    int bad = 0;
    DownloadLamp lamp = DownloadLamp::Off;
};

// The window's side of a download: it paints what it is told and answers the
// stop check (its stop button). A wait that has started runs to its end; the
// stop is noticed before the next send.
class DownloadObserver {
public:
    virtual ~DownloadObserver() = default;
    // Before every send: "第 N 次传送..." with progress.attempt.
    virtual void attemptStarted(const DownloadProgress& progress) { Q_UNUSED(progress) }
    // Once per step, with its result.
    virtual void stepFinished(const DownloadProgress& progress) { Q_UNUSED(progress) }
    virtual bool stopRequested() { return false; }
};

enum class RunEnd {
    Completed, // every step had its turn
    Stopped,
    SendFailed,
    Refused, // nothing sent: see DownloadReport::refusedIds
};

struct StepOutcome {
    int id = 0;
    StepResult result = StepResult::Skipped;
    int attempts = 0;
    quint8 ackResult = 0;
    QByteArray report; // the awaited report (runs with a StepReportMatch)
};

struct [[nodiscard]] DownloadReport {
    RunEnd end = RunEnd::Completed;
    QList<StepOutcome> steps; // the steps that had their turn, in order
    QList<int> sentIds; // steps handed over at least once in this run
    QList<int> acknowledgedIds; // steps their host acknowledged in this run
    QList<int> refusedIds; // steps whose building or unit does not fit its byte
    int good = 0;
    int bad = 0;
    QString refusalText; // for the operator, naming the first refused step
};

// The one download engine: for each step in turn the stop check, skip when
// done, send, matched wait, retry by the policy, the pause after it, progress
// to the observer. A building or unit that does not fit its packed byte (0 to
// 99) refuses the whole run before anything is sent. Retries write
// "第N次重发" to the debug log, a result 0 a line naming the host.
class DownloadRun final {
public:
    explicit DownloadRun(AckWait& wait, const TssnRWLogFile* debugLog = nullptr);

    DownloadReport run(
        const QList<DownloadStep>& steps, const DownloadPolicy& policy, DownloadObserver* observer = nullptr);
    // The same, each step awaiting the first report after its send that
    // `awaited` accepts for it (kept in StepOutcome::report), with the
    // policy's tries and wait; no acknowledgement is involved.
    DownloadReport run(const QList<DownloadStep>& steps, const DownloadPolicy& policy, const StepReportMatch& awaited,
        DownloadObserver* observer = nullptr);

private:
    StepOutcome runStep(
        const DownloadStep& step, const DownloadPolicy& policy, DownloadProgress& progress, DownloadObserver& observer);
    void log(const QString& line) const;

    AckWait& m_wait;
    const TssnRWLogFile* m_debugLog;
    StepReportMatch m_awaited; // set for the length of a run that awaits reports
};

// True when the number fits a packed byte of the wire (0 to 99).
bool FitsPackedByte(int number);

} // namespace desk
