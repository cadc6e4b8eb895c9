#pragma once

// Time marks for the benchmarks, across processes: with YARLO_BENCH_MARKS naming a file, each
// mark appends one line "NAME NANOSECONDS [DETAIL]" on the monotonic clock every process of the
// machine shares. Without it (always, outside a benchmark) a mark costs one test of a flag.

#include <QString>

namespace core {

void benchMark(const char *name, const QString &detail = QString());

} // namespace core
