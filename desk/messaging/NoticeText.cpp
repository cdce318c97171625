#include "NoticeText.h"

#include "shell/Gbk.h"

namespace desk {

namespace {

const QByteArray kReplacement = QByteArray(kNoticeReplacement);

bool isTrailByte(quint8 b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// One character in the displays' form; `replaced` when it had to become "？".
QByteArray unitOf(char32_t cp, bool* replaced)
{
    *replaced = false;
    if (cp < 0x80) {
        const auto b = static_cast<quint8>(cp);
        if (b == ' ')
            return QByteArray("\xA1\xA1");
        if (b == '\r' || b == '\n')
            return QByteArray("$13");
        if (b <= 16)
            return QByteArray::number(b, 16).toUpper();
        // 17 to 31 would land in the user-defined rows (A3 91..9F) and 127
        // would end in 0xFF, which is no GBK trail byte at all.
        if (b < 0x20 || b == 0x7F) {
            *replaced = true;
            return kReplacement;
        }
        QByteArray out(2, '\0');
        out[0] = static_cast<char>(0xA3);
        out[1] = static_cast<char>(b + 0x80);
        return out;
    }
    const QString one = QString::fromUcs4(&cp, 1);
    const QByteArray gbk = toGbk(one);
    // Only a clean round trip counts: the encoder substitutes what it cannot
    // map, and a lone surrogate is no character.
    const bool isGbk = gbk.size() == 2 && static_cast<quint8>(gbk[0]) >= 0x81 && static_cast<quint8>(gbk[0]) <= 0xFE
        && isTrailByte(static_cast<quint8>(gbk[1])) && fromGbk(gbk) == one;
    if (isGbk && static_cast<quint8>(gbk[0]) > 0xA0)
        return gbk;
    *replaced = true;
    return kReplacement;
}

} // namespace

NoticeBytes ConvertNoticeLine(QStringView line, int maxBytes)
{
    NoticeBytes out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A lone surrogate stands for U+FFFD, which GBK does not carry.
        char32_t cp = line[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(line[i], line[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(cp))
            cp = QChar::ReplacementCharacter;
        bool replaced = false;
        const QByteArray unit = unitOf(cp, &replaced);
        if (out.bytes.size() + unit.size() > maxBytes) {
            out.cut = true;
            break;
        }
        out.bytes += unit;
        if (replaced)
            ++out.replaced;
    }
    return out;
}

QString NoticeClockText(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd  hh:mm:ss"));
}

QByteArray NoticeDateBytes(const QString& clockText)
{
    return ConvertNoticeLine(QStringView(clockText).left(10), kNoticeDateBytes).bytes;
}

} // namespace desk
