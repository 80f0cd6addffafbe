#!/usr/bin/env bash
# What a screen reader's presence costs: CPU time of the program over LINE_SECONDS with the
# simulated charger at line rate (60 frames/s) into COM200 and the window shown on a virtual X
# server, with no accessibility bus, with one that says no screen reader listens, and with one
# that says one does and a listener for the changes told (as a screen reader registers).
#
#   bash bench/accessibility.sh [BUILD_DIR]      (default: build)
#
# Environment: LINE_SECONDS (default 60), ROUNDS (default 1) of the three runs in turn, so all
# meet the same machine load. Needs the packages of tools/setup.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
line_seconds="${LINE_SECONDS:-60}"
rounds="${ROUNDS:-1}"
com=200
program="$build/shell/korvane"
sim_program="$build/tools/sim/korvane-charger-sim"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

run() (
  local what="$1" bus="$2" before after
  # shellcheck source=tools/xsession.sh
  source "$root/tools/xsession.sh"
  xsession_begin
  xsession_screen 1280x800
  [ "$bus" = none ] || xsession_a11y "$bus"
  if [ "$bus" = true ]; then
    /usr/bin/python3 -c 'import pyatspi
pyatspi.Registry.registerEventListener(lambda e: None, "object:property-change", "object:children-changed")
pyatspi.Registry.start()' >/dev/null 2>&1 &
    pids+=($!)
  fi
  xsession_sim --fast --seed 11 --quiet
  xsession_program --com "$com"
  wait_window "Korvane 联机应用程序 - COM$com" >/dev/null
  sleep 15
  before="$(ticks "$korvane")"
  sleep "$line_seconds"
  after="$(ticks "$korvane")"
  awk -v a="$before" -v b="$after" -v hz="$(getconf CLK_TCK)" -v s="$line_seconds" -v what="$what" \
    'BEGIN { printf "%s: %.0f ms CPU in %d s (%.3f %% of a core)\n", what, (b - a) * 1000 / hz, s, (b - a) * 100 / hz / s }'
  echo "  load average $(cut -d' ' -f1-3 /proc/loadavg)"
)

for round in $(seq "$rounds"); do
  run "round $round: no accessibility bus" none
  run "round $round: accessibility bus, no screen reader" false
  run "round $round: a screen reader listening" true
done
