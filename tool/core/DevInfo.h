#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <array>
#include <optional>

namespace brindle {

// One discovered IP converter, as its discovery reply described it. All bytes
// are zero before the record is filled; two records are equal when every byte
// is equal. Text fields hold NUL-terminated GBK strings of at most their width
// minus one bytes. A short reply fills the five binary fields only.
struct DEVINFO {
    std::array<quint8, 8> device {}; // reply bytes 4-11, kept and compared, never shown
    std::array<quint8, 4> ip {}; // network order (first octet first)
    std::array<quint8, 4> mask {};
    std::array<quint8, 4> gateway {};
    std::array<quint8, 6> mac {}; // first octet first
    std::array<char, 32> conprog {}; // shown as "内核"
    std::array<char, 32> ipswitch {}; // shown as "主模块"
    std::array<char, 32> netcfg {};
    std::array<char, 32> updatesvr {};
    std::array<char, 8> standard {}; // shown as "制式"
    std::array<char, 64> hostid {}; // shown as "主机号"
    std::array<char, 128> nickname {}; // shown as "别名"
    std::array<quint8, 6> reserved {};

    bool operator==(const DEVINFO&) const = default;
};

inline constexpr int DiscoveryReplyMax = 4096; // bytes read per datagram
inline constexpr quint16 ShortReplyLength = 30;
inline constexpr int InfoTextOffset = 32;

// The record a discovery reply describes, or nothing when the datagram is to
// be ignored: byte 1 is not 0x84, the datagram is shorter than the fields it
// must hold (30 bytes; a long reply also needs its info flag), or a long reply
// whose byte 30 is not 1. The info text is read up to its NUL or the end of
// the datagram. Byte 0 is not examined.
std::optional<DEVINFO> ParseDiscoveryReply(QByteArrayView datagram);

// The value of `key` in an info text ("conprog:V1.2 ipswitch:..."), at most
// size - 1 bytes, trailing spaces stripped; empty when the key is absent. The
// key counts only at the start of the text or right after a space. A value
// ends at the space before the next key; a last value ends at its own last
// inner space before a line break, or runs to the end of the text.
QByteArray ParseInfoField(QByteArrayView text, QByteArrayView key, int size);

// The nine column texts of a list row, in column order: "MAC", "IP",
// "子网掩码", "网关", "内核", "主模块", "制式", "主机号", "别名".
QStringList DeviceRowTexts(const DEVINFO& info);
QString MacText(const std::array<quint8, 6>& mac); // "%02X:%02X:%02X:%02X:%02X:%02X"
QString Ipv4Text(const std::array<quint8, 4>& address); // "%u.%u.%u.%u"

// What one tick does to the device list.
struct ListChanges {
    // Row indices to delete, highest first: deleting them in this order keeps
    // the remaining indices valid.
    QList<int> removedRows;
    // Records for new rows at the end of the list, in arrival order.
    QList<DEVINFO> appended;
};

// Reconciles the list with the replies gathered since the last tick. Rows are
// taken from the last to the first; a row whose record equals a gathered one
// keeps its place and consumes the first such record; a row without an equal
// record is removed. The records left over become new rows. `rows` are the
// records of the list rows, top to bottom. Runs in time linear in the sizes.
ListChanges Reconcile(const QList<DEVINFO>& rows, const QList<DEVINFO>& gathered);

} // namespace brindle
