#pragma once

#include "SheetGrid.h"

#include <QString>

namespace brindle {

// The first worksheet of an Excel 97-2003 workbook, read with FreeXL. The
// library has corrupted its heap on damaged files, so only the reading
// process brindle-xls links it; the tool itself never does (see XlsReader.h).
// False with `error` set when the workbook cannot be read.
bool readXlsGrid(const QString& path, SheetGrid& grid, QString& error);

} // namespace brindle
