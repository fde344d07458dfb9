#!/usr/bin/env bash
# Writes the 3DS fixtures of the model tests: shape.3ds, converted by assimp (assimp-utils)
# from shape.obj, and shape-meshonly.3ds, the same file without its keyframer chunk.
set -euo pipefail
cd "$(dirname "$0")"
assimp export shape.obj shape.3ds >/dev/null
python3 strip-keyframer.py shape.3ds shape-meshonly.3ds
