#pragma once

#include <QString>

#include <functional>

namespace deskbench {

// Each benchmark file registers its runs with a static Registrar; the
// `deskbench` program runs them in file order (or those named on its command
// line) and each run prints its figures as plain lines.
using BenchFn = std::function<void()>;

struct Registrar {
    Registrar(const char* name, BenchFn fn);
};

// Prints "name: value unit" on its own line, flushed.
void report(const QString& name, double value, const QString& unit);
void note(const QString& text);

// Row counts scale with DESKBENCH_SCALE (1.0 = the figures of record:
// 1,000,000 swipes, 100,000 cards); smaller values make quick runs.
double scale();

} // namespace deskbench
