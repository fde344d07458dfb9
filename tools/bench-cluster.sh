#!/usr/bin/env bash
# Cluster figures on this machine, under mpirun: frames per second of 1, 2 and 4 processes
# drawing one screen each against one process drawing the same screens; the bytes and time of
# the per-frame broadcast with 1,000 and 100,000 objects; the time to broadcast 20 MB.
# BUILD_DIR is the build to use (default build/); FRAMES the frames of each run (default 300).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
frames=${FRAMES:-300}
host=$build/host/stagehost
probe=$build/tests/clusterprobe
[ -x "$host" ] && [ -x "$probe" ] || { echo "build $build first (with MPI and tests)" >&2; exit 1; }
if [ "$(id -u)" -eq 0 ]; then
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
mpi=(mpirun --oversubscribe --host localhost:8 --mca btl_tcp_if_include lo)
work=$(mktemp -d -t stageview-cluster.XXXXXX)
trap 'rm -rf "$work"' EXIT
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}

# A scenario of n cubes in a grid in front of the viewer.
scenario() {
  python3 - "$1" <<'PY'
import sys
n = int(sys.argv[1]); side = int(n ** 0.5) + 1
print('<scenario><terrain></terrain>')
for i in range(n):
    x, y = i % side, i // side
    print(f'<object object_id="o{i}" object_type="t"><translation>{x - side / 2}:{y - side / 2}:-{side}</translation></object>')
print('</scenario>')
PY
}
mkdir -p "$work/stage/scene"
printf '<scene><scenario_object_type><name>t</name></scenario_object_type></scene>\n' \
  > "$work/stage/scene/basicstage.scn"
scenario 1000 > "$work/s1000.xml"
scenario 100000 > "$work/s100000.xml"

rate() { sed -n 's/.* \([0-9.]*\) frames per second.*/\1/p' | tail -1; }
common=(--stage basicstage --stage-dir "$work/stage" --frames "$frames" --size 400x300)
"$root/tools/with-display.sh" true
echo "frames per second, one screen per process, against one process drawing the same screens"
for n in 1 2 4; do
  one=$("$root/tools/with-display.sh" "$host" "${common[@]}" --scenario "$work/s1000.xml" \
    --contexts "$n" 2>/dev/null | rate)
  if [ "$n" -eq 1 ]; then
    all=$one
  else
    all=$("$root/tools/with-display.sh" "${mpi[@]}" -np "$n" "$host" --cluster "${common[@]}" \
      --scenario "$work/s1000.xml" --contexts "$n" 2>/dev/null | rate)
  fi
  echo "  $n screens: $all frames/s on $n processes, $one frames/s in one process"
done
echo "per-frame broadcast, 2 processes (it should not grow with the objects)"
for n in 1000 100000; do
  line=$("$root/tools/with-display.sh" "${mpi[@]}" -np 2 "$host" --cluster "${common[@]}" \
    --frames 60 --scenario "$work/s$n.xml" --contexts 2 2>/dev/null | grep "frames sent")
  echo "  $n objects: ${line#stagehost: }"
done
echo "broadcast of a 20 MB scenario document"
for n in 2 4; do
  "${mpi[@]}" -np "$n" "$probe" payload 20 | sed 's/^/  /'
done
