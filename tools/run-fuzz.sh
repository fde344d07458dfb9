#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan, UBSan) and runs each for a while; fails on any
# crash, leak, timeout or sanitizer report. Usage: run-fuzz.sh [seconds per target] [targets...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-240}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(definition scenario dem globe command)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSTAGEVIEW_BUILD_FUZZERS=ON -DSTAGEVIEW_SANITIZE=address,undefined -DSTAGEVIEW_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
status=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus" "$build/artifacts/$t"
  cp -n "$root/fuzz/seeds/$t/"* "$corpus/" 2>/dev/null || true
  case $t in
    definition) find "$root/examples" -name '*.scn' -exec cp -n {} "$corpus/" \; ;;
    scenario) find "$root/examples" -name '*.xml' -path '*scenario*' -exec cp -n {} "$corpus/" \; ;;
  esac
  echo "== fuzz_$t for ${seconds}s"
  if ! "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" "$corpus" 2>"$build/fuzz_$t.log"; then
    echo "fuzz_$t FAILED; see $build/fuzz_$t.log and $build/artifacts/$t/"
    tail -40 "$build/fuzz_$t.log"
    status=1
  else
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$build/fuzz_$t.log" | sed "s/^/fuzz_$t /"
  fi
done
exit $status
