#pragma once

#include "readers/SwipeSearch.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace desk {

class TDataModule1;

enum class SwipeExportFormat { Csv, Xlsx };

inline const QString kNoSwipesText = QStringLiteral("没有符合查询条件的刷卡记录，未生成文件");
inline const QString kExportStoppedText = QStringLiteral("导出已停止，未生成文件");

// The header row of an export: the captions of the search grid, the group
// before the column ("读卡单元/栋号"), in the grid's order.
QStringList SwipeExportHeaders();

// Rows written so far of all the query finds. Returns false to stop; it is
// called every few thousand rows, so the window can paint and take a click.
using SwipeExportProgress = std::function<bool(qint64 done, qint64 total)>;

struct SwipeExportResult {
    bool ok = false;
    bool empty = false; // the query found no swipes: no file was made
    bool stopped = false; // the progress asked to stop: no file was made
    qint64 rows = 0;
    int sheets = 0; // .xlsx: the worksheets the rows filled
    // CSV: characters GBK has no code for (an emoji in a name), written as
    // "?"; the workbook keeps them.
    qint64 unencodable = 0;
    QString error;
};

// A worksheet holds 1,048,576 rows: the header and this many swipes. More
// continue on the next sheet, each with its own header.
inline constexpr qint64 kXlsxRowsPerSheet = 1048575;

// The number of swipes the search finds; -1 when it cannot be counted.
qint64 CountFoundSwipes(TDataModule1& data, const SwipeSearchQuery& query);

// Writes every swipe the search finds (the same statement and values as the
// grid, all rows, newest first) to `path`: CSV in GBK with CR LF lines, or an
// .xlsx workbook with a header row, real date cells and column widths. The
// rows are read one at a time, never held together. The file appears only
// complete: it is written beside the target under another name and moved over
// it at the end, so a failure, a stop or an empty result leave any file that
// was there untouched. `rowsPerSheet` (at most kXlsxRowsPerSheet) is how many
// swipes a worksheet takes before the next one starts.
SwipeExportResult ExportSwipes(TDataModule1& data, const SwipeSearchQuery& query, SwipeExportFormat format,
    const QString& path, const SwipeExportProgress& progress = {}, qint64 rowsPerSheet = kXlsxRowsPerSheet);

} // namespace desk
