#pragma once

#include "SheetGrid.h"

#include <QString>
#include <QStringList>

namespace brindle {

// How the tool reads an Excel 97-2003 workbook (.xls): in a process of its
// own, brindle-xls beside the program, which hands the cells back over its
// standard output (XlsFrames.h). The reading library has corrupted its heap
// on damaged files; there a crash or a hang ends only that process, and the
// import fails with the reason.
struct XlsReadOptions {
    // Empty: brindle-xls in the program's own folder.
    QString program;
    // Put before the workbook's path (tests run a stand-in reader).
    QStringList arguments;
    // A sheet of 65536 rows is read in well under a second; a reader still
    // busy after this is stuck.
    int timeoutMs = 20000;
};

SheetImport readXlsFile(const QString& path, const XlsReadOptions& options = {});

// The reading process's name, found beside the running program.
QString xlsReaderProgram();

} // namespace brindle
