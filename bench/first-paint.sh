#!/usr/bin/env bash
# One start of a program on the X display in DISPLAY, timed from its exec to its first drawing
# on the screen, as the X server tells it (bench/firstdraw: the DAMAGE extension, at the first
# drawing after a window is mapped). Prints the milliseconds and, second, the CPU milliseconds
# of all its threads at that moment; then ends the program (SIGKILL) and waits for it.
#
#   bash bench/first-paint.sh PROGRAM [ARG ...]
#
# The program logs nothing for this. Environment: FIRST_PAINT_TIMEOUT, seconds to wait for the
# drawing (default 20); FIRST_DRAWING, the watcher (default build/bench/firstdraw/first_drawing).
# Nothing else may draw on that screen meanwhile (no window manager, no other program).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
timeout="${FIRST_PAINT_TIMEOUT:-20}"
watcher="${FIRST_DRAWING:-$root/build/bench/firstdraw/first_drawing}"
out="$(mktemp -d)"
watcher_pid=""
# The watcher goes with the script, however it ends.
trap '[ -z "$watcher_pid" ] || kill "$watcher_pid" 2>/dev/null || true; rm -rf "$out"' EXIT
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY" >&2; exit 2; }
[ -x "$watcher" ] || { echo "not built: $watcher (tools/setup.sh, then the build)" >&2; exit 2; }

# The watcher first, so that it sees the window come.
exec {drawn}< <(exec "$watcher")
watcher_pid=$!
IFS= read -r -t 10 -u "$drawn" ready || true
[ "$ready" = ready ] || { echo "the watcher did not start" >&2; exit 1; }

# The first line is the time of the exec.
exec {started}< <(
  echo "$EPOCHREALTIME"
  exec "$@" >/dev/null 2>&1
)
pid=$!
IFS= read -r -u "$started" t0
t1=""
IFS= read -r -t "$timeout" -u "$drawn" t1 || true
# Held where it is, then ended: how a program shuts down is no part of its start-up. Its CPU
# time is that of all its threads, those that have ended among them, as the kernel gives it to
# this shell once the program is gone: the times builtin before and after, with nothing else
# ended in between.
kill -STOP "$pid" 2>/dev/null || true
times >"$out/before"
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
times >"$out/after"
kill "$watcher_pid" 2>/dev/null || true
wait "$watcher_pid" 2>/dev/null || true
[ -n "$t1" ] || { echo "no drawing from $1" >&2; exit 1; }
# The second line of times: the children's user and system time, as 0m0.012s.
children_ms() { awk 'function ms(t,  m) { m = t; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", t); sub(/s$/, "", t); return (m * 60 + t) * 1000 }
  NR == 2 { print ms($1) + ms($2) }' "$1"; }
cpu="$(awk -v a="$(children_ms "$out/before")" -v b="$(children_ms "$out/after")" 'BEGIN { print b - a }')"
awk -v a="$t0" -v b="$t1" -v c="$cpu" 'BEGIN { printf "%.0f %.0f\n", (b - a) * 1000, c }'
