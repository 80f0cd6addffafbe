#!/usr/bin/env bash
# The README's first command on a virtual desktop: tools/run.sh starts the simulated charger
# and the program, which opens the simulator's port at once and receives.
#   tst_readme_run.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"

# shellcheck source=tools/xsession.sh
source "$root/tools/xsession.sh"
xsession_begin
xsession_screen 1280x800
xsession_wm

bash "$root/tools/run.sh" >"$work/run.log" 2>&1 &
run=$!
pids+=("$run")
window=""
for _ in $(seq 600); do
  window="$(xdotool search --onlyvisible --name '^Korvane 联机应用程序 - COM200$' 2>/dev/null | tail -n1 || true)"
  [ -n "$window" ] && break
  kill -0 "$run" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  cat "$work/run.log" >&2
  echo "FAIL: tools/run.sh did not show the program receiving from COM200" >&2
  exit 1
fi
program="$(xdotool getwindowpid "$window")"
kill "$program"
wait "$run" 2>/dev/null || true
echo "tools/run.sh opened COM200 at start"
