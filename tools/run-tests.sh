#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (under Xvfb when no display is there):
# the plain suite, then the suite under AddressSanitizer and UndefinedBehaviorSanitizer, the
# concurrency tests under ThreadSanitizer, a short run of every fuzz target and the
# benchmarks in their short mode. --quick runs the plain suite only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
  esac
done
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
"$root/tools/make-example-data.sh"
(cd "${BUILD_DIR:-$root/build}" && "$root/tools/with-display.sh" ctest --output-on-failure -j"$(nproc)")
[ $quick -eq 1 ] && exit 0

"$root/tools/run-sanitizers.sh"
"$root/tools/run-fuzz.sh" 20
STAGEVIEW_BENCH_SHORT=1 "$root/tools/run-bench.sh"
echo "all test stages passed"
