#pragma once

#include "SheetGrid.h"

#include <QString>

namespace brindle {

// Where the maker's rows come from: a reader of the first worksheet of a
// workbook that yields the "主机号" and "IP地址" columns as text.
class AddressSheetReader {
public:
    virtual ~AddressSheetReader() = default;
    virtual SheetImport read(const QString& path) = 0;
};

// Reads Excel 97-2003 (.xls) and Office Open XML (.xlsx) workbooks, told
// apart by their first bytes rather than by the file name, so a renamed file
// is still read and a non-workbook is refused before any parsing.
class WorkbookAddressReader final : public AddressSheetReader {
public:
    SheetImport read(const QString& path) override;
};

} // namespace brindle
