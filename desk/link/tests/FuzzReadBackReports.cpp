// Any bytes through the read-back report decoder: it never reads past the
// input, and whatever it accepts carries a type of its table and builds back
// to a report that decodes to the same fields.
#include "link/ReadBackFrames.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Own heap copy for exact bounds.
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto report = desk::ParseReadBackReport(input);
    if (!report)
        return 0;
    const QByteArray rebuilt = report->kind == desk::ReadBackReportKind::Count
        ? desk::BuildReadBackCountReport(report->building, report->unit, static_cast<quint16>(report->value))
        : desk::BuildReadBackCardReport(report->building, report->unit, report->index, report->value);
    const auto again = desk::ParseReadBackReport(rebuilt);
    if (!again || again->kind != report->kind || again->building != report->building || again->unit != report->unit
        || again->index != report->index || again->value != report->value)
        std::abort();
    return 0;
}
