/*
 * Copies the first worksheet of an .xls file into a grid through FreeXL. The calls build on each
 * other: open, rule out a password, count the sheets, select the first, ask its size, then fetch
 * cell by cell. Any step that fails ends the read with a message and the library's code, and the
 * handle is closed on every way out by its owner object.
 */
#include "XlsFreexl.h"

#include <QFile>

#include <freexl.h>

namespace brindle {

namespace {

class Workbook final {
public:
    ~Workbook()
    {
        // The library asks for a close even after a failed open.
        if (m_handle)
            freexl_close(m_handle);
    }
    // The address freexl_open writes the new handle to, so the destructor sees it whatever the
    // open returns.
    const void** slot() { return &m_handle; }
    const void* handle() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

// Returns false so that a caller can set the message and leave in one statement.
bool failed(QString& error, const QString& what, int code)
{
    error = QStringLiteral("%1 (code %2)").arg(what).arg(code);
    return false;
}

SheetCell cellOf(const FreeXL_CellValue& value)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        return SheetCell::ofNumber(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return SheetCell::ofNumber(value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        // A null text becomes an empty string, which ofText turns into an Empty cell.
        return SheetCell::ofText(value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString());
    default:
        return {};
    }
}

} // namespace

bool readXlsGrid(const QString& path, SheetGrid& grid, QString& error)
{
    Workbook book;
    int rc = freexl_open(QFile::encodeName(path).constData(), book.slot());
    if (rc != FREEXL_OK)
        return failed(error, QStringLiteral("not a readable Excel 97-2003 workbook"), rc);

    unsigned int info = 0;
    rc = freexl_get_info(book.handle(), FREEXL_BIFF_PASSWORD, &info);
    if (rc != FREEXL_OK || info == FREEXL_BIFF_OBFUSCATED)
        return failed(error, QStringLiteral("the workbook is protected by a password"), rc);
    unsigned int sheets = 0;
    rc = freexl_get_info(book.handle(), FREEXL_BIFF_SHEET_COUNT, &sheets);
    if (rc != FREEXL_OK || sheets == 0)
        return failed(error, QStringLiteral("the workbook has no worksheet"), rc);
    // The dimensions and cell values below are those of the active worksheet, so this selection
    // has to come first.
    rc = freexl_select_active_worksheet(book.handle(), 0);
    if (rc != FREEXL_OK)
        return failed(error, QStringLiteral("the first worksheet cannot be selected"), rc);
    unsigned int rows = 0;
    unsigned short columns = 0;
    rc = freexl_worksheet_dimensions(book.handle(), &rows, &columns);
    if (rc != FREEXL_OK)
        return failed(error, QStringLiteral("the first worksheet has no dimensions"), rc);

    // A sheet without a readable name is no failure; the grid then keeps the name it came with.
    const char* name = nullptr;
    if (freexl_get_worksheet_name(book.handle(), 0, &name) == FREEXL_OK && name)
        grid.name = QString::fromUtf8(name);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            rc = freexl_get_cell_value(book.handle(), r, c, &value);
            // The message counts from one: row index 0 and column index 1 read "cell 1,2". Cells
            // stored before the failure stay in the grid.
            if (rc != FREEXL_OK)
                return failed(error, QStringLiteral("cell %1,%2 cannot be read").arg(r + 1).arg(c + 1), rc);
            grid.set(static_cast<int>(r), c, cellOf(value));
        }
    }
    return true;
}

} // namespace brindle
