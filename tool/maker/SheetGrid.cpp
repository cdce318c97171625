/*
 * Holds a worksheet as a sparse map of rows, columns and cells and turns it into address rows.
 * Cells enter through set; extractAddressRows then finds the two titled columns in the first
 * stored row and reads downward, with cellText deciding whether a cell has a value. Indices are
 * zero-based, while the row number in a failure is one-based.
 */
#include "SheetGrid.h"

#include <cmath>

namespace brindle {

QString hostNumberTitle()
{
    return QStringLiteral("主机号");
}

QString addressTitle()
{
    return QStringLiteral("IP地址");
}

// No value means Empty, Error or a non-finite number; a Text cell holding an empty string still
// counts as a value.
std::optional<QString> cellText(const SheetCell& cell)
{
    switch (cell.kind) {
    case SheetCell::Kind::Empty:
    case SheetCell::Kind::Error:
        return std::nullopt;
    case SheetCell::Kind::Text:
        return cell.text;
    case SheetCell::Kind::Boolean:
        return cell.number != 0.0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case SheetCell::Kind::Number:
        break;
    }
    const double v = cell.number;
    if (!std::isfinite(v))
        return std::nullopt;
    // Whole numbers read as the digits the sheet shows (305, not 305.0).
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<qint64>(v));
    // Reached by fractions and by magnitudes from 1e15 up; 15 significant digits turn the sum 0.1
    // + 0.2 into "0.3".
    return QString::number(v, 'g', 15);
}

void SheetGrid::set(int row, int column, const SheetCell& cell)
{
    // Storing an empty cell means erasing it, and a row left without cells goes too, so firstRow
    // and lastRow do not land on a blank row.
    if (cell.kind == SheetCell::Kind::Empty) {
        auto r = m_rows.find(row);
        if (r != m_rows.end() && r->second.erase(column) > 0) {
            --m_cells;
            if (r->second.empty())
                m_rows.erase(r);
        }
        return;
    }
    auto& columns = m_rows[row];
    auto [it, inserted] = columns.insert_or_assign(column, cell);
    (void)it;
    if (inserted)
        ++m_cells;
}

const SheetCell* SheetGrid::cell(int row, int column) const
{
    const auto r = m_rows.find(row);
    if (r == m_rows.end())
        return nullptr;
    const auto c = r->second.find(column);
    return c == r->second.end() ? nullptr : &c->second;
}

int SheetGrid::firstRow() const
{
    return m_rows.empty() ? -1 : m_rows.begin()->first;
}

int SheetGrid::lastRow() const
{
    return m_rows.empty() ? -1 : m_rows.rbegin()->first;
}

const std::map<int, SheetCell>* SheetGrid::row(int row) const
{
    const auto r = m_rows.find(row);
    return r == m_rows.end() ? nullptr : &r->second;
}

SheetImport extractAddressRows(const SheetGrid& grid)
{
    if (grid.isEmpty()) {
        SheetImport out
            = SheetImport::failure(QStringLiteral("the first worksheet is empty"), ImportFailure::EmptySheet);
        out.sheet = grid.name;
        return out;
    }
    const int header = grid.firstRow();
    int hostColumn = -1;
    int addressColumn = -1;
    // Columns come in ascending order and the first match wins, so a repeated title further right
    // is ignored. The isEmpty check above must stay ahead of this: without rows, row() returns
    // null.
    for (const auto& [column, cell] : *grid.row(header)) {
        const auto title = cellText(cell);
        if (!title)
            continue;
        // Field names match regardless of letter case, as the workbook's own
        // column look-up does.
        if (hostColumn < 0 && title->compare(hostNumberTitle(), Qt::CaseInsensitive) == 0)
            hostColumn = column;
        else if (addressColumn < 0 && title->compare(addressTitle(), Qt::CaseInsensitive) == 0)
            addressColumn = column;
    }
    if (hostColumn < 0 || addressColumn < 0) {
        // With both titles absent, the host number column is the one named.
        const QString missing = hostColumn < 0 ? hostNumberTitle() : addressTitle();
        SheetImport out = SheetImport::failure(
            QStringLiteral("the first worksheet has no column \"%1\"").arg(missing), ImportFailure::MissingColumn);
        out.sheet = grid.name;
        out.column = missing;
        return out;
    }

    SheetImport out;
    out.sheet = grid.name;
    const int last = grid.lastRow();
    // The last row is the last one with a cell in any column, so a blank line between records, or
    // a note below them in another column, ends the import as an empty cell.
    for (int r = header + 1; r <= last; ++r) {
        const SheetCell* host = grid.cell(r, hostColumn);
        const SheetCell* address = grid.cell(r, addressColumn);
        const auto hostText = host ? cellText(*host) : std::nullopt;
        const auto addressText = address ? cellText(*address) : std::nullopt;
        if (!hostText || !addressText) {
            out.reason = ImportFailure::EmptyCell;
            // r counts from 0, so index 4 is reported as row 5, the number a spreadsheet shows.
            out.row = r + 1;
            out.column = hostText ? addressTitle() : hostNumberTitle();
            out.detail = QStringLiteral("row %1 has no value in column \"%2\"").arg(out.row).arg(out.column);
            return out;
        }
        out.rows.append({ *hostText, *addressText });
    }
    out.ok = true;
    return out;
}

} // namespace brindle
