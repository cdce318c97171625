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
        prompt().warning(QStringLiteral("错误：网络连接失败，请稍候操作"), PromptButtons::Abort);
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
    m_pending.enqueue(std::move(cut.report));
    QMetaObject::invokeMethod(this, &DeviceLink::dispatchNext, Qt::QueuedConnection);
}

void DeviceLink::dispatchNext()
{
    if (m_pending.isEmpty())
        return;
    const QByteArray report = m_pending.dequeue();
    switch (static_cast<quint8>(report[1])) {
    case kReportAck:
        m_ackFlag = 1;
        m_ackResult = static_cast<quint8>(report[7]) == 1 ? 1 : 0;
        break;
    case kReportSwipe:
        // The intake stores the swipe inside this call; the flag tells the
        // swipe list that a new row is there.
        emit swipeReported(report);
        m_newSwipeFlag = 1;
        break;
    default:
        break;
    }
    emit reportDispatched(report);
}

void DeviceLink::trace(const QString& line)
{
    emit traceLine(line);
    if (m_debugLog)
        m_debugLog->Write(line);
}

} // namespace desk
