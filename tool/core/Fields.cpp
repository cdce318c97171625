#include "Fields.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace brindle {

QByteArray ToGbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    Q_ASSERT(encoder.isValid());
    return encoder.encode(text);
}

QString FromGbkField(QByteArrayView bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    QStringDecoder decoder("GBK");
    Q_ASSERT(decoder.isValid());
    return decoder.decode(end < 0 ? bytes : bytes.first(end));
}

namespace {

const QRegularExpression& macPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A[0-9a-fA-F][048cC]:(?:[0-9a-fA-F]{2}:){4}[0-9a-fA-F]{2}\\z"));
    return pattern;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::optional<quint32> ParseIpv4(const QString& text)
{
    quint32 address = 0;
    qsizetype i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != u'.')
                return std::nullopt;
            ++i;
        }
        const qsizetype first = i;
        uint value = 0;
        // ASCII digits only: other scripts' digits are no part of an address.
        while (i < text.size() && i - first < 3 && text[i] >= u'0' && text[i] <= u'9')
            value = value * 10 + uint(text[i++].unicode() - u'0');
        const qsizetype digits = i - first;
        if (digits == 0 || value > 255 || (digits == 3 && text[first] == u'0'))
            return std::nullopt;
        address = address << 8 | value;
    }
    if (i != text.size())
        return std::nullopt;
    return address;
}

bool IsValidIpv4(const QString& text)
{
    return ParseIpv4(text).has_value();
}

bool IsValidMac(const QString& text)
{
    return macPattern().match(text).hasMatch();
}

std::optional<quint32> InetAddr(QByteArrayView text)
{
    // The text ends at its first NUL, as a C string would.
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text = text.first(nul);
    qsizetype i = 0;
    auto peek = [&]() -> char { return i < text.size() ? text[i] : '\0'; };

    quint64 parts[3] = {};
    int count = 0;
    quint64 value = 0;
    bool digit = false;
    char c = peek();
    for (;;) {
        if (!isDigit(c))
            return std::nullopt;
        value = 0;
        int base = 10;
        digit = false;
        if (c == '0') {
            ++i;
            c = peek();
            if (c == 'x' || c == 'X') {
                base = 16;
                ++i;
                c = peek();
            } else {
                base = 8;
                digit = true;
            }
        }
        for (;;) {
            if (isDigit(c)) {
                if (base == 8 && (c == '8' || c == '9'))
                    return std::nullopt;
                value = value * quint64(base) + quint64(c - '0');
            } else if (base == 16 && isHexDigit(c)) {
                value = (value << 4) | quint64(c + 10 - (c >= 'a' ? 'a' : 'A'));
            } else {
                break;
            }
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
            digit = true;
            ++i;
            c = peek();
        }
        if (c != '.')
            break;
        if (count >= 3 || value > 0xFF)
            return std::nullopt;
        parts[count++] = value;
        ++i;
        c = peek();
    }
    if (c != '\0' && !isSpace(c))
        return std::nullopt;
    if (!digit)
        return std::nullopt;
    static constexpr quint64 lastMax[4] = { 0xFFFFFFFFull, 0xFFFFFFull, 0xFFFFull, 0xFFull };
    if (value > lastMax[count])
        return std::nullopt;
    for (int p = 0; p < count; ++p)
        value |= parts[p] << (24 - 8 * p);
    return quint32(value);
}

std::optional<quint32> InetAddr(const QString& text)
{
    return InetAddr(QByteArrayView(text.toLatin1()));
}

std::optional<QString> NextIpAddress(const QString& ipText)
{
    const std::optional<quint32> address = ParseIpv4(ipText);
    if (!address)
        return std::nullopt;
    quint32 next = *address + 1;
    while ((next & 0xFF) == 0 || (next & 0xFF) == 0xFF)
        ++next;
    return QString::asprintf("%u.%u.%u.%u", next >> 24, (next >> 16) & 0xFF, (next >> 8) & 0xFF, next & 0xFF);
}

QString TimeDerivedMac(const QDateTime& localTime)
{
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    return QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", unsigned((d.year() * 4) % 100), unsigned(d.month()),
        unsigned(d.day()), unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()));
}

quint32 BaudRateFromText(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    quint32 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10 + quint32(text[i].unicode() - u'0');
    return value;
}

QByteArray ConfigurationText(const NetworkFields& fields)
{
    // The alias is the one free text in the configuration: a line break in it
    // would add a line of its own to the converter's file, so breaks and NULs
    // are taken out.
    QString alias = fields.alias;
    alias.remove(QChar(u'\r')).remove(QChar(u'\n')).remove(QChar(u'\0'));
    QByteArray out;
    auto line = [&out](const char* name, const QString& value) {
        out.append(name);
        out.append('=');
        out.append(ToGbk(value));
        out.append("\r\n");
    };
    line("NICKNAME", alias);
    line("MAC", fields.mac);
    line("IPADDR", fields.ip);
    line("NETMASK", fields.mask);
    line("GATEWAY", fields.gateway);
    return out;
}

} // namespace brindle
