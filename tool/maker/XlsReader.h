#pragma once

#include "SheetGrid.h"

#include <QString>

namespace brindle {

// Reader of the first worksheet of an Excel 97-2003 workbook (.xls).
SheetImport readXlsFile(const QString& path);

} // namespace brindle
