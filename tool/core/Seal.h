#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace brindle {

// A sealed block binds a command text to the converter's one-time challenge:
// n + 32 bytes for a text of n bytes (no terminating NUL). With A = MD5(the 8
// challenge bytes), B = MD5(r as 4 little-endian bytes), C = MD5(text) and
// K = A xor B: C^K[0..7], B[0..7], text[i] ^ K[i mod 16], C^K[8..15], B[8..15].
QByteArray SealText(QByteArrayView text, QByteArrayView challenge, quint32 r);
// The frame carrying a sealed block: 59, type, u16 LE (n + 36), the block.
QByteArray SealedFrame(quint8 type, QByteArrayView text, QByteArrayView challenge, quint32 r);

// What a converter does to check a sealed block: the text inside it when the
// block is intact for `challenge`, nothing otherwise.
std::optional<QByteArray> OpenSealedBlock(QByteArrayView block, QByteArrayView challenge);

// The fixed command texts; no operator input goes into any of them.
QByteArray RebootCommandText(); // "reboot"
QByteArray DeleteAddressTableCommandText(); // "rm -f /mnt/nand1-1/UserAddrInfo"
QByteArray FactoryResetCommandText(); // the 291-byte reset script

// NDBG datagrams (UDP 44444): four u32 LE words, magic "NDBG", command,
// value, check = ~(magic + command + value).
inline constexpr quint32 NdbgMagic = 0x4742444E;
inline constexpr int NdbgSize = 16;
namespace NdbgCommand {
inline constexpr quint32 LoadAddressTable = 10;
inline constexpr quint32 SetBaudRate = 20;
} // namespace NdbgCommand

struct NdbgMessage {
    quint32 command = 0;
    quint32 value = 0;
};

quint32 NdbgCheck(quint32 magic, quint32 command, quint32 value);
QByteArray NdbgDatagram(quint32 command, quint32 value);
// A datagram of at least 16 bytes with the magic and a matching check word;
// with `expectedCommand` set, its command must equal it too.
std::optional<NdbgMessage> ParseNdbg(QByteArrayView datagram, std::optional<quint32> expectedCommand = {});

} // namespace brindle
