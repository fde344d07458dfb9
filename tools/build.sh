#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR); arguments go to CMake, e.g.
# -DSTAGEVIEW_QT_MAJOR=6 for a Qt 6 build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
