// brindle-xls FILE: reads the first worksheet of an Excel 97-2003 workbook
// and writes its cells to standard output in the form XlsFrames.h gives. The
// tool runs it for every .xls import, so that a damaged file can end this
// process and never the tool.
#include "XlsFrames.h"
#include "XlsFreexl.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: brindle-xls WORKBOOK.xls\n", stderr);
        return 2;
    }
    brindle::SheetGrid grid;
    QString error;
    const QByteArray out = brindle::readXlsGrid(QFile::decodeName(argv[1]), grid, error)
        ? brindle::encodeXlsFrames(grid)
        : brindle::encodeXlsFailure(error);
    const bool written = std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout)
        == static_cast<std::size_t>(out.size());
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
