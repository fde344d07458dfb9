// The benchmark figures and the table that reports them.
#include "figures.h"

#include <cstdio>
#include <cstdlib>

namespace figures {

std::vector<Figure>& all() {
    static std::vector<Figure> list;
    return list;
}

int add(Figure figure) {
    all().push_back(std::move(figure));
    return int(all().size());
}

bool shortMode() {
    const char* value = std::getenv("STAGEVIEW_BENCH_SHORT");
    return value && *value && std::string(value) != "0";
}

void Collector::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration || run.error_occurred)
            continue;
        const std::string name = run.run_name.str();
        // GetAdjustedRealTime is in the run's time unit; normalise to seconds.
        const double unit = run.time_unit == benchmark::kNanosecond    ? 1e-9
                            : run.time_unit == benchmark::kMicrosecond ? 1e-6
                            : run.time_unit == benchmark::kMillisecond ? 1e-3
                                                                       : 1.0;
        times[name] = run.GetAdjustedRealTime() * unit;
        for (const auto& counter : run.counters)
            extra[name][counter.first] = counter.second.value;
    }
}

int printFigures(const Collector& collector) {
    int over = 0;
    std::printf("\n%-58s %12s %12s %8s %8s\n", "figure", "time", "baseline", "ratio", "target");
    for (const Figure& figure : all()) {
        auto measured = collector.seconds().find(figure.measured);
        auto baseline = collector.seconds().find(figure.baseline);
        if (measured == collector.seconds().end() || baseline == collector.seconds().end()) {
            std::printf("%-58s %12s\n", figure.name.c_str(), "not run");
            continue;
        }
        const double ratio = figure.threads > 0
                                 ? figure.threads * baseline->second / measured->second
                                 : measured->second / baseline->second;
        const bool miss = figure.target > 0 && ratio > figure.target;
        over += miss ? 1 : 0;
        char target[32] = "report";
        if (figure.target > 0)
            std::snprintf(target, sizeof target, "<= %.2f", figure.target);
        std::printf("%-58s %10.3f ms %10.3f ms %8.2f %8s%s\n", figure.name.c_str(),
                    measured->second * 1e3, baseline->second * 1e3, ratio, target,
                    miss ? "  MISSED" : "");
    }
    return over;
}

} // namespace figures
