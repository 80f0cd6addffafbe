#!/usr/bin/env bash
# The real program as a Wayland client of weston (desktop shell with its panel) with the
# simulated charger, driven through weston's keyboard as a person would:
#  - the port given on the command line opens and receives: the stored frames grow;
#  - a picture saved through the file dialog is written and reads back as an image;
#  - the quit question, answered OK, ends the process.
# Where the window's frame lies is tst_desktop_wayland_window's.
#   tst_desktop_wayland.sh KORVANE SIMULATOR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
program="$1"
sim_program="$2"
com=200

# shellcheck source=tools/xsession.sh
source "$root/tools/xsession.sh"
xsession_begin
xsession_screen 1280x800
xsession_weston
xsession_sim --quiet

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

frames() {
  sqlite3 -readonly "$XDG_DATA_HOME/Korvane/recordings.sqlite" 'SELECT count(*) FROM frame' 2>/dev/null || echo 0
}

# Its Wayland protocol log tells when a window of it is up and has the keyboard: weston hands
# the focus back a moment after a dialog goes, and keys sent before are lost.
log="$work/korvane.log"
WAYLAND_DEBUG=client "$program" --com "$com" >"$log" 2>&1 &
pids+=($!)
korvane=$!

# Waits up to 10 s for a line of the log after line FROM that matches PATTERN; prints its number.
logged() {
  local from="$1" pattern="$2" n
  for _ in $(seq 100); do
    n="$(tail -n +"$((from + 1))" "$log" | grep -n -m1 -E "$pattern" | cut -d: -f1 || true)"
    [ -n "$n" ] && echo "$((from + n))" && return 0
    sleep 0.1
  done
  echo "no \"$pattern\" in the program's protocol log" >&2
  return 1
}
lines() { wc -l <"$log"; }
# Waits for the window of that title to be made and then to get the keyboard.
focused() {
  local line
  line="$(logged "$1" "set_title\\(\"$2\"\\)")" && logged "$line" 'wl_keyboard@[0-9]+\.enter\(' >/dev/null
}

# The recording commits once a second: frames stored twice, a few seconds apart.
first=0
for _ in $(seq 150); do
  first="$(frames)"
  [ "$first" -gt 0 ] && break
  kill -0 "$korvane" 2>/dev/null || break
  sleep 0.1
done
[ "$first" -gt 0 ] || fail "COM$com stored no frame"
sleep 3
[ "$(frames)" -gt "$first" ] || fail "the frames stored did not grow past $first"

# Ctrl+S: the name typed into the save dialog's name box, which has the focus.
mark="$(lines)"
weston_keys ctrl+s
if focused "$mark" '另存为'; then
  xdotool type --delay 30 "$work/chart"
  mark="$(lines)"
  weston_keys Return
fi
# The picture as an image reader sees it: its width and height once it is whole.
picture="" size=""
for _ in $(seq 50); do
  picture="$(ls "$work"/chart.* 2>/dev/null | head -n1 || true)"
  [ -n "$picture" ] && size="$(anytopnm "$picture" 2>/dev/null | pamfile | sed -n 's/.* \([0-9]*\) by \([0-9]*\) .*/\1 \2/p')"
  [ -n "$size" ] && break
  sleep 0.1
done
read -r width height <<<"${size:-0 0}"
[ -n "$picture" ] || fail "no picture saved"
[ "$width" -ge 600 ] && [ "$height" -ge 200 ] || fail "${picture:-the picture} does not read back as the chart: '$size'"
# The window takes the keys again once the dialog is gone.
logged "$(logged "$mark" 'xdg_toplevel@[0-9]+\.destroy\(')" 'wl_keyboard@[0-9]+\.enter\(' >/dev/null || true

# The menu is a popup the compositor places first; the quit question's default button is
# Cancel, so the focus goes back one button first.
mark="$(lines)"
weston_keys alt+f
logged "$mark" 'xdg_popup@[0-9]+\.configure\(' >/dev/null || true
mark="$(lines)"
weston_keys x
focused "$mark" 'Korvane 联机应用程序' && weston_keys shift+Tab space
for _ in $(seq 100); do
  kill -0 "$korvane" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$korvane" 2>/dev/null; then
  fail "the program still runs after the quit question"
fi

if [ "$failures" -gt 0 ]; then
  grep -v '^\[' "$log" >&2 || true
  echo "$failures failed" >&2
  exit 1
fi
echo "all Wayland program checks passed"
