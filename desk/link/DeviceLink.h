#pragma once

#include "Frame.h"
#include "shell/OneBox.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>

namespace desk {

class ForwardingService;
class TssnRWLogFile;

// Reports as the receive path cuts them: at most 55 bytes of a datagram, the
// inner frame from datagram offset 7 with the length of datagram byte 9, at
// most 48 bytes.
inline constexpr int kMaxDatagramCopy = 55;
inline constexpr int kReportSize = 48;

struct CutDatagram {
    QByteArray header; // datagram bytes 0..6 that were present
    QByteArray inner; // the inner bytes that were present, at most 48
    QByteArray report; // `inner` padded with zeros to 48 bytes
};
// A datagram shorter than its declared length gives the bytes that are
// there; a datagram shorter than 10 bytes declares no length and gives an
// empty inner frame. The report is always 48 bytes, zeros past the inner.
CutDatagram CutReport(QByteArrayView datagram);

// Reports dispatched in one turn of the event loop at most: a flood still
// lets the window paint and a waiting command notice its flag between turns.
inline constexpr int kDispatchBatch = 2000;

// The station's one send operation and one receive path. Everything runs on
// the main thread: datagrams are handed to receiveDatagram, which traces and
// queues them; each one is dispatched once, in arrival order, from a queued
// call on the event loop, so dispatch never runs inside SendFrame. Dispatch
// takes what has queued up in batches: the swipes of one batch go to the
// intake together, so that they are stored together.
class DeviceLink final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceLink)

public:
    // `service` and `debugLog` may be null (no service: every send fails; no
    // log: traces only go to traceLine).
    DeviceLink(ForwardingService* service, const TssnRWLogFile* debugLog, QObject* parent = nullptr);
    ~DeviceLink() override;

    void setService(ForwardingService* service) { m_service = service; }
    ForwardingService* service() const { return m_service; }

    // Starts the service with delivery into receiveDatagram.
    bool start();
    void stop();

    // Wraps `payload` in the outer frame, traces it and hands it to the
    // service. On failure warns "错误：网络连接失败，请稍候操作" and returns
    // false; while that box is open a further failure (a send from a timer
    // the box's event loop runs) is counted, not shown again. A payload longer
    // than 54 bytes is refused without a send.
    [[nodiscard]] bool SendFrame(QByteArrayView payload);

    // The receive path: cut, trace, queue for dispatch.
    void receiveDatagram(const QByteArray& datagram);

    // Acknowledgement flags, raised by every report 0x73.
    quint8 ackFlag() const { return m_ackFlag; }
    void clearAckFlag() { m_ackFlag = 0; }
    quint8 ackResult() const { return m_ackResult; }
    // Raised by the swipe intake once a swipe is stored.
    quint8 newSwipeFlag() const { return m_newSwipeFlag; }
    void setNewSwipeFlag(quint8 value) { m_newSwipeFlag = value; }

    // Reports received and not yet dispatched.
    int pendingReports() const { return static_cast<int>(m_pending.size()); }
    // Swipe reports dropped because they were too short to carry a card number.
    int droppedSwipeReports() const { return m_droppedSwipes; }
    // Network warnings not shown because the same box was open.
    int suppressedSendWarnings() const { return m_sendWarning.suppressed(); }

signals:
    // One trace line ("Snd data: ..." / "  Rec data: ...") for the memo.
    void traceLine(const QString& line);
    // The swipe reports 0x74 of one dispatch batch, in arrival order, each
    // read once here; the intake stores them.
    void swipesReported(const QList<desk::SwipeReport>& swipes);
    // Every report, after the flags have been set and the batch's swipes
    // handed on.
    void reportDispatched(const QByteArray& report);

private:
    struct Pending {
        QByteArray report; // 48 bytes
        qsizetype present = 0; // inner bytes the datagram really carried
    };
    void trace(const QString& line);
    void dispatchPending();

    ForwardingService* m_service;
    const TssnRWLogFile* m_debugLog;
    QQueue<Pending> m_pending;
    OneBoxAtATime m_sendWarning;
    bool m_dispatchPosted = false;
    int m_droppedSwipes = 0;
    quint8 m_ackFlag = 0;
    quint8 m_ackResult = 0;
    quint8 m_newSwipeFlag = 0;
};

} // namespace desk
