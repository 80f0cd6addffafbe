#!/usr/bin/env bash
# What a screen reader meets: the real program receiving from the simulator at line rate on a
# virtual desktop with an accessibility bus of its own, its tree read through AT-SPI by
# accessible_tree.py (Debian's python3 with pyatspi).
#   tst_accessibility.sh KORVANE SIMULATOR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
program="$1"
sim_program="$2"
com=200

# shellcheck source=tools/xsession.sh
source "$root/tools/xsession.sh"
xsession_begin
xsession_screen 1280x800
xsession_wm
xsession_a11y true
xsession_sim --quiet --fast
xsession_program --com "$com"
wait_window "Korvane 联机应用程序 - COM$com" >/dev/null
/usr/bin/python3 "$root/tests/desktop/accessible_tree.py" "$korvane"
