#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace brindle {

// One row of the address table as the maker's list holds it: two texts, taken
// from the workbook as they are and only interpreted when encoded.
struct AddressRow {
    QString hostNumber;
    QString address;
    bool operator==(const AddressRow&) const = default;
};

// The converter keeps the table as a bare sequence of these 8-byte records,
// no header and no trailer: host number (2 bytes), two zero bytes, IPv4
// address in network order.
constexpr int kAddressRecordSize = 8;
using AddressRecord = std::array<std::uint8_t, kAddressRecordSize>;

// The two host-number bytes of a "主机号" text: at most its first four
// characters, rounded down to an even count, read as pairs of hexadecimal
// digits; the pairs stop at the first non-hexadecimal character and bytes the
// text does not give are zero ("0A1b" -> 0A 1B, "7" -> 00 00).
std::array<std::uint8_t, 2> hostNumberBytes(const QString& text);

AddressRecord encodeAddressRecord(const AddressRow& row);
// All records in list order; size is 8 x rows.
QByteArray encodeAddressTable(const QList<AddressRow>& rows);

struct WriteResult {
    bool ok = false;
    QString error;
};
// Creates or truncates the file and writes the encoded table in one go. A
// short write counts as a failure, so a full disk is never reported as done.
WriteResult writeAddressTable(const QString& path, const QByteArray& table);

} // namespace brindle
