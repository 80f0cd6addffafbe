#!/usr/bin/env bash
# Instructions a Qt program runs, all its threads together, from its exec to the first flush of
# its painted main window (as Qt's painting log tells it), counted by callgrind: the
# same on a loaded machine as on a quiet one, so that a change to the start-up can be judged
# without the noise of the wall and CPU times. Prints the count; then ends the program.
#
#   bash bench/first-paint-instructions.sh PROGRAM [ARG ...]
#
# Needs DISPLAY (an X server such as Xvfb, see bench/desktop.sh) and valgrind. Environment:
# FIRST_PAINT_TIMEOUT, seconds to wait for the paint under callgrind (default 120); KEEP_PROFILE,
# a file to keep the profile in for callgrind_annotate.
set -euo pipefail
timeout="${FIRST_PAINT_TIMEOUT:-120}"
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "missing valgrind" >&2; exit 2; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

exec {log}< <(
  export QT_LOGGING_RULES="qt.widgets.painting=true"
  exec valgrind --tool=callgrind --log-file="$out/valgrind.log" --callgrind-out-file="$out/profile" "$@" 2>&1 >/dev/null
)
pid=$!
painted="$(timeout "$timeout" grep -m1 -E 'Flushing .* of QMainWindow' <&"$log" || true)"
# The dump is taken at once, before the program does anything more worth counting.
[ -n "$painted" ] && callgrind_control -d "$pid" >/dev/null 2>&1
kill -KILL "$pid" 2>/dev/null || true
cat <&"$log" >/dev/null || true
wait "$pid" 2>/dev/null || true
[ -n "$painted" ] || { echo "no painted main window from $1" >&2; exit 1; }
profile="$(find "$out" -name 'profile.*' | head -n1)"
[ -z "${KEEP_PROFILE:-}" ] || cp "$profile" "$KEEP_PROFILE"
awk '/^(summary|totals):/ { print $2; exit }' "$profile"
