#!/usr/bin/env bash
# One start of a Qt program on the X display in DISPLAY, timed from its exec to the first flush
# of its painted main window to the screen, as Qt's own painting log tells it (qt.widgets.painting,
# "Flushing ... of QMainWindow"). Prints the milliseconds and, second, the CPU milliseconds its
# threads had run when the line was read (the scheduler's count, to the nanosecond); then ends the
# program (SIGKILL) and waits for it.
#
#   bash bench/first-paint.sh PROGRAM [ARG ...]
#
# Environment: FIRST_PAINT_TIMEOUT, seconds to wait for the paint (default 20).
set -euo pipefail
timeout="${FIRST_PAINT_TIMEOUT:-20}"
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
cpu_ns="$(cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { print n + 0 }')"
# Ended at once: how a program shuts down is no part of its start-up.
kill -KILL "$pid" 2>/dev/null || true
# Whatever it still writes is read, so that it never blocks on a full pipe while ending.
cat <&"$log" >/dev/null || true
wait "$pid" 2>/dev/null || true
[ -n "$painted" ] || { echo "no painted main window from $1" >&2; exit 1; }
t1="$(date -d "$(cut -d' ' -f1-2 <<<"$painted")" +%s.%N)"
awk -v a="$t0" -v b="$t1" -v c="$cpu_ns" 'BEGIN { printf "%.0f %.0f\n", (b - a) * 1000, c / 1e6 }'
