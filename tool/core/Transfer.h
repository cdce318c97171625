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
// (0x481-0x487 firmware, 0x491-0x494 upload), 0x401/0x411 for "connected",
// 0x402/0x412 for progress while the blocks go out, 0x403/0x413 for the
// completion line; the codes from 0x4F0 on for the endings the converter
// does not report.
namespace TransferCode {
inline constexpr int FirmwareConnected = 0x401;
inline constexpr int FirmwareSending = 0x402; // progress only, no line
// "传输文件完成": raised when the converter's first report after the end
// message shows that the file arrived, never on the strength of the local
// send alone (the socket takes a small file whole before the converter has
// read any of it).
inline constexpr int FirmwareEndSent = 0x403;
inline constexpr int FirmwareDone = 0x486; // the dialog reboots when 1021 is checked
inline constexpr int FirmwareFailed = 0x487;
inline constexpr int UploadConnected = 0x411;
inline constexpr int UploadSending = 0x412; // progress only, no line
inline constexpr int UploadEndSent = 0x413; // "上传文件完成", as FirmwareEndSent
inline constexpr int UploadDone = 0x493; // the dialog runs the load query with reporting
inline constexpr int UploadFailed = 0x494;
inline constexpr int FileOpenFailed = 0x4F0; // log line names the file
inline constexpr int ConnectFailed = 0x4F1; // box "无法连接目标地址，请检查网络！"
inline constexpr int SendFailed = 0x4F2; // connection lost or stalled while sending: failure line
inline constexpr int Silence = 0x4F3; // no report nor close within the silence bound
inline constexpr int Lost = 0x4F4; // closed or reset after the end message without a result
} // namespace TransferCode

// One event of a transfer, with what the dialog shows for it.
struct TransferEvent {
    TransferKind kind = TransferKind::Firmware;
    int code = 0;
    QStringList logLines; // for AppendLog, in order
    // New position (0-100) of the bar of this transfer's kind, -1 leaves it.
    // Firmware: bar 1012, 10 at the connection, 10 to 20 as the bytes leave,
    // then the converter's stages. Upload: 0 at the connection, 0 to 100 as
    // the bytes leave, 100 on success. Both fall to 0 on failure.
    int progress = -1;
    QString boxTitle; // a box to show when not empty
    QString boxText;
};

// The event of a reply frame type; code 0 for a type the transfer skips.
TransferEvent ReplyEvent(TransferKind kind, quint8 replyType);
// True for the converter's final word on a transfer (0x86/0x87, 0x93/0x94).
bool IsTransferResult(TransferKind kind, quint8 replyType);

using TransferSink = std::function<void(const TransferEvent& event)>;

// How a transfer ended. Only the converter's result frame gives Done or
// Refused; every other ending is a failure with its own log line.
enum class TransferResult {
    Done, // 0x86 / 0x93
    Refused, // 0x87 / 0x94
    FileOpenFailed,
    ConnectFailed,
    SendFailed, // the connection dropped or took nothing while the file was sent
    Lost, // closed or reset after the end message, without a result
    Silence, // the silence bound ran out
    Cancelled, // the owner asked the transfer to stop (the dialog closes)
};

// Runs one transfer on the calling thread and blocks until it ends; each
// event goes to `sink` in order. Waits are asked of `grant`. The converter's
// result ends the transfer at once: reports after it are not read, so a
// converter that answers twice gives one result.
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
    TransferResult m_result = TransferResult::Cancelled;
};

} // namespace brindle
