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
    // The server form is always one statement, and numbering its
    // placeholders never loses one.
    const QStringList server = desk::dialect::translate(statement, desk::dialect::SqlEngine::PostgreSQL);
    if (server.size() != 1)
        __builtin_trap();
    const desk::dialect::NumberedStatement numbered = desk::dialect::numberPlaceholders(server.front());
    if (numbered.names.size() > server.front().count(u':'))
        __builtin_trap();
    (void)desk::dialect::readDateTime(statement);
    return 0;
}
