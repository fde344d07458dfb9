#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (Release) and runs them, printing one line
# per figure: time, baseline, ratio (the median over the runs), its spread (the lowest and
# highest run; for a single run of a paired figure the quartiles of its pairs) and target. STAGEVIEW_BENCH_SHORT=1 runs tiny inputs only;
# STAGEVIEW_QT_MAJOR=6 (with its own BENCH_BUILD_DIR) builds them with Qt 6.
# With --charts DIR it runs the series of sizes instead and writes PNG charts of them into DIR
# (chart-frame.png, chart-reading.png, chart-threads.png, chart-dem.png, and chart-osg.png when
# the OpenSceneGraph peer is built).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
charts=""
if [ "${1:-}" = "--charts" ]; then
  if [ -z "${2:-}" ]; then
    echo "usage: $0 --charts DIR" >&2
    exit 2
  fi
  mkdir -p "$2"
  charts=$(cd "$2" && pwd)
  shift 2
fi
"$root/tools/install-deps.sh"
build=${BENCH_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSTAGEVIEW_BUILD_BENCHMARKS=ON \
  -DBUILD_TESTING=OFF -DSTAGEVIEW_QT_MAJOR="${STAGEVIEW_QT_MAJOR:-5}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target stageview_bench
args=()
if [ -n "$charts" ]; then
  # The charted series only, the median of three repetitions of each.
  results=$(mktemp -t stageview-charts.XXXXXX.json)
  trap 'rm -f "$results"' EXIT
  STAGEVIEW_BENCH_CHARTS=1 "$root/tools/with-display.sh" "$build/bench/stageview_bench" \
    --benchmark_color=false --benchmark_repetitions=3 \
    --benchmark_filter='^BM_(PickPass|ScenarioSize|RenderThreads|DemSize|FrameAgainstOsg)/' \
    --benchmark_out="$results" --benchmark_out_format=json "$@" >/dev/null
  /usr/bin/python3 "$root/tools/bench-charts.py" "$results" "$charts"
  echo "charts written to $charts"
  exit 0
fi
if [ "${STAGEVIEW_BENCH_SHORT:-0}" != 0 ]; then
  args+=(--benchmark_min_time=0.01)
else
  # Three repetitions, interleaved with the other benchmarks: each figure is their median,
  # shown with its spread.
  args+=(--benchmark_repetitions=3 --benchmark_enable_random_interleaving=true)
fi
"$root/tools/with-display.sh" "$build/bench/stageview_bench" --benchmark_color=false "${args[@]}" "$@"
