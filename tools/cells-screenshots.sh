#!/usr/bin/env bash
# Screenshots of the cells view and the compare window (docs/cells-view.png and
# docs/compare-charges.png) on a virtual X server with a window manager, over a store of a year
# of charges made for the purpose.
#
#   bash tools/cells-screenshots.sh [BUILD_DIR] [OUT_DIR]   (default: build, docs)
#
# Environment: SCREEN (default 1280x800); QT_SCALE_FACTOR and KORVANE_SHOT_DARK=1 to look at
# large scales and a dark palette.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="$(mkdir -p "${2:-$root/docs}" && cd "${2:-$root/docs}" && pwd)"
screen="${SCREEN:-1280x800}"
shots="$build/bench/shell/cells_shots"
[ -x "$shots" ] || { echo "not built: $shots" >&2; exit 1; }

# shellcheck source=tools/xsession.sh
source "$root/tools/xsession.sh"
xsession_begin
xsession_screen "$screen"
xsession_wm
"$shots" "$out"
echo "wrote $out/cells-view.png and $out/compare-charges.png"
