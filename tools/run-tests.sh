#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (under Xvfb when no display is there):
# the plain suite with Qt 5 (build/, or $BUILD_DIR) and with Qt 6 (build-qt6/, or
# $QT6_BUILD_DIR), then on the Qt 5 build the suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the concurrency tests under ThreadSanitizer, a short run of
# every fuzz target; the benchmarks' short mode runs as a test of the Qt 5 suite. --quick runs
# the plain suite only, under both versions. Each stage's time goes to standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
  esac
done
# stage <name> <command...>: runs the command and says how long it took.
stage() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "stage $name: $((SECONDS - start)) s" >&2
}
plain_suite() {
  (cd "$1" && "$root/tools/with-display.sh" ctest --output-on-failure -j"$(nproc)")
}
build5=${BUILD_DIR:-$root/build}
build6=${QT6_BUILD_DIR:-$root/build-qt6}
# The suites' builds keep line tables only, which is enough for backtraces and saves about a
# quarter of the build; the Qt 5 build also has the benchmarks, whose short mode is a test.
lines=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
stage install-deps "$root/tools/install-deps.sh"
stage build-qt5 env BUILD_DIR="$build5" "$root/tools/build.sh" "${lines[@]}" \
  -DSTAGEVIEW_BUILD_BENCHMARKS=ON
stage example-data env BUILD_DIR="$build5" "$root/tools/make-example-data.sh"
stage tests-qt5 plain_suite "$build5"
stage build-qt6 env BUILD_DIR="$build6" "$root/tools/build.sh" "${lines[@]}" -DSTAGEVIEW_QT_MAJOR=6
stage tests-qt6 plain_suite "$build6"
[ $quick -eq 1 ] && exit 0

stage sanitizers "$root/tools/run-sanitizers.sh"
stage fuzz "$root/tools/run-fuzz.sh" 20
echo "all test stages passed"
