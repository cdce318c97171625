#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>

#include <array>
#include <cstddef>
#include <optional>

namespace brindle {

// Every message of the tool, on the command port and on the transfer port,
// starts with the same 4 bytes: marker 0x59 ("Y"), the type, and the total
// length of the message (header included) as unsigned 16-bit little-endian.
// Requests use types 0x01-0x13; the converter's replies set bit 7.
inline constexpr quint8 FrameMarker = 0x59;
inline constexpr int FrameHeaderSize = 4;

namespace FrameType {
inline constexpr quint8 Test = 0x01;
inline constexpr quint8 Challenge = 0x02;
inline constexpr quint8 Config = 0x03;
inline constexpr quint8 Discovery = 0x04;
inline constexpr quint8 Command = 0x05;
inline constexpr quint8 TestReply = 0x81;
inline constexpr quint8 ChallengeReply = 0x82;
inline constexpr quint8 ConfigReply = 0x83;
inline constexpr quint8 DiscoveryReply = 0x84;
inline constexpr quint8 CommandAccepted = 0x85;
inline constexpr quint8 CommandFinished = 0x86;
// Transfer port (TCP): firmware and file upload.
inline constexpr quint8 FirmwareStart = 0x01;
inline constexpr quint8 FirmwareBlock = 0x02;
inline constexpr quint8 FirmwareEnd = 0x03;
inline constexpr quint8 UploadStart = 0x11;
inline constexpr quint8 UploadBlock = 0x12;
inline constexpr quint8 UploadEnd = 0x13;
} // namespace FrameType

// Where the converters are reached. The program uses the defaults; tests and
// the simulator point them at loopback addresses and free ports.
struct Endpoints {
    QHostAddress broadcast = QHostAddress(QHostAddress::Broadcast); // discovery and the global reset
    quint16 commandPort = 34000; // UDP, framed commands and discovery
    quint16 ndbgPort = 44444; // UDP, NDBG datagrams
    quint16 transferPort = 35000; // TCP, firmware and file upload
};

struct FrameHeader {
    quint8 marker = 0;
    quint8 type = 0;
    quint16 length = 0;
};

// Header followed by the payload; the length field is 4 + payload size.
QByteArray MakeFrame(quint8 type, QByteArrayView payload = {});
// The first 4 bytes as a header; nothing when fewer than 4 bytes are given.
std::optional<FrameHeader> ReadHeader(QByteArrayView bytes);
quint16 ReadU16(QByteArrayView bytes, qsizetype offset); // little-endian, caller checks bounds
quint32 ReadU32(QByteArrayView bytes, qsizetype offset); // little-endian, caller checks bounds
void AppendU16(QByteArray& out, quint16 value);
void AppendU32(QByteArray& out, quint32 value);

// The discovery request: 59 04 04 00.
QByteArray DiscoveryRequest();

// Transfer messages (TCP 35000). Firmware uses types 0x01/0x02/0x03 and the
// tag "UPDT", the upload 0x11/0x12/0x13 and the tag "SVFL".
enum class TransferKind { Firmware, Upload };
inline constexpr int TransferBlockSize = 1024;
inline constexpr int DestinationFieldSize = 128;
// Where an uploaded address table is kept on the converter.
inline constexpr char AddressTablePath[] = "/mnt/nand1-1/UserAddrInfo";

// 12 bytes: header, tag, u32 file length (the low 32 bits of the size).
QByteArray TransferStart(TransferKind kind, quint32 fileLength);
// n + 6 bytes: header, u16 n, the n data bytes (1 <= n <= 1024).
QByteArray TransferBlock(TransferKind kind, QByteArrayView data);
// Appends the block message to `out` without an intermediate copy.
void AppendTransferBlock(QByteArray& out, TransferKind kind, QByteArrayView data);
// Firmware: 20 bytes, header and the 16-byte MD5 of the whole file.
// Upload: 148 bytes, header, MD5 and the destination path in a 128-byte
// field, NUL-terminated and zero-filled (a longer path is cut to 127 bytes).
QByteArray TransferEnd(TransferKind kind, QByteArrayView md5, QByteArrayView destination = {});

// Collects the bytes of a reply stream and yields complete frames. The store
// holds 16384 bytes; bytes that do not fit are dropped. Bytes before a 0x59
// marker are discarded. A header whose length cannot be a frame (below 4, or
// more than the store can ever hold) is taken for noise: its marker byte is
// dropped and the search goes on, so a bad length never stalls the stream.
class FrameReader final {
public:
    static constexpr int Capacity = 16384;
    static constexpr int MaxRead = 2048; // bytes taken from the socket per read

    // Stores as many of `bytes` as fit; returns how many were stored.
    qsizetype feed(QByteArrayView bytes);
    // The next complete frame, removed from the store; nothing while the
    // front frame is incomplete.
    std::optional<QByteArray> next();
    qsizetype size() const { return m_size; }

private:
    quint8 at(qsizetype i) const { return m_ring[(m_head + i) % Capacity]; }
    void drop(qsizetype n);

    std::array<quint8, Capacity> m_ring {};
    qsizetype m_head = 0;
    qsizetype m_size = 0;
};

} // namespace brindle
