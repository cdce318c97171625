#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace desk {

// Reading a door host's card table back: the station asks for the number of
// cards (0x9B), then for the card at each record index from 0 (0x9A). The
// hosts answer with two reports of their own. How the hosts lay out those
// answers is not documented anywhere we could check, so everything about
// them lives here: the type codes and field positions in one table
// (kReadBackLayouts), one decoder reading by that table, and builders that
// doorsim and the tests use. Fitting a deployed host means editing the table.
inline constexpr quint8 kCommandReadBackCount = 0x9B;
inline constexpr quint8 kCommandReadBackCard = 0x9A;

// The command payloads (command form: code, building, unit, 0xFF, 0xFF, ...),
// building and unit packed. The count question is 5 bytes; the card question
// 10 bytes with the data count 5 and the index high byte first.
QByteArray ReadBackCountCommand(quint8 building, quint8 unit);
QByteArray ReadBackCardCommand(quint8 building, quint8 unit, quint16 index);

enum class ReadBackReportKind { Count, Card };

// Where the fields of one report sit in its inner frame (0x5A, type, length,
// building, unit, 0, 0, data..., check byte). `indexAt` is -1 for a report
// without an index; multi-byte fields are high byte first when `bigEndian`.
struct ReadBackLayout {
    ReadBackReportKind kind;
    quint8 type; // inner byte 1
    int size; // whole inner frame, check byte included
    int indexAt; // 16-bit record index, -1 when none
    int valueAt; // the count or the card number
    int valueBytes; // 2 for the count, 4 for the card number
    bool bigEndian;
};

// The station's assumption, written up in docs/readback.md. Type codes clash
// with no report or command the station knows.
inline constexpr ReadBackLayout kReadBackLayouts[] = {
    // count: 5A 9C 0A B U 00 00 count-hi count-lo check
    { ReadBackReportKind::Count, 0x9C, 10, -1, 7, 2, true },
    // card:  5A 9D 0E B U 00 00 index-hi index-lo card (4 bytes, low byte first) check
    { ReadBackReportKind::Card, 0x9D, 14, 7, 9, 4, false },
};
const ReadBackLayout& ReadBackLayoutOf(ReadBackReportKind kind);

// One decoded read-back report. `value` is the count (0..65535) or the card
// number's 32 bits as the host holds them.
struct ReadBackReport {
    ReadBackReportKind kind = ReadBackReportKind::Count;
    quint8 building = 0; // packed
    quint8 unit = 0; // packed
    quint16 index = 0; // card reports only
    quint32 value = 0;
};

// The one reader of read-back reports: an inner frame as the receive path
// cuts it (often padded with zeros to 48 bytes). Nothing when the type is not
// in the table, or the frame or its declared length (byte 2) is shorter than
// the layout. Never reads past the view.
std::optional<ReadBackReport> ParseReadBackReport(QByteArrayView report);

// The reports as a host sends them, by the same table, with the check byte.
QByteArray BuildReadBackCountReport(quint8 building, quint8 unit, quint16 count);
QByteArray BuildReadBackCardReport(quint8 building, quint8 unit, quint16 index, quint32 card);

} // namespace desk
