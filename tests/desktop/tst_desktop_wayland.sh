#!/usr/bin/env bash
# The real program as a Wayland client of weston (desktop shell with its panel) with the
# simulated charger, driven through weston's keyboard as a person would: the port given with
# --com opens and receives (the stored frames grow), a picture saved through the file dialog
# reads back as an image, and the quit question answered OK ends the process. Where the frame
# lies is tst_desktop_wayland_window's.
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
WAYLAND_DEBUG=client xsession_program --com "$com"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The recording commits once a second.
frames() {
  sqlite3 -readonly "$XDG_DATA_HOME/Korvane/recordings.sqlite" 'SELECT count(*) FROM frame' 2>/dev/null || echo 0
}
first=0
for _ in $(seq 150); do
  first="$(frames)"
  [ "$first" -gt 0 ] || ! kill -0 "$korvane" 2>/dev/null && break
  sleep 0.1
done
[ "$first" -gt 0 ] || fail "COM$com stored no frame"
sleep 3
[ "$(frames)" -gt "$first" ] || fail "the frames stored did not grow past $first"

# Ctrl+S, the name typed into the name box, which has the focus, and Enter.
mark="$(log_lines)"
weston_keys ctrl+s
if wayland_focused "$mark" '另存为'; then
  xdotool type --delay 30 "$work/chart"
  mark="$(log_lines)"
  weston_keys Return
fi
size=""
for _ in $(seq 50); do
  size="$(anytopnm "$work"/chart.* 2>/dev/null | pamfile | sed -n 's/.* \([0-9]*\) by \([0-9]*\) .*/\1 \2/p' || true)"
  [ -n "$size" ] && break
  sleep 0.1
done
read -r width height <<<"${size:-0 0}"
[ "$width" -ge 600 ] && [ "$height" -ge 200 ] || fail "no picture of the chart reads back: '$size'"

# Once the dialog is gone the window has the keys again; the menu is a popup that the
# compositor places first; the question's default button is Cancel: back one button first.
logged "$(logged "$mark" 'xdg_toplevel@[0-9]+\.destroy\(')" 'wl_keyboard@[0-9]+\.enter\(' >/dev/null || true
mark="$(log_lines)"
weston_keys alt+f
logged "$mark" 'xdg_popup@[0-9]+\.configure\(' >/dev/null || true
mark="$(log_lines)"
weston_keys x
wayland_focused "$mark" 'Korvane 联机应用程序' && weston_keys shift+Tab space
for _ in $(seq 100); do
  kill -0 "$korvane" 2>/dev/null || break
  sleep 0.1
done
! kill -0 "$korvane" 2>/dev/null || fail "the program still runs after the quit question"

if [ "$failures" -gt 0 ]; then
  grep -v '^\[' "$work/korvane.log" >&2 || true
  echo "$failures failed" >&2
  exit 1
fi
echo "all Wayland program checks passed"
