#pragma once

#include "UserCardLists.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace desk {

class TDataModule1;

// The card file "对帐文件": GBK text, CR LF line ends, seven comma-separated
// fields without quoting, a header line first.
inline const QString kCardCsvHeader = QStringLiteral("栋号,单元号,房号,卡号,业主,联系电话,有效期");
inline constexpr int kCardCsvFields = 7;
// The expiry a card gets when the file creates its register row without one.
inline const QDate kImportNoExpiry = QDate(2050, 1, 1);

inline const QString kCsvMissingText = QStringLiteral("数据文件不存在,操作终止");
inline const QString kCsvBadCardText = QStringLiteral("数据文件卡号异常,操作终止");
inline const QString kCsvDoneText = QStringLiteral("操作完成");

// Progress of a long file operation: `done` of `total` lines. The window
// paints it and lets its event loop run.
using CsvProgress = std::function<void(int done, int total)>;

// A field as the file can carry it: a comma becomes the full-width "，",
// a line break (CR, LF or both) a space; `changed` counts the fields that
// had to be altered.
QString CsvSafeField(const QString& field, int* changed);

// The file's text: UTF-8 when it starts with the UTF-8 byte order mark or is
// valid UTF-8 with some non-ASCII byte, GBK otherwise.
QString DecodeCardCsv(const QByteArray& bytes);
// Lines ended by CR LF, CR alone or LF alone; no empty last line.
QStringList SplitCsvLines(const QString& text);

// One data line of the file as the import reads it. `stop` names the line
// and why it stops the import (more than seven fields, no card number, an
// expiry that is no date); empty for a good line. Null name, telephone and
// expiry: the line does not carry them.
struct CardCsvLine {
    QString stop;
    QString cardId; // the card's 10-digit form
    bool registered = false; // a room number is given: the register row is written
    int building = 0;
    int unit = 0;
    int room = 0;
    QVariant name;
    QVariant phone;
    QVariant expiry; // the stored form of the day
};
CardCsvLine ParseCardCsvLine(const QString& line, int lineNo);

struct CsvExportResult {
    bool ok = false;
    QString message; // the final message: "操作完成" and what was changed, or why not
    int rows = 0;
    int changedFields = 0;
};

// Writes the authorised rows (DelFlag false) of `unit`, or of the whole
// estate without one, ordered by building, unit, card number: building, unit,
// telephone and expiry from the card's register row, room and name from the
// residents by card number, else from the register. The file is replaced
// only once it is complete.
CsvExportResult ExportCardCsv(
    TDataModule1& db, const std::optional<DoorUnit>& unit, const QString& path, const CsvProgress& progress = {});

struct CsvImportResult {
    bool ok = false;
    QString message; // the final message, naming the line that stopped it
    int lines = 0; // data lines read (the header not counted)
    int imported = 0; // lines stored
    int stoppedAtLine = 0; // the file's line number (from 1) that stopped it; 0 when none did
};

// Lines stored together in one transaction.
inline constexpr int kImportBatchLines = 20000;

// Imports the file into `target`: each line authorises its card there (not
// yet downloaded); a line with a room number also writes the card's register
// row: an existing row gets the columns the line carries (building, unit and
// room always, name, telephone and expiry when not blank) and keeps its
// others; a new row gets 2050/01/01 when the line has no expiry. The first
// line with a bad card number, more than seven fields or an expiry that is no
// date stops the import; the lines before it stay. Lines are committed in
// batches, each line whole or not at all.
CsvImportResult ImportCardCsv(
    TDataModule1& db, const DoorUnit& target, const QString& path, const CsvProgress& progress = {});

} // namespace desk
