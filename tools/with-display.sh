#!/usr/bin/env bash
# Runs a command with an X display: the current one, or a private Xvfb server for its whole run.
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
# -noreset: by default the server starts over whenever its last client leaves, and a test that
# connects at that moment is refused; between test processes that happens all the time. The
# authority file is ours, so that xvfb-run's own clean-up cannot turn the command's status into
# one of its own.
dir=$(mktemp -d -t stageview-display.XXXXXX)
trap 'rm -rf "$dir"' EXIT
touch "$dir/Xauthority"
status=0
xvfb-run -a -f "$dir/Xauthority" -s "-screen 0 1920x1080x24 -noreset" "$@" || status=$?
exit $status
