#pragma once

#include "Frame.h"
#include "Host.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QThread;

namespace brindle {

// The waits of a transfer, in milliseconds.
inline constexpr int TransferConnectMs = 1000; // the connect must complete within it
inline constexpr int TransferSendWaitMs = 1000; // per block, for the socket to take the data
inline constexpr int TransferReceiveWaitMs = 10000; // one wait for replies after the end message
// After the end message the converter reports its stages, then closes the
// connection. Installing firmware takes minutes; a converter that neither
// reports nor closes for this long is given up on, with a log line.
inline constexpr int TransferSilenceMs = 10 * 60 * 1000;

struct TransferRequest {
    TransferKind kind = TransferKind::Firmware;
    QString targetIp; // converted by the classic rules
    QString localPath; // the file to send
    QByteArray destination = AddressTablePath; // upload only
    Endpoints endpoints;
    int silenceMs = TransferSilenceMs;
};

// Event codes: 0x400 plus the frame type that causes them for the replies
// (0x481-0x487 firmware, 0x491-0x494 upload), 0x401/0x403 and 0x411/0x413
// for "connected" and "end message sent"; the codes below for the endings
// the converter does not report.
namespace TransferCode {
inline constexpr int FirmwareConnected = 0x401;
inline constexpr int FirmwareEndSent = 0x403;
inline constexpr int FirmwareDone = 0x486; // the dialog reboots when 1021 is checked
inline constexpr int FirmwareFailed = 0x487;
inline constexpr int UploadConnected = 0x411;
inline constexpr int UploadEndSent = 0x413;
inline constexpr int UploadDone = 0x493; // the dialog runs the load query with reporting
inline constexpr int FileOpenFailed = 0x4F0; // log line names the file
inline constexpr int ConnectFailed = 0x4F1; // box "无法连接目标地址，请检查网络！"
inline constexpr int SendFailed = 0x4F2; // connection lost while sending: failure line
inline constexpr int Silence = 0x4F3; // no report nor close within the silence bound
} // namespace TransferCode

// One event of a transfer, with what the dialog shows for it.
struct TransferEvent {
    int code = 0;
    QStringList logLines; // for AppendLog, in order
    int progress = -1; // new position of progress bar 1012 (firmware); -1 leaves it
    QString boxTitle; // a box to show when not empty
    QString boxText;
};

// The event of a reply frame type; code 0 for a type the transfer skips.
TransferEvent ReplyEvent(TransferKind kind, quint8 replyType);

using TransferSink = std::function<void(const TransferEvent& event)>;

enum class TransferResult {
    FileOpenFailed,
    ConnectFailed,
    SendFailed,
    Closed, // the converter closed the connection (or a receive failed) after the end message
    Silence, // the silence bound ran out
    Cancelled, // the owner asked the transfer to stop (the dialog closes)
};

// Runs one transfer on the calling thread and blocks until it ends; each
// event goes to `sink` in order. Waits are asked of `grant`.
// A set `cancel` flag ends the transfer at its next wait (waits are sliced so
// it is seen within a quarter of a second).
TransferResult RunTransfer(const TransferRequest& request, const TransferSink& sink, const WaitGrant& grant = {},
    const std::atomic<bool>* cancel = nullptr);

// Runs a transfer on a worker thread of its own. The sink is called on the
// thread of this object (the dialog's) while the worker waits, so the reboot
// after 0x486 and the load query after 0x493 run on the dialog thread. One
// transfer at a time per object: the dialog keeps one for firmware and one
// for uploads.
class TransferThread final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransferThread)

public:
    explicit TransferThread(QObject* parent = nullptr);
    // Cancels a running transfer and waits for it to end; events still on
    // their way are dropped.
    ~TransferThread() override;

    void setWaitGrant(WaitGrant grant) { m_grant = std::move(grant); }
    // False (and nothing started) while a transfer runs.
    bool start(const TransferRequest& request, TransferSink sink);
    bool isRunning() const { return m_thread != nullptr; }
    TransferResult lastResult() const { return m_result; }

signals:
    // On this object's thread, after the worker has ended.
    void finished(brindle::TransferResult result);

private:
    void onWorkerDone();

    QThread* m_thread = nullptr;
    WaitGrant m_grant;
    std::atomic<bool> m_cancel { false };
    std::atomic<bool> m_closing { false };
    TransferResult m_result = TransferResult::Closed;
};

} // namespace brindle
