#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test the project (as root or via sudo).
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  qtbase5-dev libqt5opengl5-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-qpa-plugins
  libgl1-mesa-dri libglu1-mesa-dev freeglut3-dev lib3ds-dev
  libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool
  gdal-bin python3-gdal libgdal-dev
  clang-14 libclang-rt-14-dev
  python3 python3-matplotlib
  openmpi-bin libopenmpi-dev
  zlib1g-dev libavcodec-dev libavformat-dev libswscale-dev libavutil-dev ffmpeg
  libopenscenegraph-dev
  libgeographiclib-dev
  nodejs
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Debian's npm, unless a Node.js that brings its own npm is installed.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The DIS example's sender and the DIS tests encode their PDUs with the npm package open-dis,
# at the version that examples/dis/package-lock.json names.
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -d "$root/examples/dis/node_modules/open-dis" ]; then
  npm ci --no-audit --no-fund --prefix "$root/examples/dis" >/dev/null
fi
