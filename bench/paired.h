// Paired benchmarks: a figure's measurement and its baseline run in turn in one benchmark, so
// that both halves of every pair meet the same load on the machine.
#ifndef PAIRED_H
#define PAIRED_H

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>

namespace paired {

// The seconds that one call of work takes.
template <class Work> double seconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every iteration runs measured and baseline once, in turns of order; each returns the
// seconds of its timed part, so that set-up can stay outside. Sets the iteration time to
// their sum and the counters "measured_ms" and "baseline_ms" (medians), "ratio" (the
// median of the pairs' ratios) and "ratio_q1" and "ratio_q3" (their quartiles). The benchmark must
// be registered with UseManualTime().
void run(benchmark::State& state, const std::function<double()>& measured,
         const std::function<double()>& baseline);

} // namespace paired

#endif
