/*
 * Turns a notice target and page into the inner frames that door host displays understand.
 * Operator text first passes ParseNoticeTarget, and the resulting target then supplies the address
 * bytes of each frame. All builders end in one helper, so address, length and check byte are made
 * in one place.
 */
#include "NoticeFrames.h"

#include "link/DownloadRun.h"
#include "link/Frame.h"

namespace desk {

namespace {

bool readField(const QString& text, int* out)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 2)
        return false;
    // Comparing with ASCII digits refuses signs and full-width digits. With at most two digits
    // left, toInt cannot fail or overflow: " 7 " gives 7, while "007" is refused for its length.
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    *out = trimmed.toInt();
    return FitsPackedByte(*out);
}

// 0x5A, code, length, building, unit, 0, 0, `data`, then the XOR of every
// byte before it.
QByteArray frame(quint8 code, const NoticeTarget& to, QByteArrayView data)
{
    return BuildInnerFrame(code, to.buildingByte(), to.unitByte(), data);
}

QByteArray pageData(int page)
{
    // Four data bytes with the page in the high half of the first: page 2 gives 20 00 00 00. With
    // 7 bytes before and the check byte after, the frame has 12 bytes.
    QByteArray data(4, '\0');
    data[0] = static_cast<char>(page * 16);
    return data;
}

} // namespace

quint8 NoticeTarget::buildingByte() const
{
    // The decimal digits are packed as hex digits: building 12 travels as 0x12, not 0x0C.
    return allHosts ? 0xFF : PackedByte(QString::number(building));
}

quint8 NoticeTarget::unitByte() const
{
    return allHosts ? 0xFF : PackedByte(QString::number(unit));
}

NoticeTargetResult ParseNoticeTarget(const QString& building, const QString& unit, bool allHosts)
{
    NoticeTargetResult result;
    if (allHosts) {
        result.ok = true;
        result.target.allHosts = true;
        return result;
    }
    // The building is read first, so if both boxes are wrong the error names the building. On
    // failure the target may be partly filled; use it only when ok is set.
    if (!readField(building, &result.target.building)) {
        result.error = QStringLiteral("栋号必须是0～99的数字，操作终止");
        return result;
    }
    if (!readField(unit, &result.target.unit)) {
        result.error = QStringLiteral("单元号必须是0～99的数字，操作终止");
        return result;
    }
    result.ok = true;
    return result;
}

QByteArray NoticeStartFrame(const NoticeTarget& to, int page)
{
    return frame(kNoticeStart, to, pageData(page));
}

QByteArray NoticeEndFrame(const NoticeTarget& to)
{
    return frame(kNoticeEnd, to, pageData(0));
}

QByteArray NoticeClearFrame(const NoticeTarget& to, int page)
{
    return frame(kNoticeClear, to, pageData(page));
}

QByteArray NoticeLineFrame(const NoticeTarget& to, int page, quint8 lineCode, QByteArrayView text)
{
    QByteArray data;
    // The line code must stay below 16 or it would run into the page digit. Page 2 with code 5
    // gives 0x25.
    data.append(static_cast<char>(page * 16 + lineCode));
    data.append(text);
    return frame(kNoticeLine, to, data);
}

} // namespace desk
