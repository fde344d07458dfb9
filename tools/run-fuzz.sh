#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan, UBSan) and runs them side by side for a while; fails
# on any crash, leak, timeout or sanitizer report. The DEM and globe targets draw in an
# OpenGL context, so the runs go under tools/with-display.sh.
# STAGEVIEW_QT_MAJOR=6 (with its own FUZZ_BUILD_DIR) builds them with Qt 6.
# Usage: run-fuzz.sh [seconds per target] [targets...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-240}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(definition scenario dem globe command model live layout tracker dis
  recording)
if [ -z "${DISPLAY:-}" ]; then
  exec "$root/tools/with-display.sh" "$0" "$seconds" "${targets[@]}"
fi
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
  -DSTAGEVIEW_BUILD_FUZZERS=ON -DSTAGEVIEW_SANITIZE=address,undefined -DBUILD_TESTING=OFF \
  -DSTAGEVIEW_QT_MAJOR="${STAGEVIEW_QT_MAJOR:-5}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

sup=$root/tools/sanitizers
# Dynamic TLS tracking misreads this glibc's thread vectors (see run-sanitizers.sh).
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$sup/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One rasteriser thread fewer per core and target: six targets run at once.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
# The longest input each target tries: a DEM needs several 1024-character records to reach
# a mesh, a globe tile four rows of 10 800 samples.
max_len() {
  case $1 in
    dem) echo 24576 ;;
    live) echo 16384 ;;
    globe) echo 90000 ;;
    *) echo 8192 ;;
  esac
}

run_one() {
  local t=$1 corpus="$build/corpus/$1"
  mkdir -p "$corpus" "$build/artifacts/$t"
  cp -n "$root/fuzz/seeds/$t/"* "$corpus/" 2>/dev/null || true
  case $t in
    definition) find "$root/examples" -name '*.scn' -exec cp -n {} "$corpus/" \; ;;
    scenario) find "$root/examples" -name 'scenario*.xml' -exec cp -n {} "$corpus/" \; ;;
    live | layout | tracker) python3 "$root/fuzz/example-seeds.py" "$t" "$corpus" ;;
  esac
  # Regression inputs of found crashes keep being tried.
  find "$root/tests/data/fuzz" -path "*/$t/*" -type f -exec cp -n {} "$corpus/" \; 2>/dev/null || true
  # Qt's leak in its JSON parser is suppressed by a frame that only a full unwinding finds
  # (see tools/sanitizers/lsan.supp).
  local options=$ASAN_OPTIONS
  [ "$t" = layout ] && options=$options:fast_unwind_on_malloc=0:malloc_context_size=64
  # Run from the build folder with relative paths, as a fuzzer run by hand is.
  (cd "$build" && ASAN_OPTIONS=$options "fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -max_len="$(max_len "$t")" -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="artifacts/$t/" "corpus/$t" </dev/null >"fuzz_$t.log" 2>&1)
}

# The targets' stage folders, in a temporary folder of this run's own; none may be left.
export TMPDIR=$build/tmp
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
left_behind() {
  local waited=0
  # A crashed target's folder is removed by a helper process just after it ends.
  while [ -n "$(find "$TMPDIR" -maxdepth 1 -name 'fuzz-*' -print -quit)" ] && [ $waited -lt 10 ]; do
    sleep 0.5
    waited=$((waited + 1))
  done
  find "$TMPDIR" -maxdepth 1 -name 'fuzz-*'
}

pids=()
for t in "${targets[@]}"; do
  echo "== fuzz_$t for ${seconds}s"
  run_one "$t" &
  pids+=($!)
done
status=0
for k in "${!targets[@]}"; do
  t=${targets[$k]}
  if ! wait "${pids[$k]}"; then
    echo "fuzz_$t FAILED; see $build/fuzz_$t.log and $build/artifacts/$t/"
    tail -40 "$build/fuzz_$t.log"
    status=1
  else
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$build/fuzz_$t.log" | sed "s/^/fuzz_$t /"
  fi
done
left=$(left_behind)
if [ -n "$left" ]; then
  echo "fuzz targets left folders behind:"
  echo "$left"
  status=1
fi
exit $status
