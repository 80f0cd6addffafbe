# Shared by the scripts that run the real program on a virtual X server with the simulated
# charger: sourced, not run. The caller sets root, build, program, sim_program and com first.
#   xsession_begin            temporary folder $work, own settings folder, cleanup on exit
#   xsession_screen SIZE      Xvfb on a free display (no window manager); sets DISPLAY
#   xsession_wm               icewm on that display, with its task bar and notification area
#   xsession_weston           instead of icewm, the weston compositor (desktop shell with its
#                             panel) in a window of that display, for Wayland clients: sets
#                             XDG_RUNTIME_DIR, WAYLAND_DISPLAY and QT_QPA_PLATFORM=wayland
#   weston_keys KEYS...       types the keys into weston, which hands them to its focused window
#   screen_pixel X Y          prints the red, green and blue of the X screen's pixel
#   xsession_sim ARGS...      the simulator entering its line as COM$com; sets sim
#   xsession_program [ARGS...]  korvane in the background with ARGS; sets korvane
#   wait_window TITLE [TRIES] prints the id of the program's visible window with that title
#                             (tries 0.1 s apart, default 150)
#   xsession_a11y ENABLED     a session bus and an accessibility bus of their own; ENABLED
#                             true tells the programs started after it that a screen reader
#                             listens, as one starting does (Qt's bridge then switches on)
#   keys WINDOW KEYS...       focuses the window and types the keys
#   open_sim_port WINDOW [DIALOG_TITLE]
#                             opens COM$com through the port dialog, as a person would
#   Under weston, a program started with WAYLAND_DEBUG=client logs its Wayland messages:
#   log_lines                 the log's length now, for the waits below
#   logged FROM PATTERN       prints the number of the first line after FROM that matches
#                             (waits up to 10 s)
#   wayland_focused FROM TITLE  waits for a window of that title made after line FROM to get
#                             the keyboard: weston hands the focus over a moment after a window
#                             comes or goes, and keys sent before are lost

xsession_begin() {
  work="$(mktemp -d)"
  pids=()
  trap xsession_end EXIT
  # The simulator and the program share a settings folder of their own: the simulator enters
  # its line there in the Ports table, and the user's own settings and recordings stay untouched.
  export XDG_CONFIG_HOME="$work/config"
  export XDG_DATA_HOME="$work/data"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
}

xsession_end() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -CONT "${pids[i]}" 2>/dev/null || true
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}

xsession_screen() {
  exec 3>"$work/display"
  screen_size="$1"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
}

xsession_wm() {
  # A home of its own: icewm's defaults (task bar, notification area) and the fonts below.
  mkdir -p "$work/home/.icewm"
  # Titles and the task bar in a CJK font, so that the window titles read in full.
  local font='WenQuanYi Micro Hei'
  printf '%s\n' "TitleFontNameXft=\"$font:bold:size=11\"" "NormalTaskBarFontNameXft=\"$font:size=10\"" \
    "ActiveTaskBarFontNameXft=\"$font:bold:size=10\"" "MenuFontNameXft=\"$font:size=10\"" \
    "ToolTipFontNameXft=\"$font:size=10\"" >"$work/home/.icewm/preferences"
  HOME="$work/home" icewm >"$work/icewm.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
      xprop -root _NET_WORKAREA 2>/dev/null | grep -q '=' && return 0
    sleep 0.1
  done
  cat "$work/icewm.log" >&2
  echo "icewm did not start" >&2
  exit 1
}

# The shell's colours are its own, so that its background and panel show when it is ready.
weston_background=0xff3c6e8c
weston_panel=0xff202428

xsession_weston() {
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  # Never blanked or locked, no animations to wait for, and no on-screen keyboard over the
  # windows when a text box takes the focus.
  printf '%s\n' '[core]' 'idle-time=0' '[shell]' "background-color=$weston_background" \
    "panel-color=$weston_panel" 'locking=false' 'animation=none' 'close-animation=none' 'startup-animation=none' \
    '[input-method]' 'path=' >"$work/weston.ini"
  # pixman: no GPU here. The output is the X screen's size, at its top left.
  weston --config="$work/weston.ini" --backend=x11-backend.so --use-pixman --socket="korvane-$$" \
    --width="${screen_size%x*}" --height="${screen_size#*x}" >"$work/weston.log" 2>&1 &
  pids+=($!)
  local hex rgb=""
  hex=${weston_panel#0xff}
  local panel="$((16#${hex:0:2})) $((16#${hex:2:2})) $((16#${hex:4:2}))"
  hex=${weston_background#0xff}
  local background="$((16#${hex:0:2})) $((16#${hex:2:2})) $((16#${hex:4:2}))"
  for _ in $(seq 150); do
    if [ -S "$XDG_RUNTIME_DIR/korvane-$$" ]; then
      # The shell draws the background and the panel once it runs: a window shown before
      # would be placed without the panel. Middle of the top and bottom rows: off the pointer.
      rgb="$(screen_pixel "$((${screen_size%x*} / 2))" 1) $(screen_pixel "$((${screen_size%x*} / 2))" "$((${screen_size#*x} - 2))")"
      if [ "$rgb" = "$panel $background" ]; then
        export WAYLAND_DISPLAY="korvane-$$" QT_QPA_PLATFORM=wayland
        return 0
      fi
    fi
    sleep 0.1
  done
  cat "$work/weston.log" >&2
  echo "weston did not start its shell: pixels $rgb" >&2
  exit 1
}

weston_keys() {
  xdotool windowfocus --sync "$(xdotool search --class '^Weston Compositor$' | head -n1)"
  xdotool key --clearmodifiers --delay 100 "$@"
}

log_lines() { wc -l <"$work/korvane.log"; }

logged() {
  local n
  for _ in $(seq 100); do
    n="$(tail -n +"$(($1 + 1))" "$work/korvane.log" | grep -n -m1 -E "$2" | cut -d: -f1 || true)"
    [ -n "$n" ] && echo "$(($1 + n))" && return 0
    sleep 0.1
  done
  echo "no \"$2\" in the program's log" >&2
  return 1
}

wayland_focused() {
  local line
  line="$(logged "$1" "set_title\\(\"$2\"\\)")" && logged "$line" 'wl_keyboard@[0-9]+\.enter\(' >/dev/null
}

screen_pixel() {
  xwd -root -silent | xwdtopnm 2>/dev/null | pamcut -left "$1" -top "$2" -width 1 -height 1 |
    pamtopnm -plain | tail -n +4 | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'
}

xsession_sim() {
  "$sim_program" --com "$com" "$@" >"$work/sim.log" 2>&1 &
  pids+=($!)
  sim=${pids[-1]}
  for _ in $(seq 100); do
    grep -q '^com ' "$work/sim.log" && break
    kill -0 "$sim" 2>/dev/null || { cat "$work/sim.log" >&2; exit 1; }
    sleep 0.1
  done
  grep -q '^com ' "$work/sim.log" || { echo "simulator did not enter COM$com" >&2; exit 1; }
}

xsession_a11y() {
  dbus-daemon --session --nofork --print-address=4 4>"$work/bus" 2>"$work/bus.log" &
  pids+=($!)
  for _ in $(seq 50); do
    [ -s "$work/bus" ] && break
    sleep 0.1
  done
  DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")"
  export DBUS_SESSION_BUS_ADDRESS
  # The launcher starts the accessibility bus, whose registry daemon comes when asked for.
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      >/dev/null 2>&1 && break
    sleep 0.1
  done
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled "variant:boolean:$1" >/dev/null ||
    { cat "$work/atspi.log" >&2; exit 1; }
}

xsession_program() {
  "$program" "$@" >"$work/korvane.log" 2>&1 &
  pids+=($!)
  korvane=${pids[-1]}
}

wait_window() {
  local title="$1" tries="${2:-150}" id
  for _ in $(seq "$tries"); do
    kill -0 "$korvane" 2>/dev/null || { cat "$work/korvane.log" >&2; exit 1; }
    # --all: the window must have both the program's pid and the title, not either.
    id="$(xdotool search --all --onlyvisible --pid "$korvane" --name "^$title\$" 2>/dev/null | tail -n1 || true)"
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "no window \"$title\"" >&2
  return 1
}

# There is no window manager to give the focus, so the window is focused first.
keys() {
  local window="$1"
  shift
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers --delay 100 "$@"
}

# Ctrl+O, tick COM$com, OK. The list shows the openable ports in ascending order and the
# simulator's number is the highest in this Ports table, so it is the last row: a click into
# the list's empty lower part gives it the focus, End goes to the last row and Space ticks it.
open_sim_port() {
  local dialog
  keys "$1" ctrl+o
  dialog="$(wait_window "${2:-打开}")"
  sleep 0.5
  xdotool mousemove --window "$dialog" 178 234 click 1
  keys "$dialog" End space
  sleep 0.3
  keys "$dialog" Return
}
