#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (under Xvfb when no display is there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
"$root/tools/make-example-data.sh"
cd "${BUILD_DIR:-$root/build}"
"$root/tools/with-display.sh" ctest --output-on-failure -j"$(nproc)"
