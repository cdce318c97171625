#include "DeviceLink.h"

#include "ForwardingService.h"
#include "Frame.h"
#include "shell/LogFile.h"
#include "shell/Prompt.h"

#include <QMetaObject>

namespace desk {

CutDatagram CutReport(QByteArrayView datagram)
{
    CutDatagram cut;
    const QByteArrayView copy = datagram.first(std::min<qsizetype>(datagram.size(), kMaxDatagramCopy));
    cut.header = copy.first(std::min<qsizetype>(copy.size(), kOuterHeaderSize)).toByteArray();
    if (copy.size() > 9) {
        const qsizetype declared = std::min<qsizetype>(static_cast<quint8>(copy[9]), kReportSize);
        const qsizetype present = std::min<qsizetype>(declared, copy.size() - kOuterHeaderSize);
        cut.inner = copy.sliced(kOuterHeaderSize, present).toByteArray();
    }
    cut.report = cut.inner;
    cut.report.resize(kReportSize, '\0');
    return cut;
}

DeviceLink::DeviceLink(ForwardingService* service, const TssnRWLogFile* debugLog, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_debugLog(debugLog)
{
}

DeviceLink::~DeviceLink() = default;

bool DeviceLink::start()
{
    if (!m_service)
        return false;
    return m_service->StartService([this](const QByteArray& datagram) { receiveDatagram(datagram); });
}

void DeviceLink::stop()
{
    if (m_service)
        m_service->StopService();
}

bool DeviceLink::SendFrame(QByteArrayView payload)
{
    const QByteArray frame = BuildOuterFrame(payload);
    if (frame.isEmpty())
        return false;
    trace(SendTraceText(frame));
    if (!m_service || !m_service->BroadcastData(frame)) {
        m_sendWarning.warning(QStringLiteral("错误：网络连接失败，请稍候操作"), PromptButtons::Abort);
        return false;
    }
    return true;
}

void DeviceLink::receiveDatagram(const QByteArray& datagram)
{
    CutDatagram cut = CutReport(datagram);
    trace(TraceText(kReceiveTracePrefix, cut.header, cut.inner));
    // Each datagram keeps its own report until its turn, so two reports that
    // arrive before the first is dispatched are both dispatched, in order.
    m_pending.enqueue({ std::move(cut.report), cut.inner.size() });
    if (!m_dispatchPosted) {
        m_dispatchPosted = true;
        QMetaObject::invokeMethod(this, &DeviceLink::dispatchPending, Qt::QueuedConnection);
    }
}

void DeviceLink::dispatchPending()
{
    m_dispatchPosted = false;
    QList<QByteArray> reports;
    QList<SwipeReport> swipes;
    while (!m_pending.isEmpty() && reports.size() < kDispatchBatch) {
        const Pending pending = m_pending.dequeue();
        const QByteArray& report = pending.report;
        switch (static_cast<quint8>(report[1])) {
        case kReportAck:
            m_ackFlag = 1;
            m_ackResult = static_cast<quint8>(report[7]) == 1 ? 1 : 0;
            break;
        case kReportSwipe: {
            SwipeReport swipe;
            if (ParseSwipeReport(QByteArrayView(report).first(pending.present), &swipe)) {
                swipes.append(swipe);
            } else {
                // No card number to store: a made-up one would be a swipe that
                // never happened.
                ++m_droppedSwipes;
                if (m_debugLog)
                    m_debugLog->Write(TraceText(QStringLiteral("Short swipe report dropped: "), {},
                        QByteArrayView(report).first(pending.present)));
            }
            break;
        }
        default:
            break;
        }
        reports.append(report);
    }
    // More than one batch waiting: the rest on the next turn.
    if (!m_pending.isEmpty() && !m_dispatchPosted) {
        m_dispatchPosted = true;
        QMetaObject::invokeMethod(this, &DeviceLink::dispatchPending, Qt::QueuedConnection);
    }
    if (!swipes.isEmpty()) {
        // The intake stores the batch inside this call; the flag tells the
        // swipe list that new rows are there.
        emit swipesReported(swipes);
        m_newSwipeFlag = 1;
    }
    for (const QByteArray& report : std::as_const(reports))
        emit reportDispatched(report);
}

void DeviceLink::trace(const QString& line)
{
    emit traceLine(line);
    if (m_debugLog)
        m_debugLog->Write(line);
}

} // namespace desk
