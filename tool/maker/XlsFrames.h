#pragma once

#include "SheetGrid.h"

#include <QByteArray>
#include <QString>

namespace brindle {

// What the .xls reading process hands back over its standard output: the
// magic "BXLS" and a version byte, then records of a tag byte, a u32
// little-endian payload length and the payload:
//   'N' the worksheet's name (UTF-8)
//   'C' one cell: u32 row, u16 column, u8 kind (1 text, 2 number,
//       3 boolean, 4 error), then UTF-8 text or an 8-byte IEEE double (LE)
//   'F' the workbook cannot be read: the reason (UTF-8)
//   'D' done; nothing may follow.
// The tool trusts none of it: a reader that died halfway, or bytes that are
// not this form, make the import fail with a reason.
QByteArray encodeXlsFrames(const SheetGrid& grid);
QByteArray encodeXlsFailure(const QString& reason);

struct XlsFramesResult {
    bool ok = false; // a complete answer, 'D' at its end, no 'F'
    bool readerFailed = false; // an 'F' record: `error` is the reader's reason
    QString error;
    SheetGrid grid;
};
XlsFramesResult decodeXlsFrames(const QByteArray& bytes);

// The import of a reading process's answer: decoded, then the table taken
// from the worksheet as from any other workbook.
SheetImport importXlsFrames(const QByteArray& bytes);

} // namespace brindle
