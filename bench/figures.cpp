// The benchmark figures and the table that reports them.
#include "figures.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace figures {

// The list is a local static because other files add figures while their own statics are
// initialised, in an order C++ leaves open between files. It is built on first use, whichever file
// comes first.
std::vector<Figure>& all() {
    static std::vector<Figure> list;
    return list;
}

// The returned count gives callers a value to initialise a static with, which makes the
// registration run before main.
int add(Figure figure) {
    all().push_back(std::move(figure));
    return int(all().size());
}

// The benchmark itself supplies the finished ratio as a counter. With the baseline left empty,
// printFigures takes that counter undivided and holds it to the target.
int addPaired(const std::string& name, const std::string& benchmark, double target) {
    Figure figure{name, benchmark, "", target};
    figure.counter = "ratio";
    figure.paired = true;
    return add(figure);
}

namespace {

// Unset, empty and exactly "0" mean off; any other text, even "no", means on.
bool switchedOn(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value && std::string(value) != "0";
}

} // namespace

bool shortMode() {
    return switchedOn("STAGEVIEW_BENCH_SHORT");
}

bool chartMode() {
    return switchedOn("STAGEVIEW_BENCH_CHARTS");
}

// Colours only on a terminal: the table is also read from logs.
Collector::Collector() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

// Errors are counted before anything is skipped, so a failed run reaches errors() but leaves no
// time. Its figure then shows as "not run" unless another repetition succeeded.
void Collector::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        failed += run.error_occurred ? 1 : 0;
        // With repetitions the library also reports aggregates such as mean and median; these are
        // not runs and must not compete for the fastest time.
        if (run.run_type != Run::RT_Iteration || run.error_occurred)
            continue;
        // Named without the iteration and repetition settings, which the figures leave open.
        benchmark::BenchmarkName key = run.run_name;
        // BM_GlobeCompile/iterations:1/repeats:1 becomes BM_GlobeCompile. The arguments and the
        // manual_time suffix stay, so figures must be registered with them, as in
        // BM_DemLoad/0/manual_time.
        key.min_time.clear();
        key.min_warmup_time.clear();
        key.iterations.clear();
        key.repetitions.clear();
        const std::string name = key.str();
        // GetAdjustedRealTime is in the run's time unit; normalise to seconds.
        const double unit = run.time_unit == benchmark::kNanosecond    ? 1e-9
                            : run.time_unit == benchmark::kMicrosecond ? 1e-6
                            : run.time_unit == benchmark::kMillisecond ? 1e-3
                                                                       : 1.0;
        // A reading of 250 in milliseconds is stored as 0.25.
        const double seconds = run.GetAdjustedRealTime() * unit;
        // Of several repetitions the fastest counts: other load on the machine only ever
        // slows a run down.
        const auto known = times.find(name);
        if (known != times.end() && known->second <= seconds)
            continue;
        times[name] = seconds;
        // Time and counters are replaced together, so they always describe the same run. A counter
        // is therefore the fastest run's value, not the best value over the repetitions.
        extra[name].clear();
        for (const auto& counter : run.counters)
            extra[name][counter.first] = counter.second.value;
    }
}

namespace {

// The value of a counter of a finished benchmark, or false when it has none.
bool counterOf(const Collector& collector, const std::string& run, const std::string& counter,
               double* value) {
    // Looked up with find, so that a missing counter is told apart from one that is zero; on
    // false, *value is left untouched.
    const auto found = collector.counters().find(run);
    if (found == collector.counters().end())
        return false;
    const auto entry = found->second.find(counter);
    if (entry == found->second.end())
        return false;
    *value = entry->second;
    return true;
}

} // namespace

// The returned count decides the exit status in main. Figures that were not run are printed but
// not counted as missed.
int printFigures(const Collector& collector) {
    int over = 0;
    // Tiny inputs say nothing about the targets: the short mode shows no target and no miss.
    const bool checked = !shortMode();
    if (!checked)
        std::printf("\nshort mode: tiny inputs, run only to see that every benchmark works; "
                    "no figure is held to its target");
    std::printf("\n%-58s %12s %12s %8s %8s\n", "figure", "measured", "baseline", "ratio", "target");
    for (const Figure& figure : all()) {
        auto measured = collector.seconds().find(figure.measured);
        auto baseline = collector.seconds().find(figure.baseline);
        // Without a baseline name the lookup above yields end(), so the baseline iterator may be
        // dereferenced only when this is true.
        const bool hasBaseline = !figure.baseline.empty();
        if (measured == collector.seconds().end() ||
            (hasBaseline && baseline == collector.seconds().end())) {
            std::printf("%-58s %12s\n", figure.name.c_str(), "not run");
            continue;
        }
        char shown[2][32];
        double ratio = 0;
        if (!figure.counter.empty()) {
            double value = 0, base = 0;
            if (!counterOf(collector, figure.measured, figure.counter, &value) ||
                (hasBaseline &&
                 !counterOf(collector, figure.baseline, figure.baselineCounter, &base))) {
                std::printf("%-58s %12s\n", figure.name.c_str(), "not run");
                continue;
            }
            // A counter without a baseline is itself compared with the target: 24 bytes per vertex
            // against a target of 25 passes.
            ratio = hasBaseline ? value / base : value;
            // The medians are only for display; the ratio stays the counter's, which need not
            // equal their quotient. If either median is absent, the raw counter is shown instead.
            double measuredMs = 0, baselineMs = 0;
            if (figure.paired &&
                counterOf(collector, figure.measured, "measured_ms", &measuredMs) &&
                counterOf(collector, figure.measured, "baseline_ms", &baselineMs)) {
                std::snprintf(shown[0], sizeof shown[0], "%9.3f ms", measuredMs);
                std::snprintf(shown[1], sizeof shown[1], "%9.3f ms", baselineMs);
            } else {
                std::snprintf(shown[0], sizeof shown[0], "%12.1f", value);
                if (hasBaseline)
                    std::snprintf(shown[1], sizeof shown[1], "%12.1f", base);
                else
                    std::snprintf(shown[1], sizeof shown[1], "%12s", "-");
            }
        } else {
            // Four threads taking 12 ms against a baseline of 10 ms give 4 x 10 / 12 = 3.33.
            // Otherwise it is plain measured over baseline. Both times are read here, so a figure
            // without a counter must name a baseline.
            ratio = figure.threads > 0 ? figure.threads * baseline->second / measured->second
                                       : measured->second / baseline->second;
            std::snprintf(shown[0], sizeof shown[0], "%9.3f ms", measured->second * 1e3);
            std::snprintf(shown[1], sizeof shown[1], "%9.3f ms", baseline->second * 1e3);
        }
        // A ratio equal to the target still passes, and a target of 0 can never be missed.
        const bool miss = checked && figure.target > 0 && ratio > figure.target;
        over += miss ? 1 : 0;
        char target[32] = "report";
        if (!checked)
            std::snprintf(target, sizeof target, "-");
        else if (figure.target > 0)
            std::snprintf(target, sizeof target, "<= %.2f", figure.target);
        std::printf("%-58s %12s %12s %8.2f %8s%s\n", figure.name.c_str(), shown[0], shown[1], ratio,
                    target, miss ? "  MISSED" : "");
    }
    return over;
}

} // namespace figures
