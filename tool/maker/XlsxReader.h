#pragma once

#include "SheetGrid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace brindle {

// Reader of the first worksheet of an Office Open XML workbook (.xlsx): a zip
// package whose workbook part lists the sheets in order and whose cells hold
// numbers, inline strings or indexes into a shared-string table.

// Largest part that is unpacked; a larger (or endlessly deflating) part makes
// the workbook unreadable rather than exhausting memory.
constexpr qint64 kMaxXlsxPartBytes = 64 * 1024 * 1024;
// Largest number of non-empty cells kept from one worksheet.
constexpr qsizetype kMaxSheetCells = 4 * 1024 * 1024;

struct XmlResult {
    bool ok = false;
    QString error;
};

// The entries of a shared-string table, rich-text runs joined, phonetic
// readings left out.
XmlResult parseSharedStrings(const QByteArray& xml, QStringList& strings);
// The cells of a worksheet part; `strings` resolves shared-string cells.
XmlResult parseSheetXml(const QByteArray& xml, const QStringList& strings, SheetGrid& grid);

SheetImport readXlsxBytes(const QByteArray& bytes);
SheetImport readXlsxFile(const QString& path);

} // namespace brindle
