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
