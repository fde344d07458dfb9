// Entry of the benchmark suite: runs every benchmark, then prints the figure table.
#include <QGuiApplication>
#include <QLoggingCategory>
#include <cstdio>
#include <cstring>

#include "figures.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Debug output is off by default; the benchmarks that measure it switch it on.
    QLoggingCategory::setFilterRules("default.debug=false");
    benchmark::Initialize(&argc, argv);
    figures::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const int missed = figures::printFigures(collector);
    benchmark::Shutdown();
    if (collector.errors() > 0) {
        std::fprintf(stderr, "%d benchmark runs failed\n", collector.errors());
        return 1;
    }
    // In short mode the suite only has to run; timings on tiny inputs mean nothing. A run for
    // the charts measures series, not figures.
    return figures::shortMode() || figures::chartMode() ? 0 : (missed > 0 ? 2 : 0);
}
