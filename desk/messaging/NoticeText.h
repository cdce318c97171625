#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

namespace desk {

// A notice line on a door host's display holds 22 GBK bytes (11 full-width
// characters); the date line 20.
inline constexpr int kNoticeLineBytes = 22;
inline constexpr int kNoticeDateBytes = 20;
// What a character the displays cannot show becomes: the full-width "？".
inline constexpr char kNoticeReplacement[] = "\xA3\xBF";

// A line as the door host receives it.
struct NoticeBytes {
    QByteArray bytes;
    // Characters of the kept part replaced by "？": not in GBK at all, or a
    // double-byte character whose lead byte is 0x81 to 0xA0, which the
    // displays are not known to show, or a control character.
    int replaced = 0;
    // True when characters past the byte limit were left out.
    bool cut = false;
};

// The typed line in the displays' form: printable ASCII in its full-width
// form, a space as the full-width space, CR or LF as "$13", bytes 0 to 16 as
// their hexadecimal digits, GBK characters with a lead byte above 0xA0 as
// they are. Every character is kept or replaced whole, and the line is cut on
// a character boundary at `maxBytes`.
NoticeBytes ConvertNoticeLine(QStringView line, int maxBytes = kNoticeLineBytes);

// The clock pane's text "yyyy-mm-dd  hh:nn:ss" (two spaces).
QString NoticeClockText(const QDateTime& at);
// The date line: the first ten characters of the clock text, converted.
QByteArray NoticeDateBytes(const QString& clockText);

} // namespace desk
