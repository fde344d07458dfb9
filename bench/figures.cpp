// The benchmark figures and the table that reports them.
#include "figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace figures {

// A static inside the function is built on first call, so the list is ready when the static
// initialisers of other source files register their figures, whatever order those files are
// initialised in. The table's rows follow the order of registration.
std::vector<Figure>& all() {
    static std::vector<Figure> list;
    return list;
}

// The returned size is at least 1 and carries no other meaning: returning a value lets a static
// variable's initialiser do the registering, and several calls be joined with +.
int add(Figure figure) {
    all().push_back(std::move(figure));
    return int(all().size());
}

// A paired figure names no baseline, because its one benchmark times both sides and reports their
// quotient as the counter "ratio". printFigures therefore takes that counter as the ratio itself.
// A target of 0 means that the figure is only reported.
int addPaired(const std::string& name, const std::string& benchmark, double target) {
    Figure figure{name, benchmark, "", target};
    figure.counter = "ratio";
    figure.paired = true;
    return add(figure);
}

namespace {

// Unset, empty and exactly "0" count as off. Every other text counts as on, "false" included.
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

// Results add up over the calls, one entry per repetition in run order, which printFigures relies
// on to match repetitions by index. Aggregate rows such as the library's own mean are left out, or
// they would enter the median as if they were runs.
void Collector::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        failed += run.error_occurred ? 1 : 0;
        if (run.run_type != Run::RT_Iteration || run.error_occurred)
            continue;
        // Named without the iteration and repetition settings, which the figures leave open.
        benchmark::BenchmarkName key = run.run_name;
        // A run named "BM_GlobeCompile/iterations:1/repeats:1" is stored as "BM_GlobeCompile", the
        // name its figures look up. Arguments and the time type stay, so a figure still has to
        // spell out "BM_DemLoad/0/manual_time".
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
        // Every repetition counts: the figure is their median, not the fastest.
        times[name].push_back(run.GetAdjustedRealTime() * unit);
        for (const auto& counter : run.counters)
            extra[name][counter.first].push_back(counter.second.value);
    }
}

// Takes a copy, since sorting in place would lose the run order that the caller's values must
// keep. An even count averages the middle two: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5. An empty list
// gives 0.
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::map<std::string, double> Collector::seconds() const {
    std::map<std::string, double> medians;
    for (const auto& entry : times)
        medians[entry.first] = median(entry.second);
    return medians;
}

std::map<std::string, std::map<std::string, double>> Collector::counters() const {
    std::map<std::string, std::map<std::string, double>> medians;
    for (const auto& entry : extra)
        for (const auto& counter : entry.second)
            medians[entry.first][counter.first] = median(counter.second);
    return medians;
}

namespace {

// Every repetition's value of a counter of a finished benchmark, or false when it has none.
bool countersOf(const Collector& collector, const std::string& run, const std::string& counter,
                std::vector<double>* values) {
    // The lookup is by exact name, and *values is left untouched when it fails.
    const auto found = collector.allCounters().find(run);
    if (found == collector.allCounters().end())
        return false;
    const auto entry = found->second.find(counter);
    if (entry == found->second.end() || entry->second.empty())
        return false;
    *values = entry->second;
    return true;
}

// The median over the repetitions of a counter of a finished benchmark.
bool counterOf(const Collector& collector, const std::string& run, const std::string& counter,
               double* value) {
    std::vector<double> values;
    if (!countersOf(collector, run, counter, &values))
        return false;
    *value = median(values);
    return true;
}

// The lowest and highest of a figure's ratio over the repetitions, as "low-high".
std::string spreadOf(std::vector<double> ratios) {
    if (ratios.empty())
        return "-";
    // The iterators point into this function's own copy, so they stay valid until the text is
    // made. Ratios 1.10, 0.95 and 1.02 give "0.95-1.10".
    const auto range = std::minmax_element(ratios.begin(), ratios.end());
    char text[48];
    std::snprintf(text, sizeof text, "%.2f-%.2f", *range.first, *range.second);
    return text;
}

} // namespace

// Returns how many figures missed their target. A figure shown as "not run" is not counted, so
// running only some of the benchmarks adds no misses.
int printFigures(const Collector& collector) {
    int over = 0;
    // Tiny inputs say nothing about the targets: the short mode shows no target and no miss.
    const bool checked = !shortMode();
    if (!checked)
        std::printf("\nshort mode: tiny inputs, run only to see that every benchmark works; "
                    "no figure is held to its target");
    std::printf("\n%-58s %12s %12s %8s %11s %8s\n", "figure", "measured", "baseline", "ratio",
                "spread", "target");
    const std::map<std::string, double> medians = collector.seconds();
    for (const Figure& figure : all()) {
        auto measured = medians.find(figure.measured);
        auto baseline = medians.find(figure.baseline);
        const bool hasBaseline = !figure.baseline.empty();
        // Without a baseline name the second lookup finds nothing, and that must not count as "not
        // run". The baseline iterator may then not be dereferenced further down.
        if (measured == medians.end() || (hasBaseline && baseline == medians.end())) {
            std::printf("%-58s %12s\n", figure.name.c_str(), "not run");
            continue;
        }
        char shown[2][32];
        double ratio = 0;
        // The ratio of each repetition, taken in run order on both sides.
        std::vector<double> ratios;
        if (!figure.counter.empty()) {
            double value = 0, base = 0;
            if (!counterOf(collector, figure.measured, figure.counter, &value) ||
                (hasBaseline &&
                 !counterOf(collector, figure.baseline, figure.baselineCounter, &base))) {
                std::printf("%-58s %12s\n", figure.name.c_str(), "not run");
                continue;
            }
            // Without a baseline the counter is itself the figure, be it a paired ratio or a plain
            // amount such as bytes per vertex, and is held to the target directly.
            ratio = hasBaseline ? value / base : value;
            std::vector<double> values, bases;
            countersOf(collector, figure.measured, figure.counter, &values);
            if (hasBaseline)
                countersOf(collector, figure.baseline, figure.baselineCounter, &bases);
            // Repetition i is divided by repetition i of the baseline, and repetitions beyond the
            // shorter side are dropped.
            for (std::size_t i = 0; i < values.size(); ++i)
                if (!hasBaseline || i < bases.size())
                    ratios.push_back(hasBaseline ? values[i] / bases[i] : values[i]);
            // A single run of a paired figure shows the spread of its pairs instead.
            double q1 = 0, q3 = 0;
            // One repetition would give a spread of the same number twice. The quartiles replace
            // it only if the benchmark reported both.
            if (figure.paired && ratios.size() <= 1 &&
                counterOf(collector, figure.measured, "ratio_q1", &q1) &&
                counterOf(collector, figure.measured, "ratio_q3", &q3))
                ratios = {q1, q3};
            double measuredMs = 0, baselineMs = 0;
            // The measured column would otherwise just repeat the ratio, so a paired figure shows
            // the times of its two sides when it has them.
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
            // Both medians are in seconds, whatever unit each benchmark prints in, so they divide
            // directly: 0.030 over 0.010 gives 3.00. This is the ratio of the medians, which can
            // differ from the median of the ratios collected below for the spread.
            ratio = figure.threads > 0 ? figure.threads * baseline->second / measured->second
                                       : measured->second / baseline->second;
            const std::vector<double>& m = collector.allSeconds().at(figure.measured);
            const std::vector<double>& b = collector.allSeconds().at(figure.baseline);
            for (std::size_t i = 0; i < m.size() && i < b.size(); ++i)
                ratios.push_back(figure.threads > 0 ? figure.threads * b[i] / m[i] : m[i] / b[i]);
            std::snprintf(shown[0], sizeof shown[0], "%9.3f ms", measured->second * 1e3);
            std::snprintf(shown[1], sizeof shown[1], "%9.3f ms", baseline->second * 1e3);
        }
        // A ratio equal to the target passes. The unrounded value is compared, so against a target
        // of 2.10 a ratio of 2.104 prints as 2.10 and is still marked as missed.
        const bool miss = checked && figure.target > 0 && ratio > figure.target;
        over += miss ? 1 : 0;
        char target[32] = "report";
        if (!checked)
            std::snprintf(target, sizeof target, "-");
        else if (figure.target > 0)
            std::snprintf(target, sizeof target, "<= %.2f", figure.target);
        std::printf("%-58s %12s %12s %8.2f %11s %8s%s\n", figure.name.c_str(), shown[0], shown[1],
                    ratio, spreadOf(ratios).c_str(), target, miss ? "  MISSED" : "");
    }
    return over;
}

} // namespace figures
