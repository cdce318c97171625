#include "SimTransfer.h"

#include "SimConverter.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace brindle {

SimTransferSession::SimTransferSession(SimConverter* owner, QTcpSocket* socket)
    : QObject(owner)
    , m_owner(owner)
    , m_socket(socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    m_owner->log(QStringLiteral("transfer connection from %1").arg(socket->peerAddress().toString()));
    if (owner->setup().transferFault == ConverterSetup::TransferFault::NeverRead) {
        // A bounded read buffer keeps Qt from reading ahead on our behalf: the
        // bytes stay in the kernel until the sender's window is full.
        socket->setReadBufferSize(1);
        m_owner->log(QStringLiteral("not reading, as asked"));
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this, &SimTransferSession::onReadyRead);
}

SimTransferSession::~SimTransferSession()
{
    if (m_file.isOpen())
        m_file.remove();
}

void SimTransferSession::fail(const QString& why)
{
    m_owner->log(QStringLiteral("transfer given up: %1").arg(why));
    m_socket->abort();
    deleteLater();
}

void SimTransferSession::reset(const QString& why)
{
    m_owner->log(QStringLiteral("transfer reset: %1").arg(why));
#ifdef Q_OS_UNIX
    // A zero linger time makes the close send a reset.
    const linger now { 1, 0 };
    ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
#endif
    m_socket->abort();
    deleteLater();
}

void SimTransferSession::onReadyRead()
{
    m_in.append(m_socket->readAll());
    for (;;) {
        const QByteArrayView rest = QByteArrayView(m_in).sliced(m_pos);
        const qsizetype marker = rest.indexOf(char(FrameMarker));
        if (marker < 0) {
            m_pos = m_in.size();
            break;
        }
        m_pos += marker;
        if (m_in.size() - m_pos < FrameHeaderSize)
            break;
        const qsizetype length = ReadU16(m_in, m_pos + 2);
        if (length < FrameHeaderSize) {
            ++m_pos;
            continue;
        }
        if (m_in.size() - m_pos < length)
            break;
        const QByteArrayView frame = QByteArrayView(m_in).sliced(m_pos, length);
        m_pos += length;
        if (!handleFrame(frame))
            return;
    }
    if (m_pos > 0 && (m_pos == m_in.size() || m_pos > 1024 * 1024)) {
        m_in.remove(0, m_pos);
        m_pos = 0;
    }
}

bool SimTransferSession::handleFrame(QByteArrayView frame)
{
    const quint8 type = quint8(frame[1]);
    const ConverterSetup& setup = m_owner->setup();
    if (m_stage == Stage::Start) {
        if ((type != FrameType::FirmwareStart && type != FrameType::UploadStart) || frame.size() < 12) {
            fail(QStringLiteral("expected a start message, got type 0x%1").arg(type, 2, 16, QLatin1Char('0')));
            return false;
        }
        m_kind = type == FrameType::FirmwareStart ? TransferKind::Firmware : TransferKind::Upload;
        const QByteArrayView tag = frame.sliced(4, 4);
        if (tag != (m_kind == TransferKind::Firmware ? QByteArrayView("UPDT") : QByteArrayView("SVFL"))) {
            fail(QStringLiteral("wrong tag"));
            return false;
        }
        m_announced = ReadU32(frame, 8);
        if (!setup.storeDir.isEmpty()) {
            const QString dir = QDir(setup.storeDir).filePath(setup.address.toString());
            QDir().mkpath(dir);
            m_file.setFileName(QDir(dir).filePath(
                m_kind == TransferKind::Firmware ? QStringLiteral("firmware.part") : QStringLiteral("upload.part")));
            if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                m_owner->log(QStringLiteral("cannot store into %1").arg(dir));
        }
        m_owner->log(QStringLiteral("%1 of %2 bytes begins")
                         .arg(m_kind == TransferKind::Firmware ? QStringLiteral("firmware") : QStringLiteral("upload"))
                         .arg(m_announced));
        m_stage = Stage::Blocks;
        if (m_announced == 0 && setup.transferFault == ConverterSetup::TransferFault::ResetMidway) {
            reset(QStringLiteral("half of the file came, as asked"));
            return false;
        }
        return true;
    }
    if (m_stage != Stage::Blocks)
        return true;
    const quint8 blockType = m_kind == TransferKind::Firmware ? FrameType::FirmwareBlock : FrameType::UploadBlock;
    const quint8 endType = m_kind == TransferKind::Firmware ? FrameType::FirmwareEnd : FrameType::UploadEnd;
    if (type == blockType) {
        const int n = frame.size() >= 6 ? ReadU16(frame, 4) : -1;
        if (n < 1 || n > TransferBlockSize || n + 6 != frame.size()) {
            fail(QStringLiteral("malformed block"));
            return false;
        }
        m_data.append(frame.sliced(6));
        if (m_data.size() >= 256 * 1024)
            flushData();
        m_received += n;
        if (m_blockSizes.size() < 64)
            m_blockSizes.append(n);
        if (setup.transferFault == ConverterSetup::TransferFault::CloseEarly) {
            fail(QStringLiteral("closing early, as asked"));
            return false;
        }
        if (setup.transferFault == ConverterSetup::TransferFault::ResetMidway && m_received * 2 >= m_announced) {
            reset(QStringLiteral("half of the file came, as asked"));
            return false;
        }
        return true;
    }
    if (type == endType) {
        const qsizetype need = m_kind == TransferKind::Firmware ? 20 : 148;
        if (frame.size() < need) {
            fail(QStringLiteral("short end message"));
            return false;
        }
        QByteArrayView destination;
        if (m_kind == TransferKind::Upload) {
            destination = frame.sliced(20, DestinationFieldSize);
            const qsizetype nul = destination.indexOf('\0');
            destination = nul < 0 ? destination : destination.first(nul);
        }
        finishTransfer(frame.sliced(4, 16), destination);
        return true;
    }
    m_owner->log(QStringLiteral("skipping frame type 0x%1").arg(type, 2, 16, QLatin1Char('0')));
    return true;
}

void SimTransferSession::flushData()
{
    if (m_data.isEmpty())
        return;
    m_md5->add(m_data);
    if (m_file.isOpen())
        m_file.write(m_data);
    m_data = QByteArray();
    m_data.reserve(256 * 1024 + TransferBlockSize);
}

void SimTransferSession::finishTransfer(QByteArrayView digest, QByteArrayView destination)
{
    m_stage = Stage::Reporting;
    flushData();
    const ConverterSetup& setup = m_owner->setup();
    TransferSeen seen;
    seen.kind = m_kind;
    seen.announcedLength = m_announced;
    seen.receivedLength = m_received;
    seen.digestOk = digest == QByteArrayView(m_md5->result()) && quint32(m_received) == m_announced;
    seen.destination = destination.toByteArray();
    seen.blockSizes = m_blockSizes;
    if (m_file.isOpen()) {
        m_file.close();
        const QString name = m_kind == TransferKind::Firmware
            ? QStringLiteral("firmware.pkg")
            : QFileInfo(QString::fromLatin1(seen.destination)).fileName();
        const QString target = QFileInfo(m_file).dir().filePath(name.isEmpty() ? QStringLiteral("upload.bin") : name);
        if (seen.digestOk) {
            QFile::remove(target);
            if (m_file.rename(target))
                seen.storedPath = target;
        } else {
            m_file.remove();
        }
    }
    m_owner->record([&](Observed& o) { o.transfers.append(seen); });
    m_owner->log(QStringLiteral("transfer ends: %1 of %2 bytes, digest %3%4")
                     .arg(m_received)
                     .arg(m_announced)
                     .arg(seen.digestOk ? QStringLiteral("correct") : QStringLiteral("wrong"))
                     .arg(seen.storedPath.isEmpty() ? QString() : QStringLiteral(", stored as ") + seen.storedPath));

    using Fault = ConverterSetup::TransferFault;
    if (setup.transferFault == Fault::Silent)
        return;
    if (setup.transferFault == Fault::CloseAfterEnd) {
        m_owner->log(QStringLiteral("closing without a report, as asked"));
        m_socket->disconnectFromHost();
        return;
    }
    const bool ok = seen.digestOk && setup.transferFault != Fault::Fail;
    if (m_kind == TransferKind::Firmware)
        sendReports(ok ? QList<quint8> { 0x82, 0x83, 0x84, 0x85, 0x86 }
                       : (seen.digestOk ? QList<quint8> { 0x82, 0x83, 0x81, 0x87 } : QList<quint8> { 0x82, 0x87 }));
    else
        sendReports(ok ? QList<quint8> { 0x91, 0x92, 0x93 } : QList<quint8> { 0x91, 0x94 });
}

void SimTransferSession::sendReports(QList<quint8> types)
{
    if (types.isEmpty()) {
        m_socket->disconnectFromHost();
        return;
    }
    const quint8 type = types.takeFirst();
    QByteArray frame = MakeFrame(type, QByteArrayView("\0\0\0\0", 4));
    if (types.isEmpty() && m_owner->setup().transferFault == ConverterSetup::TransferFault::AnswerTwice) {
        // The result twice in one write, then the connection stays open: the
        // tool must end on the first result, not on a close.
        m_socket->write(frame + frame);
        m_socket->flush();
        return;
    }
    if (m_owner->setup().transferFault == ConverterSetup::TransferFault::Garbage) {
        // Noise before the marker, an unknown frame, and the report split in two writes.
        m_socket->write(QByteArrayLiteral("\x00\xff\x12noise"));
        m_socket->write(MakeFrame(0x99, QByteArrayView("xx", 2)));
        m_socket->write(frame.left(3));
        m_socket->flush();
        frame = frame.mid(3);
    }
    m_socket->write(frame);
    m_socket->flush();
    QTimer::singleShot(m_owner->setup().stageDelayMs, this, [this, types] { sendReports(types); });
}

} // namespace brindle
