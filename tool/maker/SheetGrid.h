#pragma once

#include "AddressTable.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace brindle {

// A cell of a worksheet as the workbook readers give it. Dates arrive as text
// already; booleans and numbers are turned into text only when a row is read.
struct SheetCell {
    enum class Kind { Empty, Text, Number, Boolean, Error };
    Kind kind = Kind::Empty;
    QString text;
    double number = 0.0;

    static SheetCell ofText(const QString& t) { return { t.isEmpty() ? Kind::Empty : Kind::Text, t, 0.0 }; }
    static SheetCell ofNumber(double v) { return { Kind::Number, {}, v }; }
    static SheetCell ofBoolean(bool v) { return { Kind::Boolean, {}, v ? 1.0 : 0.0 }; }
    static SheetCell error() { return { Kind::Error, {}, 0.0 }; }
};

// The text a cell shows; nothing for an empty or error cell, which no row
// may carry in the two columns of the table.
std::optional<QString> cellText(const SheetCell& cell);

// The non-empty cells of one worksheet, by zero-based row and column.
class SheetGrid final {
public:
    void set(int row, int column, const SheetCell& cell);
    const SheetCell* cell(int row, int column) const;
    bool isEmpty() const { return m_rows.empty(); }
    qsizetype cellCount() const { return m_cells; }
    int firstRow() const;
    int lastRow() const;
    // Columns of a row, left to right, with their cells.
    const std::map<int, SheetCell>* row(int row) const;
    // The worksheet's name as the workbook lists it, for the operator's messages.
    QString name;

private:
    std::map<int, std::map<int, SheetCell>> m_rows;
    qsizetype m_cells = 0;
};

// Why an import stopped; the maker names the file, sheet, row or column on
// the second line of its message from these.
enum class ImportFailure {
    None,
    NoFile, // no workbook chosen
    CannotOpen, // the file cannot be read (detail: the system's reason)
    NotWorkbook, // neither .xls nor .xlsx by its first bytes
    Unreadable, // a damaged or unsupported workbook (detail: what was found)
    EmptySheet, // the first worksheet holds nothing
    MissingColumn, // `column` is not among the titles
    EmptyCell, // `row` has no value in `column`
    ReaderCrashed, // the .xls reading process died (detail: how)
    ReaderTimedOut, // the .xls reading process ran out of time
};

// What one import yields: the rows read in order, and whether the workbook
// was read to its end. On a failure the rows read before it are kept, and
// `reason` with `sheet`, `row` and `column` says where it stopped; `detail`
// carries the reader's own words about damaged files.
struct SheetImport {
    QList<AddressRow> rows;
    bool ok = false;
    QString detail;
    ImportFailure reason = ImportFailure::None;
    QString sheet {}; // name of the worksheet read, when known
    int row = 0; // 1-based worksheet row of an EmptyCell failure
    QString column {}; // the column title of a MissingColumn or EmptyCell failure

    static SheetImport failure(const QString& why, ImportFailure kind = ImportFailure::Unreadable)
    {
        SheetImport out;
        out.detail = why;
        out.reason = kind;
        return out;
    }
};

// The column titles the table is read by.
QString hostNumberTitle();
QString addressTitle();

// Reads the table from a worksheet: the first row that holds anything gives
// the column titles; every later row up to the last one that holds anything
// is a table row, and a row with an empty or error cell in either column ends
// the import there.
SheetImport extractAddressRows(const SheetGrid& grid);

} // namespace brindle
