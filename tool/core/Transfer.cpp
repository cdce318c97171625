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

QString minutes(int ms)
{
    return QString::number(ms / 60000.0, 'g', 3);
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
        , m_firmware(isFirmware(request))
    {
    }

    TransferResult run();

private:
    enum class SendOutcome { Taken, Dropped, Stalled, Cancelled };

    bool cancelled() const { return m_cancel && m_cancel->load(); }
    // Every event leaves through here: a position the bar already shows is
    // not sent again.
    void emitEvent(TransferEvent e);
    void emitLine(int code, const QString& line, int progress = -1);
    // Hands `bytes` to the socket and, when too much is unsent, waits for the
    // socket to take it, reporting the progress of the bytes that left.
    SendOutcome send(const QByteArray& bytes, qint64 allowedInFlight);
    void reportProgress();
    TransferResult sendFailed(SendOutcome outcome);
    void takeReplies();
    TransferResult awaitReports();
    QString target() const { return m_request.targetIp; }

    const TransferRequest& m_request;
    const TransferSink& m_sink;
    const WaitGrant& m_grant;
    const std::atomic<bool>* m_cancel;
    const bool m_firmware;
    QTcpSocket m_socket;
    FrameReader m_reader;
    qint64 m_streamBytes = 0; // every byte of the transfer's messages
    qint64 m_handed = 0; // given to the socket so far
    int m_lastProgress = -1;
    bool m_endSent = false;
    bool m_confirmed = false; // the converter reported after the end message
    quint32 m_length = 0;
    std::optional<TransferResult> m_result; // set by the converter's result frame
};

void Run::emitEvent(TransferEvent e)
{
    e.kind = m_request.kind;
    if (e.progress >= 0 && e.progress == m_lastProgress)
        e.progress = -1;
    if (e.progress >= 0)
        m_lastProgress = e.progress;
    const bool sending = e.code == TransferCode::FirmwareSending || e.code == TransferCode::UploadSending;
    if (sending && e.progress < 0)
        return; // the bar already shows it
    if (m_sink)
        m_sink(e);
}

void Run::emitLine(int code, const QString& line, int progress)
{
    TransferEvent e;
    e.code = code;
    if (!line.isEmpty())
        e.logLines.append(line);
    e.progress = progress;
    emitEvent(std::move(e));
}

void Run::reportProgress()
{
    if (m_streamBytes <= 0)
        return;
    const qint64 gone = qBound<qint64>(0, m_handed - m_socket.bytesToWrite(), m_streamBytes);
    // Firmware moves from 10 to 20 while its bytes go; the upload from 0 to 100.
    const int from = m_firmware ? 10 : 0;
    const int span = m_firmware ? 10 : 100;
    emitLine(m_firmware ? TransferCode::FirmwareSending : TransferCode::UploadSending, {},
        from + int(gone * span / m_streamBytes));
}

Run::SendOutcome Run::send(const QByteArray& bytes, qint64 allowedInFlight)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState || m_socket.write(bytes) != bytes.size())
        return SendOutcome::Dropped;
    m_handed += bytes.size();
    // Each wait for the socket to take data lasts up to the send wait; its
    // outcome alone decides nothing. A connection that stays open but takes
    // nothing for the silence bound counts as stalled.
    QElapsedTimer stalled;
    stalled.start();
    const int silence = Grant(m_grant, m_request.silenceMs);
    while (m_socket.bytesToWrite() > allowedInFlight) {
        if (cancelled())
            return SendOutcome::Cancelled;
        const qint64 before = m_socket.bytesToWrite();
        m_socket.waitForBytesWritten(qMin(WaitSliceMs, Grant(m_grant, TransferSendWaitMs)));
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return SendOutcome::Dropped;
        if (m_socket.bytesToWrite() < before) {
            stalled.restart();
            reportProgress();
        } else if (stalled.hasExpired(silence)) {
            return SendOutcome::Stalled;
        }
    }
    reportProgress();
    return SendOutcome::Taken;
}

void Run::takeReplies()
{
    while (!m_result && m_socket.bytesAvailable() > 0) {
        const QByteArray chunk = m_socket.read(FrameReader::MaxRead);
        if (chunk.isEmpty())
            break;
        m_reader.feed(chunk);
        while (const std::optional<QByteArray> frame = m_reader.next()) {
            const quint8 type = quint8(frame->at(1));
            const TransferEvent e = ReplyEvent(m_request.kind, type);
            if (e.code == 0)
                continue;
            if (m_endSent && !m_confirmed) {
                // The converter speaks after the end message: the file arrived.
                m_confirmed = true;
                emitLine(m_firmware ? TransferCode::FirmwareEndSent : TransferCode::UploadEndSent,
                    (m_firmware ? QStringLiteral("传输文件完成，共传输 %1 字节")
                                : QStringLiteral("上传文件完成，共传输 %1 字节"))
                        .arg(m_length),
                    m_firmware ? 20 : 100);
            }
            emitEvent(e);
            if (IsTransferResult(m_request.kind, type)) {
                // The result is the converter's final word; whatever follows
                // it (a second answer) is not read.
                m_result = type == (m_firmware ? 0x86 : 0x93) ? TransferResult::Done : TransferResult::Refused;
                return;
            }
        }
    }
}

TransferResult Run::sendFailed(SendOutcome outcome)
{
    if (outcome == SendOutcome::Cancelled)
        return TransferResult::Cancelled;
    // The converter may have said why before it dropped the connection; a
    // result it gave ends the transfer as it says.
    takeReplies();
    if (m_result)
        return *m_result;
    const QString what = m_firmware ? QStringLiteral("升级包") : QStringLiteral("文件");
    const QString head = m_firmware ? QStringLiteral("传输文件失败！") : QStringLiteral("上传文件失败！");
    const QString why = outcome == SendOutcome::Stalled
        ? QStringLiteral("目标设备【%1】%2 分钟没有接收数据，%3没有完整送达")
              .arg(target(), minutes(m_request.silenceMs), what)
        : QStringLiteral("与目标设备【%1】的连接已断开，%2没有完整送达").arg(target(), what);
    emitLine(TransferCode::SendFailed, head + why, 0);
    return TransferResult::SendFailed;
}

TransferResult Run::awaitReports()
{
    QElapsedTimer silent;
    silent.start();
    const int silence = Grant(m_grant, m_request.silenceMs);
    const QString head = m_firmware ? QStringLiteral("升级失败！") : QStringLiteral("上传文件失败！");
    for (;;) {
        if (m_socket.bytesAvailable() > 0) {
            takeReplies();
            silent.restart();
        }
        if (m_result)
            return *m_result;
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            // Closed or reset: Qt reads both as the end of the stream. Either
            // way the converter never said how the transfer ended.
            emitLine(TransferCode::Lost,
                head
                    + QStringLiteral("目标设备【%1】没有报告%2结果就断开了连接")
                          .arg(target(), m_firmware ? QStringLiteral("升级") : QStringLiteral("上传")),
                0);
            return TransferResult::Lost;
        }
        if (cancelled())
            return TransferResult::Cancelled;
        if (silent.hasExpired(silence)) {
            emitLine(TransferCode::Silence,
                head
                    + QStringLiteral("目标设备【%1】%2 分钟没有回应，不再等待")
                          .arg(target(), minutes(m_request.silenceMs)),
                0);
            return TransferResult::Silence;
        }
        // One receive wait lasts up to 10 s and a time-out just waits again;
        // the slices keep the cancel and the silence bound in view.
        const qint64 left = qMax<qint64>(1, silence - silent.elapsed());
        const int slice = int(qMin<qint64>(qMin<qint64>(WaitSliceMs, Grant(m_grant, TransferReceiveWaitMs)), left));
        m_socket.waitForReadyRead(slice);
    }
}

TransferResult Run::run()
{
    QFile file(m_request.localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        emitLine(TransferCode::FileOpenFailed,
            QStringLiteral("无法打开文件：%1（%2）").arg(m_request.localPath, file.errorString()));
        return TransferResult::FileOpenFailed;
    }
    const std::optional<QHostAddress> to = Commands::TargetAddress(m_request.targetIp);
    bool connected = false;
    if (to) {
        m_socket.connectToHost(*to, m_request.endpoints.transferPort);
        connected = m_socket.waitForConnected(Grant(m_grant, TransferConnectMs));
    }
    if (!connected) {
        TransferEvent e;
        e.code = TransferCode::ConnectFailed;
        e.boxTitle = QStringLiteral("信息");
        e.boxText = QStringLiteral("无法连接目标地址，请检查网络！");
        emitEvent(e);
        return TransferResult::ConnectFailed;
    }
    const qint64 size = file.size();
    m_length = quint32(quint64(size) & 0xFFFFFFFFu);
    const QByteArray start = TransferStart(m_request.kind, m_length);
    const QByteArray endProbe = TransferEnd(m_request.kind, QByteArray(16, '\0'), m_request.destination);
    m_streamBytes = start.size() + size + 6 * ((size + TransferBlockSize - 1) / TransferBlockSize) + endProbe.size();
    if (m_firmware)
        emitLine(TransferCode::FirmwareConnected, QStringLiteral("开始传输文件"), 10);
    else
        emitLine(TransferCode::UploadConnected, QStringLiteral("开始上传文件"), 0);
    if (const SendOutcome o = send(start, InFlightBytes); o != SendOutcome::Taken)
        return sendFailed(o);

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
        if (const SendOutcome o = send(batch, InFlightBytes); o != SendOutcome::Taken)
            return sendFailed(o);
        batch.clear();
    }
    if (file.error() != QFileDevice::NoError) {
        emitLine(TransferCode::SendFailed,
            QStringLiteral("读取文件失败：%1（%2）").arg(m_request.localPath, file.errorString()), 0);
        return TransferResult::SendFailed;
    }
    if (const SendOutcome o = send(TransferEnd(m_request.kind, md5.result(), m_request.destination), 0);
        o != SendOutcome::Taken)
        return sendFailed(o);
    // Handed over is not received: the completion line waits for the
    // converter's first report (takeReplies).
    m_endSent = true;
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
        { 0x93, u"上传文件成功", u"目标设备正在加载地址表，请稍候...", 100 },
        { 0x94, u"上传文件失败", nullptr, 0 },
    };
    const auto find = [&](const auto& rows) -> TransferEvent {
        for (const Row& row : rows) {
            if (row.type == replyType) {
                QStringList lines { QString::fromUtf16(row.line) };
                if (row.second)
                    lines.append(QString::fromUtf16(row.second));
                TransferEvent e;
                e.kind = kind;
                e.code = 0x400 + replyType;
                e.logLines = lines;
                e.progress = row.progress;
                return e;
            }
        }
        return {};
    };
    return kind == TransferKind::Firmware ? find(firmware) : find(upload);
}

bool IsTransferResult(TransferKind kind, quint8 replyType)
{
    return kind == TransferKind::Firmware ? (replyType == 0x86 || replyType == 0x87)
                                          : (replyType == 0x93 || replyType == 0x94);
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
