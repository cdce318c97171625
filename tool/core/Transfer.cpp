#include "Transfer.h"

#include "Commands.h"
#include "Digest.h"
#include "Fields.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

namespace brindle {

namespace {

constexpr int WaitSliceMs = 250;
constexpr qsizetype BatchBytes = 64 * 1024; // frames handed to the socket at once
constexpr qint64 InFlightBytes = 256 * 1024; // unsent bytes before the sender waits

bool isFirmware(const TransferRequest& r)
{
    return r.kind == TransferKind::Firmware;
}

TransferEvent event(int code, QStringList lines, int progress = -1)
{
    TransferEvent e;
    e.code = code;
    e.logLines = std::move(lines);
    e.progress = progress;
    return e;
}

// Runs one transfer; the waits are sliced so that a cancel is seen promptly.
class Run final {
public:
    Run(const TransferRequest& request, const TransferSink& sink, const WaitGrant& grant,
        const std::atomic<bool>* cancel)
        : m_request(request)
        , m_sink(sink)
        , m_grant(grant)
        , m_cancel(cancel)
    {
    }

    TransferResult run();

private:
    bool cancelled() const { return m_cancel && m_cancel->load(); }
    void emitEvent(const TransferEvent& e) const
    {
        if (m_sink)
            m_sink(e);
    }
    // Hands `bytes` to the socket and, when too much is unsent, waits for the
    // socket to take it. False when the connection is gone.
    bool send(const QByteArray& bytes, qint64 allowedInFlight);
    TransferResult sendFailed();
    void takeReplies();
    TransferResult awaitReports();

    const TransferRequest& m_request;
    const TransferSink& m_sink;
    const WaitGrant& m_grant;
    const std::atomic<bool>* m_cancel;
    QTcpSocket m_socket;
    FrameReader m_reader;
    bool m_cancelSeen = false;
};

bool Run::send(const QByteArray& bytes, qint64 allowedInFlight)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState || m_socket.write(bytes) != bytes.size())
        return false;
    // Each wait for the socket to take data lasts up to the send wait; its
    // outcome alone decides nothing. A connection that stays open but takes
    // nothing for the silence bound counts as lost.
    QElapsedTimer stalled;
    stalled.start();
    const int silence = Grant(m_grant, m_request.silenceMs);
    while (m_socket.bytesToWrite() > allowedInFlight) {
        if (cancelled()) {
            m_cancelSeen = true;
            return false;
        }
        const qint64 before = m_socket.bytesToWrite();
        m_socket.waitForBytesWritten(qMin(WaitSliceMs, Grant(m_grant, TransferSendWaitMs)));
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return false;
        if (m_socket.bytesToWrite() < before)
            stalled.restart();
        else if (stalled.hasExpired(silence))
            return false;
    }
    return true;
}

void Run::takeReplies()
{
    while (m_socket.bytesAvailable() > 0) {
        const QByteArray chunk = m_socket.read(FrameReader::MaxRead);
        if (chunk.isEmpty())
            break;
        m_reader.feed(chunk);
        while (const std::optional<QByteArray> frame = m_reader.next()) {
            const TransferEvent e = ReplyEvent(m_request.kind, quint8(frame->at(1)));
            if (e.code != 0)
                emitEvent(e);
        }
    }
}

TransferResult Run::sendFailed()
{
    if (m_cancelSeen)
        return TransferResult::Cancelled;
    // The converter may have said why before it dropped the connection.
    takeReplies();
    emitEvent(event(TransferCode::SendFailed,
        { isFirmware(m_request) ? QStringLiteral("传输文件失败！连接已断开，升级包没有完整送达")
                                : QStringLiteral("上传文件失败！连接已断开，文件没有完整送达") }));
    return TransferResult::SendFailed;
}

TransferResult Run::awaitReports()
{
    QElapsedTimer silent;
    silent.start();
    const int silence = Grant(m_grant, m_request.silenceMs);
    for (;;) {
        if (m_socket.bytesAvailable() > 0) {
            takeReplies();
            silent.restart();
        }
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return TransferResult::Closed;
        if (cancelled())
            return TransferResult::Cancelled;
        if (silent.hasExpired(silence)) {
            emitEvent(event(TransferCode::Silence,
                { QStringLiteral("目标设备 %1 分钟没有回应，不再等待")
                        .arg(QString::number(silence / 60000.0, 'g', 3)) }));
            return TransferResult::Silence;
        }
        // One receive wait lasts up to 10 s and a time-out just waits again;
        // the slices keep the cancel and the silence bound in view.
        const qint64 left = qMax<qint64>(1, silence - silent.elapsed());
        const int slice = int(qMin<qint64>(qMin<qint64>(WaitSliceMs, Grant(m_grant, TransferReceiveWaitMs)), left));
        if (!m_socket.waitForReadyRead(slice) && m_socket.bytesAvailable() == 0
            && m_socket.state() != QAbstractSocket::ConnectedState)
            return TransferResult::Closed;
    }
}

TransferResult Run::run()
{
    const bool firmware = isFirmware(m_request);
    QFile file(m_request.localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        emitEvent(event(TransferCode::FileOpenFailed,
            { QStringLiteral("无法打开文件：%1（%2）").arg(m_request.localPath, file.errorString()) }));
        return TransferResult::FileOpenFailed;
    }
    const std::optional<QHostAddress> to = Commands::TargetAddress(m_request.targetIp);
    bool connected = false;
    if (to) {
        m_socket.connectToHost(*to, m_request.endpoints.transferPort);
        connected = m_socket.waitForConnected(Grant(m_grant, TransferConnectMs));
    }
    if (!connected) {
        TransferEvent e = event(TransferCode::ConnectFailed, {});
        e.boxTitle = QStringLiteral("信息");
        e.boxText = QStringLiteral("无法连接目标地址，请检查网络！");
        emitEvent(e);
        return TransferResult::ConnectFailed;
    }
    const quint32 length = quint32(quint64(file.size()) & 0xFFFFFFFFu);
    if (firmware)
        emitEvent(event(TransferCode::FirmwareConnected, { QStringLiteral("开始传输文件") }, 10));
    else
        emitEvent(event(TransferCode::UploadConnected, { QStringLiteral("开始上传文件") }));
    if (!send(TransferStart(m_request.kind, length), InFlightBytes))
        return sendFailed();

    StreamDigest md5;
    QByteArray batch;
    batch.reserve(BatchBytes + TransferBlockSize + 6);
    for (;;) {
        const QByteArray chunk = file.read(BatchBytes - BatchBytes % TransferBlockSize);
        if (chunk.isEmpty())
            break;
        md5.add(chunk);
        for (qsizetype at = 0; at < chunk.size(); at += TransferBlockSize)
            AppendTransferBlock(batch, m_request.kind,
                QByteArrayView(chunk).sliced(at, qMin<qsizetype>(TransferBlockSize, chunk.size() - at)));
        if (!send(batch, InFlightBytes))
            return sendFailed();
        batch.clear();
    }
    if (file.error() != QFileDevice::NoError) {
        emitEvent(event(TransferCode::SendFailed,
            { QStringLiteral("读取文件失败：%1（%2）").arg(m_request.localPath, file.errorString()) }));
        return TransferResult::SendFailed;
    }
    if (!send(TransferEnd(m_request.kind, md5.result(), m_request.destination), 0))
        return sendFailed();
    if (firmware)
        emitEvent(
            event(TransferCode::FirmwareEndSent, { QStringLiteral("传输文件完成，共传输 %1 字节").arg(length) }, 20));
    else
        emitEvent(event(TransferCode::UploadEndSent, { QStringLiteral("上传文件完成，共传输 %1 字节").arg(length) }));
    const TransferResult result = awaitReports();
    m_socket.close();
    return result;
}

} // namespace

TransferEvent ReplyEvent(TransferKind kind, quint8 replyType)
{
    struct Row {
        quint8 type;
        const char16_t* line;
        const char16_t* second;
        int progress;
    };
    static const Row firmware[] = {
        { 0x81, u"无法解压升级包文件", nullptr, -1 },
        { 0x82, u"正在校验升级包文件", nullptr, 30 },
        { 0x83, u"正在解压升级包文件", nullptr, 40 },
        { 0x84, u"正在校验文件列表", nullptr, 70 },
        { 0x85, u"正在升级...", nullptr, 80 },
        { 0x86, u"升级成功！将在下次启动设备时生效！", nullptr, 100 },
        { 0x87, u"升级失败！", nullptr, 0 },
    };
    static const Row upload[] = {
        { 0x91, u"检查文件正确性", nullptr, -1 },
        { 0x92, u"储存文件", nullptr, -1 },
        { 0x93, u"上传文件成功", u"目标设备正在加载地址表，请稍候...", -1 },
        { 0x94, u"上传文件失败", nullptr, -1 },
    };
    const auto find = [&](const auto& rows) -> TransferEvent {
        for (const Row& row : rows) {
            if (row.type == replyType) {
                QStringList lines { QString::fromUtf16(row.line) };
                if (row.second)
                    lines.append(QString::fromUtf16(row.second));
                return event(0x400 + replyType, lines, row.progress);
            }
        }
        return {};
    };
    return kind == TransferKind::Firmware ? find(firmware) : find(upload);
}

TransferResult RunTransfer(
    const TransferRequest& request, const TransferSink& sink, const WaitGrant& grant, const std::atomic<bool>* cancel)
{
    Run run(request, sink, grant, cancel);
    return run.run();
}

TransferThread::TransferThread(QObject* parent)
    : QObject(parent)
{
}

TransferThread::~TransferThread()
{
    if (!m_thread)
        return;
    m_closing.store(true);
    m_cancel.store(true);
    // The worker may be waiting for this thread to take an event: keep
    // delivering (and dropping) them until it has ended.
    while (!m_thread->wait(10))
        QCoreApplication::sendPostedEvents(this);
    delete m_thread;
}

bool TransferThread::start(const TransferRequest& request, TransferSink sink)
{
    if (m_thread)
        return false;
    m_cancel.store(false);
    m_thread = QThread::create([this, request, sink = std::move(sink)] {
        const TransferSink relay = [this, &sink](const TransferEvent& e) {
            QMetaObject::invokeMethod(
                this,
                [this, &sink, &e] {
                    if (!m_closing.load() && sink)
                        sink(e);
                },
                Qt::BlockingQueuedConnection);
        };
        m_result = RunTransfer(request, relay, m_grant, &m_cancel);
    });
    m_thread->setObjectName(
        request.kind == TransferKind::Firmware ? QStringLiteral("firmware transfer") : QStringLiteral("file upload"));
    connect(m_thread, &QThread::finished, this, &TransferThread::onWorkerDone);
    m_thread->start();
    return true;
}

void TransferThread::onWorkerDone()
{
    if (!m_thread || m_closing.load())
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    emit finished(m_result);
}

} // namespace brindle
