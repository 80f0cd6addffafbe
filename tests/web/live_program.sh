#!/usr/bin/env bash
# Starts the real program offscreen with the simulated charger on a pseudo-terminal (COM200)
# and the live page on a free port, then runs a check against it:
#   live_program.sh KORVANE SIMULATOR on|off COMMAND...
# The command gets LIVE_URL (the page's address), KORVANE_PID, and LIVE_CLOCK: a file holding
# the program's clock offset for libfaketime ("+0"; "+70" moves its clock 70 s on).
# Simulator options come from LIVE_SIM_ARGS (default: --fast --quiet --scale 10).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
program="$1"
sim_program="$2"
page="$3"
shift 3
com=200

# shellcheck source=tools/xsession.sh
source "$root/tools/xsession.sh"
xsession_begin
export QT_QPA_PLATFORM=offscreen

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("", 0)); print(s.getsockname()[1])')"
key="$(python3 -c 'import secrets; print(secrets.token_hex(16))')"
mkdir -p "$XDG_CONFIG_HOME/Korvane"
enabled=0
[ "$page" = on ] && enabled=1
printf '[Software]\nKorvane\\LivePage\\Enabled=%s\nKorvane\\LivePage\\Port=%s\nKorvane\\LivePage\\Key=%s\n' \
  "$enabled" "$port" "$key" >"$XDG_CONFIG_HOME/Korvane/Korvane.ini"

# shellcheck disable=SC2086
xsession_sim ${LIVE_SIM_ARGS:---fast --quiet --scale 10}

faketime_library=""
for f in /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 /usr/lib/*/faketime/libfaketime.so.1; do
  [ -f "$f" ] && { faketime_library="$f"; break; }
done
[ -n "$faketime_library" ] || { echo "libfaketime is needed: tools/setup.sh installs it" >&2; exit 1; }
export LIVE_CLOCK="$work/clock"
echo "+0" >"$LIVE_CLOCK"
# Under AddressSanitizer the preloaded clock comes first, and freed memory is not held back in
# bulk, so that resident memory says what the program keeps.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:quarantine_size_mb=4"
LD_PRELOAD="$faketime_library" FAKETIME_TIMESTAMP_FILE="$LIVE_CLOCK" FAKETIME_CACHE_DURATION=1 \
  "$program" --com "$com" >"$work/korvane.log" 2>&1 &
pids+=($!)
export KORVANE_PID=${pids[-1]}
export LIVE_URL="http://127.0.0.1:$port/$key/"

if [ "$page" = on ]; then
  for _ in $(seq 150); do
    kill -0 "$KORVANE_PID" 2>/dev/null || { cat "$work/korvane.log" >&2; exit 1; }
    curl -sf -o /dev/null "$LIVE_URL" 2>/dev/null && break
    sleep 0.1
  done
else
  # The program holds the simulator's line open before its sockets are looked at.
  device="$(sed -n 's/^device //p' "$work/sim.log")"
  for _ in $(seq 150); do
    kill -0 "$KORVANE_PID" 2>/dev/null || { cat "$work/korvane.log" >&2; exit 1; }
    ls -l "/proc/$KORVANE_PID/fd" 2>/dev/null | grep -q -- "-> $device\$" && break
    sleep 0.1
  done
fi
status=0
"$@" || status=$?
if grep -q "$key" "$work/korvane.log"; then
  echo "FAIL: the key is in the program's log" >&2
  status=1
fi
exit "$status"
