#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace desk {

// The notice commands, inner frames to a door host's display.
inline constexpr quint8 kNoticeLine = 0x6D;
inline constexpr quint8 kNoticeStart = 0x6E;
inline constexpr quint8 kNoticeEnd = 0x6F;
inline constexpr quint8 kNoticeClear = 0x90;
// Line code of the date; lines 1 to 6 of a page are codes 3 to 8.
inline constexpr quint8 kNoticeDateCode = 2;

// Where a notice goes: one door host (the operator's decimal building and
// unit) or every door host, which alone travels as 0xFF 0xFF.
struct NoticeTarget {
    bool allHosts = false;
    int building = 0;
    int unit = 0;
    quint8 buildingByte() const;
    quint8 unitByte() const;
    bool operator==(const NoticeTarget& other) const = default;
};

struct NoticeTargetResult {
    bool ok = false;
    NoticeTarget target;
    QString error; // names the field that is not a number from 0 to 99
};

// The two boxes read as decimal numbers from 0 to 99. An empty or other text
// is refused: read as hexadecimal it would travel as 0xFF, the code of every
// door host. With `allHosts` the boxes are not read.
NoticeTargetResult ParseNoticeTarget(const QString& building, const QString& unit, bool allHosts);

// Start (page 0 for all three pages), end and clear frames, 12 bytes each.
QByteArray NoticeStartFrame(const NoticeTarget& to, int page);
QByteArray NoticeEndFrame(const NoticeTarget& to);
QByteArray NoticeClearFrame(const NoticeTarget& to, int page);
// A line frame: byte 7 is page × 16 + line code, then the text bytes.
QByteArray NoticeLineFrame(const NoticeTarget& to, int page, quint8 lineCode, QByteArrayView text);

} // namespace desk
