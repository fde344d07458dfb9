// The benchmark figures: each compares one measurement with a baseline from the same run.
#ifndef FIGURES_H
#define FIGURES_H

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace figures {

struct Figure {
    std::string name;     // what the line reports
    std::string measured; // benchmark name of the figure
    std::string baseline; // benchmark name of its baseline
    double target;        // highest acceptable ratio; 0 when the figure is only reported
    // For throughput figures: ratio = threads x baseline time / measured time, that is the
    // frames per second of all threads together against one thread.
    int threads = 0;
    // For figures of a counter in place of the time: the measured benchmark's counter, divided
    // by the baseline's baselineCounter when a baseline is named, else taken as it is.
    std::string counter = {};
    std::string baselineCounter = {};
    // For paired figures (paired.h): the ratio of the pairs, shown with both medians.
    bool paired = false;
};

// Figures are registered by the benchmark files next to their benchmarks.
std::vector<Figure>& all();
int add(Figure figure);
// A paired figure: benchmark runs the measurement and its baseline in turns.
int addPaired(const std::string& name, const std::string& benchmark, double target);

// True when the suite runs in its short mode (CI): small inputs, few iterations.
bool shortMode();
// True when the suite runs for the charts of how cost grows (STAGEVIEW_BENCH_CHARTS=1): the
// series of sizes that the charts plot are registered besides the figures' own.
bool chartMode();

// Keeps the real time per iteration (in seconds) and the counters of every repetition of every
// finished benchmark, and prints the usual console table as well. A figure is the median of
// its repetitions, its spread their lowest and highest.
class Collector : public benchmark::ConsoleReporter {
  public:
    Collector();
    void ReportRuns(const std::vector<Run>& runs) override;
    // The medians over the repetitions.
    std::map<std::string, double> seconds() const;
    std::map<std::string, std::map<std::string, double>> counters() const;
    // Every repetition's time, and every repetition's value of each counter, in run order.
    const std::map<std::string, std::vector<double>>& allSeconds() const { return times; }
    const std::map<std::string, std::map<std::string, std::vector<double>>>& allCounters() const {
        return extra;
    }
    // Runs that ended with an error (a benchmark that could not do its work).
    int errors() const { return failed; }

  private:
    int failed = 0;
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, std::map<std::string, std::vector<double>>> extra;
};

// The median of values (0 for none).
double median(std::vector<double> values);

// Prints one line per figure: figure, baseline, ratio, target; returns the number of
// figures over target.
int printFigures(const Collector& collector);

} // namespace figures

#endif
