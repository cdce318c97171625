// Arbitrary bytes as the XML parts of a workbook: the first byte chooses how
// the rest is split into a shared-string table and a worksheet, so both
// parsers and the row extraction see every input.
#include "XlsxReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t split = size > 1 ? (static_cast<std::size_t>(data[0]) * (size - 1)) / 255 : 0;
    const auto* rest = reinterpret_cast<const char*>(data + 1);
    const QByteArray strings(rest, static_cast<qsizetype>(split));
    const QByteArray sheet(rest + split, static_cast<qsizetype>(size - 1 - split));

    QStringList table;
    (void)brindle::parseSharedStrings(strings, table);
    brindle::SheetGrid grid;
    if (brindle::parseSheetXml(sheet, table, grid).ok)
        (void)brindle::extractAddressRows(grid);
    return 0;
}
