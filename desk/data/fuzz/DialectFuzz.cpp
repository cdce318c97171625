// Statement translation must never crash or loop, whatever the text.
#include "data/SqlDialect.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString statement = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList out = desk::dialect::translate(statement);
    if (out.isEmpty())
        __builtin_trap();
    (void)desk::dialect::readDateTime(statement);
    return 0;
}
