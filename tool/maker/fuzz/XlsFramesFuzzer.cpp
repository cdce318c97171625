// Arbitrary bytes as the answer of the .xls reading process: the tool's own
// side of an .xls import (the record decoding and the table taken from the
// worksheet). FreeXL itself runs only inside that process, where its faults
// end the process, not the tool.
#include "XlsFrames.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)brindle::importXlsFrames(bytes);
    return 0;
}
