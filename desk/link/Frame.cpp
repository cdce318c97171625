#include "Frame.h"

#include <QStringBuilder>

namespace desk {

quint8 XorCheck(const quint8* bytes, quint8 count)
{
    quint8 x = 0;
    for (int i = 0; i < count; ++i)
        x ^= bytes[i];
    return x;
}

quint8 XorCheck(QByteArrayView bytes, quint8 count)
{
    const auto n = static_cast<quint8>(std::min<qsizetype>(count, bytes.size()));
    return XorCheck(reinterpret_cast<const quint8*>(bytes.data()), n);
}

int PackNumber(const QString& text)
{
    // Hex digits only, a 32-bit value: leading zeros are free, at most 8
    // digits after them (8 digits may wrap to a negative number, whose low
    // byte is still what is sent).
    if (text.isEmpty())
        return -1;
    quint32 value = 0;
    int significant = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        quint32 d = 0;
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (u >= u'a' && u <= u'f')
            d = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            d = u - u'A' + 10;
        else
            return -1;
        if ((value != 0 || d != 0) && ++significant > 8)
            return -1;
        value = value << 4 | d;
    }
    return static_cast<int>(value);
}

quint8 PackedByte(const QString& text)
{
    return static_cast<quint8>(PackNumber(text) & 0xFF);
}

QString ByteToDecimalText(quint8 b, int digits)
{
    const QString hex = QStringLiteral("%1").arg(b, std::max(digits, 1), 16, QLatin1Char('0')).toUpper();
    for (const QChar c : hex) {
        if (c < u'0' || c > u'9')
            return QStringLiteral("0");
    }
    return hex;
}

QString ZeroPad(qint64 n, int width)
{
    QString text = QString::number(n);
    while (text.size() < width)
        text.prepend(QLatin1Char('0'));
    return text;
}

QString CardNumberText(quint32 value)
{
    return ZeroPad(value & 0xFFFFFFu, 10);
}

QString SwipeCardNumberText(quint32 value)
{
    return ZeroPad(value, 10);
}

QByteArray BuildOuterFrame(QByteArrayView payload)
{
    const qsizetype n = payload.size();
    if (n > kMaxPayloadSize)
        return {};
    QByteArray frame(kOuterHeaderSize + n + 1, '\0');
    frame[0] = '\x5A';
    frame[1] = '\xA0';
    frame[2] = static_cast<char>(n + 8);
    frame[3] = n > 3 ? payload[3] : '\xFF';
    frame[4] = n > 4 ? payload[4] : '\xFF';
    for (qsizetype i = 0; i < n; ++i)
        frame[kOuterHeaderSize + i] = payload[i];
    frame[kOuterHeaderSize + n] = static_cast<char>(XorCheck(frame, static_cast<quint8>(n + 7)));
    return frame;
}

QByteArray BuildInnerFrame(quint8 code, quint8 building, quint8 unit, QByteArrayView data)
{
    const qsizetype length = data.size() + 8;
    if (length > kMaxPayloadSize)
        return {};
    QByteArray frame(length, '\0');
    frame[0] = '\x5A';
    frame[1] = static_cast<char>(code);
    frame[2] = static_cast<char>(length);
    frame[3] = static_cast<char>(building);
    frame[4] = static_cast<char>(unit);
    for (qsizetype i = 0; i < data.size(); ++i)
        frame[7 + i] = data[i];
    frame[length - 1] = static_cast<char>(XorCheck(frame, static_cast<quint8>(length - 1)));
    return frame;
}

QByteArray CheckModePayload(quint8 mode)
{
    QByteArray payload("\x99\x00\x00\xFF\xFF\x01", 6);
    payload.append(static_cast<char>(mode));
    return payload;
}

QByteArray NetworkResetFrame()
{
    QByteArray frame("\x5A\x6B\x08\xFF\xFF\xFF\xFF", 7);
    frame.append(static_cast<char>(XorCheck(frame, 7)));
    return frame;
}

QByteArray BuildAckReport(quint8 building, quint8 unit, quint8 result)
{
    const char data[1] = { static_cast<char>(result) };
    return BuildInnerFrame(kReportAck, building, unit, QByteArrayView(data, 1));
}

QByteArray BuildSwipeReport(quint8 building, quint8 unit, quint32 card, quint8 verdict)
{
    const char data[5] = { static_cast<char>(card >> 24), static_cast<char>(card >> 16), static_cast<char>(card >> 8),
        static_cast<char>(card), static_cast<char>(verdict) };
    return BuildInnerFrame(kReportSwipe, building, unit, QByteArrayView(data, 5));
}

bool ParseSwipeReport(QByteArrayView report, SwipeReport* out)
{
    if (report.size() < kSwipeReportMinSize || static_cast<quint8>(report[1]) != kReportSwipe)
        return false;
    const auto at = [&](int i) { return static_cast<quint8>(report[i]); };
    out->building = at(3);
    out->unit = at(4);
    out->card = quint32(at(7)) << 24 | quint32(at(8)) << 16 | quint32(at(9)) << 8 | quint32(at(10));
    out->verdict = report.size() > 11 ? at(11) : 0;
    return true;
}

namespace {
// Byte 2 is a length byte when `lengthAtTwo`.
void appendBytes(QString& text, QByteArrayView bytes, bool lengthAtTwo = true)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<quint8>(bytes[i]);
        if (i == 2 && lengthAtTwo)
            text += QLatin1Char(' ') % QString::number(b);
        else
            text += QStringLiteral(" 0x") % QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
}
} // namespace

QString TraceText(const QString& prefix, QByteArrayView header, QByteArrayView body)
{
    QString text = prefix;
    appendBytes(text, header);
    text += QStringLiteral(" -- ");
    appendBytes(text, body);
    return text;
}

QString SendTraceText(QByteArrayView frame)
{
    const qsizetype split = std::min<qsizetype>(kOuterHeaderSize, frame.size());
    // After the header come the payload and the check byte; with fewer than
    // three payload bytes the byte at 2 is the check byte, not a length.
    QString text = kSendTracePrefix;
    appendBytes(text, frame.first(split));
    text += QStringLiteral(" -- ");
    appendBytes(text, frame.sliced(split), frame.size() - kOuterHeaderSize - 1 >= 3);
    return text;
}

} // namespace desk
