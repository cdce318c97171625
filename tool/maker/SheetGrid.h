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

private:
    std::map<int, std::map<int, SheetCell>> m_rows;
    qsizetype m_cells = 0;
};

// What one import yields: the rows read in order, and whether the workbook
// was read to its end. On a failure the rows read before it are kept, and
// `detail` says what went wrong (for the log and the tests; the operator sees
// the one fixed import message).
struct SheetImport {
    QList<AddressRow> rows;
    bool ok = false;
    QString detail;

    static SheetImport failure(const QString& why) { return { {}, false, why }; }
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
