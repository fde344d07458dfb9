// Paired benchmarks: measurement and baseline in turns, with the median ratio of the pairs.
#include "paired.h"

#include <algorithm>
#include <vector>

namespace paired {

namespace {

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

void run(benchmark::State& state, const std::function<double()>& measured,
         const std::function<double()>& baseline) {
    std::vector<double> measuredTimes, baselineTimes, ratios;
    bool measuredFirst = false;
    for (auto _ : state) {
        // Alternating the order keeps either side from always finding the caches warmed, or
        // spoiled, by the other.
        measuredFirst = !measuredFirst;
        double m = 0, b = 0;
        if (measuredFirst) {
            m = measured();
            b = baseline();
        } else {
            b = baseline();
            m = measured();
        }
        state.SetIterationTime(m + b);
        measuredTimes.push_back(m);
        baselineTimes.push_back(b);
        ratios.push_back(b > 0 ? m / b : 0);
    }
    state.counters["measured_ms"] = median(measuredTimes) * 1e3;
    state.counters["baseline_ms"] = median(baselineTimes) * 1e3;
    state.counters["ratio"] = median(ratios);
    // The pairs' spread within the run: the ratios' lower and upper quartiles.
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty()) {
        state.counters["ratio_q1"] = ratios[(ratios.size() - 1) / 4];
        state.counters["ratio_q3"] = ratios[(ratios.size() - 1) * 3 / 4];
    }
}

} // namespace paired
