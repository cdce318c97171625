#include "AddressTable.h"

#include "core/Fields.h"

#include <QFile>

namespace brindle {

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isAsciiDigit(char16_t u)
{
    return u >= u'0' && u <= u'9';
}

// Blanks as the C library counts them in the "C" locale.
bool isAsciiSpace(char16_t u)
{
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r';
}

} // namespace

// The converter reads these texts in the system code page. Only ASCII
// characters can be hexadecimal digits, dots or blanks, and any other
// character ends the scan, so reading the UTF-16 text directly gives the same
// bytes as converting it first.
std::array<std::uint8_t, 2> hostNumberBytes(const QString& text)
{
    std::array<std::uint8_t, 2> out { 0, 0 };
    qsizetype used = std::min<qsizetype>(text.size(), 4);
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0 && nul < used)
        used = nul;
    used -= used % 2;
    for (qsizetype i = 0; i + 1 < used; i += 2) {
        const int high = hexValue(text.at(i));
        const int low = hexValue(text.at(i + 1));
        if (high < 0 || low < 0)
            break;
        out[static_cast<std::size_t>(i / 2)] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return out;
}

std::optional<std::uint32_t> parseDottedAddress(const QString& text)
{
    std::uint64_t parts[4] = {};
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto at = [&](qsizetype k) -> char16_t { return k < n ? text.at(k).unicode() : u'\0'; };

    for (;;) {
        if (!isAsciiDigit(at(i)))
            return std::nullopt;
        std::uint64_t value = 0;
        int base = 10;
        if (at(i) == u'0') {
            ++i;
            if (at(i) == u'x' || at(i) == u'X') {
                // "0x" must be followed by a hexadecimal digit; otherwise the
                // x is a stray character after the number 0.
                if (hexValue(QChar(at(i + 1))) < 0)
                    return std::nullopt;
                base = 16;
                ++i;
            } else {
                base = 8;
            }
        }
        for (;; ++i) {
            const char16_t c = at(i);
            int digit = -1;
            if (isAsciiDigit(c))
                digit = c - u'0';
            else if (base == 16)
                digit = hexValue(QChar(c));
            if (digit < 0)
                break;
            if (digit >= base)
                return std::nullopt; // 8 or 9 in an octal part
            value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
        }
        if (count == 4)
            return std::nullopt;
        parts[count++] = value;
        if (at(i) == u'.') {
            ++i;
            continue;
        }
        break;
    }
    const char16_t end = at(i);
    if (end != u'\0' && !isAsciiSpace(end))
        return std::nullopt;

    // The last part fills the bytes the earlier ones leave.
    static constexpr std::uint64_t kLastMax[4] = { 0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu };
    for (int k = 0; k + 1 < count; ++k) {
        if (parts[k] > 0xFF)
            return std::nullopt;
    }
    if (parts[count - 1] > kLastMax[count - 1])
        return std::nullopt;
    std::uint64_t address = parts[count - 1];
    for (int k = 0; k + 1 < count; ++k)
        address |= parts[k] << (24 - 8 * k);
    return static_cast<std::uint32_t>(address);
}

AddressRecord encodeAddressRecord(const AddressRow& row)
{
    AddressRecord record {};
    const auto host = hostNumberBytes(row.hostNumber);
    record[0] = host[0];
    record[1] = host[1];
    // A text that is no address is stored as all ones, as the converter's
    // own address conversion reports it.
    const std::uint32_t address = ParseIpv4(row.address).value_or(0xFFFFFFFFu);
    record[4] = static_cast<std::uint8_t>(address >> 24);
    record[5] = static_cast<std::uint8_t>(address >> 16);
    record[6] = static_cast<std::uint8_t>(address >> 8);
    record[7] = static_cast<std::uint8_t>(address);
    return record;
}

QByteArray encodeAddressTable(const QList<AddressRow>& rows)
{
    QByteArray out;
    out.reserve(rows.size() * kAddressRecordSize);
    for (const auto& row : rows) {
        const AddressRecord record = encodeAddressRecord(row);
        out.append(reinterpret_cast<const char*>(record.data()), kAddressRecordSize);
    }
    return out;
}

WriteResult writeAddressTable(const QString& path, const QByteArray& table)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return { false, file.errorString() };
    const qint64 written = file.write(table);
    if (written != table.size() || !file.flush()) {
        const QString why = file.errorString();
        file.close();
        return { false, why };
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        return { false, file.errorString() };
    return { true, {} };
}

} // namespace brindle
