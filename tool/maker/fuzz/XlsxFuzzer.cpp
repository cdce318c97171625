// Arbitrary bytes as a workbook package: the zip layer, the relationship
// walk, the shared strings and the first worksheet.
#include "XlsxReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)brindle::readXlsxBytes(bytes);
    return 0;
}
