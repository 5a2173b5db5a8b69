// Rounds of a bench that times our side and its peer in each iteration (interleaved): five repetitions,
// each reporting its counters, then their median and range (min, max) over the repetitions. Times are
// the calling thread's CPU time: on a shared machine the wall clock also counts other programs' turns.
#pragma once
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <vector>

namespace bench_rounds {
inline double Seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
inline double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
inline double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
template <class B>
B* Rounds(B* b, int repetitions = 5) {
    return b->Repetitions(repetitions)->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)->DisplayAggregatesOnly(true);
}
}  // namespace bench_rounds
