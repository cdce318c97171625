#include "Frame.h"

namespace brindle {

quint16 ReadU16(QByteArrayView bytes, qsizetype offset)
{
    return quint16(quint8(bytes[offset]) | (quint8(bytes[offset + 1]) << 8));
}

quint32 ReadU32(QByteArrayView bytes, qsizetype offset)
{
    return quint32(quint8(bytes[offset])) | (quint32(quint8(bytes[offset + 1])) << 8)
        | (quint32(quint8(bytes[offset + 2])) << 16) | (quint32(quint8(bytes[offset + 3])) << 24);
}

void AppendU16(QByteArray& out, quint16 value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void AppendU32(QByteArray& out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

QByteArray MakeFrame(quint8 type, QByteArrayView payload)
{
    QByteArray out;
    out.reserve(FrameHeaderSize + payload.size());
    out.append(char(FrameMarker));
    out.append(char(type));
    AppendU16(out, quint16(FrameHeaderSize + payload.size()));
    out.append(payload);
    return out;
}

std::optional<FrameHeader> ReadHeader(QByteArrayView bytes)
{
    if (bytes.size() < FrameHeaderSize)
        return std::nullopt;
    return FrameHeader { quint8(bytes[0]), quint8(bytes[1]), ReadU16(bytes, 2) };
}

QByteArray DiscoveryRequest()
{
    return MakeFrame(FrameType::Discovery);
}

namespace {

struct KindTypes {
    quint8 start;
    quint8 block;
    quint8 end;
    const char* tag;
};

KindTypes typesOf(TransferKind kind)
{
    if (kind == TransferKind::Firmware)
        return { FrameType::FirmwareStart, FrameType::FirmwareBlock, FrameType::FirmwareEnd, "UPDT" };
    return { FrameType::UploadStart, FrameType::UploadBlock, FrameType::UploadEnd, "SVFL" };
}

} // namespace

QByteArray TransferStart(TransferKind kind, quint32 fileLength)
{
    const KindTypes t = typesOf(kind);
    QByteArray payload(t.tag, 4);
    AppendU32(payload, fileLength);
    return MakeFrame(t.start, payload);
}

void AppendTransferBlock(QByteArray& out, TransferKind kind, QByteArrayView data)
{
    const KindTypes t = typesOf(kind);
    out.append(char(FrameMarker));
    out.append(char(t.block));
    AppendU16(out, quint16(data.size() + 6));
    AppendU16(out, quint16(data.size()));
    out.append(data);
}

QByteArray TransferBlock(TransferKind kind, QByteArrayView data)
{
    QByteArray out;
    out.reserve(data.size() + 6);
    AppendTransferBlock(out, kind, data);
    return out;
}

QByteArray TransferEnd(TransferKind kind, QByteArrayView md5, QByteArrayView destination)
{
    const KindTypes t = typesOf(kind);
    QByteArray payload = md5.first(qMin<qsizetype>(md5.size(), 16)).toByteArray();
    payload.resize(16, '\0');
    if (kind == TransferKind::Upload) {
        QByteArray field
            = destination.first(qMin<qsizetype>(destination.size(), DestinationFieldSize - 1)).toByteArray();
        field.resize(DestinationFieldSize, '\0');
        payload.append(field);
    }
    return MakeFrame(t.end, payload);
}

qsizetype FrameReader::feed(QByteArrayView bytes)
{
    const qsizetype n = qMin<qsizetype>(bytes.size(), Capacity - m_size);
    for (qsizetype i = 0; i < n; ++i)
        m_ring[(m_head + m_size + i) % Capacity] = quint8(bytes[i]);
    m_size += n;
    return n;
}

void FrameReader::drop(qsizetype n)
{
    m_head = (m_head + n) % Capacity;
    m_size -= n;
}

std::optional<QByteArray> FrameReader::next()
{
    for (;;) {
        while (m_size > 0 && at(0) != FrameMarker)
            drop(1);
        if (m_size < FrameHeaderSize)
            return std::nullopt;
        const qsizetype length = at(2) | (at(3) << 8);
        if (length < FrameHeaderSize || length > Capacity) {
            drop(1);
            continue;
        }
        if (m_size < length)
            return std::nullopt;
        QByteArray frame(length, Qt::Uninitialized);
        for (qsizetype i = 0; i < length; ++i)
            frame[i] = char(at(i));
        drop(length);
        return frame;
    }
}

} // namespace brindle
