#!/usr/bin/env bash
# One start of a Qt program on the X display in DISPLAY, timed from its exec to the first flush
# of its painted main window to the screen, as Qt's own painting log tells it (qt.widgets.painting,
# "Flushing ... of QMainWindow"). Prints the milliseconds and, second, the CPU milliseconds of all
# its threads when the line was read; then ends the program (SIGKILL) and waits for it.
#
#   bash bench/first-paint.sh PROGRAM [ARG ...]
#
# Environment: FIRST_PAINT_TIMEOUT, seconds to wait for the paint (default 20).
set -euo pipefail
timeout="${FIRST_PAINT_TIMEOUT:-20}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY" >&2; exit 2; }

# The program's log comes through a pipe, read as it is written; the first line is the time
# of the exec.
exec {log}< <(
  export QT_LOGGING_RULES="qt.widgets.painting=true"
  export QT_MESSAGE_PATTERN="%{time yyyy-MM-dd HH:mm:ss.zzz} %{message}"
  echo "$EPOCHREALTIME"
  exec "$@" 2>&1 >/dev/null
)
pid=$!
IFS= read -r -u "$log" t0
# grep reads the log in blocks, so that the reading takes no time from the program.
painted="$(timeout "$timeout" grep -m1 -E '^[0-9-]+ [0-9:.]+ Flushing .* of QMainWindow' <&"$log" || true)"
# Held where it is, then ended: how a program shuts down is no part of its start-up. Its CPU
# time is that of all its threads, those that have ended among them, as the kernel gives it to
# this shell once the program is gone: the times builtin before and after, with nothing else
# ended in between (the log is drained by the shell itself).
kill -STOP "$pid" 2>/dev/null || true
times >"$out/before"
kill -KILL "$pid" 2>/dev/null || true
while IFS= read -r -u "$log" _; do :; done
wait "$pid" 2>/dev/null || true
times >"$out/after"
[ -n "$painted" ] || { echo "no painted main window from $1" >&2; exit 1; }
t1="$(date -d "$(cut -d' ' -f1-2 <<<"$painted")" +%s.%N)"
# The second line of times: the children's user and system time, as 0m0.012s.
children_ms() { awk 'function ms(t,  m) { m = t; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", t); sub(/s$/, "", t); return (m * 60 + t) * 1000 }
  NR == 2 { print ms($1) + ms($2) }' "$1"; }
cpu="$(awk -v a="$(children_ms "$out/before")" -v b="$(children_ms "$out/after")" 'BEGIN { print b - a }')"
awk -v a="$t0" -v b="$t1" -v c="$cpu" 'BEGIN { printf "%.0f %.0f\n", (b - a) * 1000, c }'
