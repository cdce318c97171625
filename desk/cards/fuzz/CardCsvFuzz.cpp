// The card file's reader takes any bytes: it never crashes, and a line it
// accepts always carries a card number in its 10-digit form.
#include "cards/CardCsv.h"
#include "cards/CardNumber.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = desk::SplitCsvLines(desk::DecodeCardCsv(bytes));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(u'\r') || lines[i].contains(u'\n'))
            __builtin_trap();
        const desk::CardCsvLine line = desk::ParseCardCsvLine(lines[i], static_cast<int>(i + 1));
        if (line.stop.isEmpty() && !desk::CardNumber::isCanonical(line.cardId))
            __builtin_trap();
    }
    int changed = 0;
    const QString safe = desk::CsvSafeField(QString::fromUtf8(bytes), &changed);
    if (safe.contains(u',') || safe.contains(u'\r') || safe.contains(u'\n'))
        __builtin_trap();
    return 0;
}
