# Sourced by the example scripts that run the host beside a program feeding it: installing and
# building what is missing, starting the host in the background, reading the port it took, and
# ending both programs with the script. Set root and headless before sourcing it.

# The installed host (out/prefix, or $PREFIX), built when missing; the harbour's data; a work
# directory, and the traps that end both programs and remove it.
prefix="${PREFIX:-$root/out/prefix}"
host="$prefix/bin/stagehost"
if [ ! -x "$host" ]; then
  "$root/tools/install-deps.sh"
  "$root/tools/build.sh"
  cmake --install "${BUILD_DIR:-$root/build}" --prefix "$prefix" >/dev/null
fi
example="$root/examples/basicstage"
[ -f "$example/generated/harbour.dem" ] || "$root/tools/make-example-data.sh"
mkdir -p "$root/out"
work=$(mktemp -d)
host_pid=
sim_pid=
example_finish() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap example_finish EXIT
trap 'exit 130' INT TERM

# example_start_host ARGUMENTS...: the host in the background, its output kept in the work
# directory.
example_start_host() {
  "$host" "$@" >"$work/host.out" &
  host_pid=$!
}

# example_wait_port SED_SCRIPT WHAT: waits up to 30 s for the line that the sed script turns
# into the port the host took, and sets port; WHAT says what the host did not start if none.
example_wait_port() {
  port=
  for _ in $(seq 300); do
    port=$(sed -n "$1" "$work/host.out")
    [ -n "$port" ] && return 0
    kill -0 "$host_pid" 2>/dev/null || { cat "$work/host.out"; exit 1; }
    sleep 0.1
  done
  echo "the host did not start $2" >&2
  exit 1
}

# example_end PICTURE: waits for the host, prints what it said, names the picture a headless
# run wrote, and exits with the host's status.
example_end() {
  local status=0
  wait "$host_pid" || status=$?
  host_pid=
  cat "$work/host.out"
  [ "$headless" = 0 ] || echo "wrote $1"
  exit $status
}
