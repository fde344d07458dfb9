#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (Release) and runs them, printing one line
# per figure: time, baseline, ratio and target. STAGEVIEW_BENCH_SHORT=1 runs tiny inputs only;
# STAGEVIEW_QT_MAJOR=6 (with its own BENCH_BUILD_DIR) builds them with Qt 6.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
build=${BENCH_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSTAGEVIEW_BUILD_BENCHMARKS=ON \
  -DBUILD_TESTING=OFF -DSTAGEVIEW_QT_MAJOR="${STAGEVIEW_QT_MAJOR:-5}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target stageview_bench
args=()
if [ "${STAGEVIEW_BENCH_SHORT:-0}" != 0 ]; then
  args+=(--benchmark_min_time=0.01)
else
  # Other work on the machine only ever slows a run down: three repetitions, interleaved with
  # the other benchmarks, of which the fastest counts.
  args+=(--benchmark_repetitions=3 --benchmark_enable_random_interleaving=true)
fi
"$root/tools/with-display.sh" "$build/bench/stageview_bench" --benchmark_color=false "${args[@]}" "$@"
