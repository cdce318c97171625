#pragma once

#include "AddressTable.h"
#include "SheetGrid.h"

#include <QList>
#include <QString>

namespace brindle {

// The texts the maker shows after an import, worked out apart from its
// window. A failure keeps the fixed first line "导入失败！请检查地址表格式是否正确。"
// and says on a second line which file, sheet, row or column stopped it.
QString importFailedFirstLine();
QString importFailureDetail(const SheetImport& result, const QString& path);

// Host numbers that occur more than once in the list, by the two bytes the
// converter sees (so "0305" and "0305 " are one number). Each entry: the
// host number's text and the 1-based list rows that carry it.
struct DuplicateHost {
    QString hostNumber;
    QList<int> rows;
};
QList<DuplicateHost> duplicateHosts(const QList<AddressRow>& rows);

// "已导入 N 行地址（共 M 行）。", followed by a line naming the repeated host
// numbers when there are any (at most a few, then "等").
QString importDoneText(int imported, int total, const QList<DuplicateHost>& duplicates);

} // namespace brindle
