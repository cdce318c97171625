// Encoding and writing an address table of 65,536 rows, the most a two-byte
// host number can tell apart, and reading a worksheet part of as many rows.
// Prints plain "name: value unit" lines.
#include "AddressTable.h"
#include "XlsxReader.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

using namespace brindle;

namespace {

// Prints a value without a fraction when it has none, so counts read as "65536" while a time such
// as 0.5 reads as "0.500".
void report(const char* name, double value, const char* unit)
{
    if (value == static_cast<double>(static_cast<long long>(value)))
        std::printf("%s: %lld %s\n", name, static_cast<long long>(value), unit);
    else
        std::printf("%s: %.3f %s\n", name, value, unit);
    // When stdout is a pipe the C library buffers it in blocks, so the flush makes each figure
    // visible as soon as it is measured.
    std::fflush(stdout);
}

} // namespace

int main()
{
    constexpr int kRows = 65536;
    constexpr int kRuns = 20;
    QList<AddressRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        rows.append({ QString::asprintf("%04X", i),
            QString::asprintf("10.%d.%d.%d", (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF) });
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("UserAddrInfo"));

    // Starts above any real time, so the first run replaces it. The lowest time is kept because
    // other load on the machine can only add to a run.
    double bestEncode = 1e300;
    double bestWrite = 1e300;
    qsizetype size = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray table = encodeAddressTable(rows);
        const double encodeMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // Restarting here keeps the encoding out of the write time.
        timer.restart();
        const WriteResult written = writeAddressTable(path, table);
        const double writeMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (!written.ok) {
            std::fprintf(stderr, "write failed: %s\n", written.error.toLocal8Bit().constData());
            return 1;
        }
        bestEncode = std::min(bestEncode, encodeMs);
        bestWrite = std::min(bestWrite, writeMs);
        size = table.size();
    }
    report("address table rows", kRows, "rows");
    report("address table bytes", static_cast<double>(size), "bytes");
    report("address table encode (best of 20)", bestEncode, "ms");
    report("address table write (best of 20)", bestWrite, "ms");
    // Turns milliseconds for the whole table into rows per second: 0.5 ms would give 131,072,000.
    // Rounding lets report() print it as a whole number.
    report("address table encode rate", std::round(kRows / (bestEncode / 1000.0)), "rows/s");

    // The same rows as an office suite stores them: shared strings for the
    // titles, inline text for the cells.
    QByteArray sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                       "<c r=\"B1\" t=\"s\"><v>1</v></c></row>";
    for (int i = 0; i < kRows; ++i) {
        // Row 1 holds the titles, so the data take rows 2 to 65,537.
        const int r = i + 2;
        sheet += QByteArray("<row r=\"") + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r)
            + "\" t=\"inlineStr\"><is><t>" + rows.at(i).hostNumber.toLatin1() + "</t></is></c><c r=\"B"
            + QByteArray::number(r) + "\" t=\"inlineStr\"><is><t>" + rows.at(i).address.toLatin1()
            + "</t></is></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    // The order matters: the header cells refer to these entries as indexes 0 and 1, and
    // extractAddressRows needs both titles to find its columns.
    const QStringList titles { QStringLiteral("主机号"), QStringLiteral("IP地址") };
    double bestRead = 1e300;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        // A new grid for each run keeps cells of an earlier run out of the measurement.
        SheetGrid grid;
        const XmlResult parsed = parseSheetXml(sheet, titles, grid);
        const SheetImport imported = extractAddressRows(grid);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // Checked after the time is taken, so the check costs nothing in the figure; the row count
        // stops a partial read from passing as a fast one.
        if (!parsed.ok || !imported.ok || imported.rows.size() != kRows) {
            std::fprintf(stderr, "worksheet read failed\n");
            return 1;
        }
        bestRead = std::min(bestRead, ms);
    }
    report("worksheet part bytes", static_cast<double>(sheet.size()), "bytes");
    report("worksheet read (best of 3)", bestRead, "ms");
    return 0;
}
