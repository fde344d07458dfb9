#!/usr/bin/env bash
# Builds and runs the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan) and the tests labelled "concurrency" under ThreadSanitizer (build-tsan), with
# the suppression files of tools/sanitizers, under an X display; fails on any failure.
# Usage: run-sanitizers.sh [asan] [tsan]   (both when none is named)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec "$root/tools/with-display.sh" "$0" "$@"
fi
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(asan tsan)
sup=$root/tools/sanitizers
cores=$(nproc)
status=0
# llvmpipe starts a rasteriser thread per core in every context; with many test processes at
# once that oversubscribes the machine.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}

# Mesa's driver is loaded by the GLX library and unloaded again at exit, before LeakSanitizer
# looks: what it keeps for the life of the process would then show as leaks of an unknown
# module. Loaded up front (after the ASan runtime, which must come first) it stays mapped.
dri_driver() {
  local dir
  for dir in /usr/lib/x86_64-linux-gnu/dri /usr/lib64/dri /usr/lib/dri; do
    [ -f "$dir/swrast_dri.so" ] && { echo "$dir/swrast_dri.so"; return 0; }
  done
  return 0
}

# Sanitizer builds optimise lightly and keep line tables only: reports still name files and
# lines, and the builds take about half as long.
light=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

run_asan() {
  local build=$root/build-asan
  CC=gcc CXX=g++ cmake -S "$root" -B "$build" "${light[@]}" \
    -DSTAGEVIEW_SANITIZE=address,undefined >/dev/null
  cmake --build "$build" -j"$cores"
  local preload
  preload=$(gcc -print-file-name=libasan.so)
  local driver
  driver=$(dri_driver)
  [ -n "$driver" ] && preload="$preload:$driver"
  # The runtime's tracking of dynamic TLS (__tls_get_addr) misreads this glibc's thread
  # vectors: the leak check at exit then scans a bogus range and dies ("Tracer caught signal
  # 11"), most often in a host with several rendering threads; without it nothing is missed
  # here (the whole suite reports no leak either way when it does not crash).
  # The packaging test builds an outside host with the plain compiler, which would run with
  # the ASan runtime preloaded; it is left to the plain suite. So are the runs under mpirun
  # (label "cluster"): Open MPI's launcher and daemons would get the runtime preloaded too,
  # and what the uninstrumented MPI library keeps for the process's life shows as leaks.
  (cd "$build" &&
    LD_PRELOAD="$preload" \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 \
    LSAN_OPTIONS=suppressions=$sup/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j"$cores" --timeout 600 -E '^Packaging\.' -LE cluster)
}

run_tsan() {
  local build=$root/build-tsan
  CC=gcc CXX=g++ cmake -S "$root" -B "$build" "${light[@]}" \
    -DSTAGEVIEW_SANITIZE=thread >/dev/null
  # Only the executables with concurrency tests (and what they run) are built.
  cmake --build "$build" -j"$cores" --target concurrency_tests
  # A report ends the process with status 66, so a racing test fails.
  (cd "$build" &&
    TSAN_OPTIONS=suppressions=$sup/tsan.supp:second_deadlock_stack=1:history_size=4 \
    ctest --output-on-failure -j"$(((cores + 2) / 3))" --timeout 900 -L concurrency)
}

for job in "${jobs[@]}"; do
  case $job in
    asan) echo "== AddressSanitizer and UndefinedBehaviorSanitizer: the whole suite" ;;
    tsan) echo "== ThreadSanitizer: the concurrency tests" ;;
    *) echo "unknown job $job (asan or tsan)"; exit 2 ;;
  esac
  if ! "run_$job"; then
    echo "== $job FAILED"
    status=1
  fi
done
exit $status
