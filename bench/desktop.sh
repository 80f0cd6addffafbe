#!/usr/bin/env bash
# Two figures of the real program on a virtual X server (xcb, as on a desktop):
#  - start-up: from the exec of korvane to its first drawing on the screen, as the X server
#    tells it (bench/first-paint.sh, nothing logged by the program); RUNS rounds of starts,
#    korvane, the bare Qt window of bench/bare and the same window in Chinese in turn, each
#    ended once it has painted, and korvane's ratio against each bare window of its round;
#  - line rate: CPU time of each thread over LINE_SECONDS with the simulated charger streaming
#    60 frames a second into COM200, opened through the port dialog, and the window shown;
#  - idle: CPU time and wake-ups (context switches) of each of its threads over IDLE_SECONDS,
#    first with no port open, then with the simulated charger's COM200 open through the port
#    dialog and the simulator stopped (SIGSTOP), so that the line is open and silent; last
#    with the simulator killed, so that the program waits for its adapter to come back.
#
#   bash bench/desktop.sh [BUILD_DIR]      (default: build)
#
# Environment: RUNS (default 10), LINE_SECONDS (default 60), IDLE_SECONDS (default 60); 0
# seconds leaves that part out.
# Needs xvfb and xdotool (tools/setup.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${RUNS:-10}"
idle_seconds="${IDLE_SECONDS:-60}"
line_seconds="${LINE_SECONDS:-60}"
com=200

program="$build/shell/korvane"
bare_program="$build/bench/bare/bare_window"
sim_program="$build/tools/sim/korvane-charger-sim"
export FIRST_DRAWING="$build/bench/firstdraw/first_drawing"
for f in "$program" "$bare_program" "$sim_program" "$FIRST_DRAWING"; do
  [ -x "$f" ] || { echo "not built: $f" >&2; exit 1; }
done
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run bash tools/setup.sh" >&2; exit 1; }
done

# shellcheck source=tools/xsession.sh
source "$root/tools/xsession.sh"
xsession_begin
xsession_screen 1280x800

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

# --- start-up -------------------------------------------------------------------------------
# Rounds: korvane, the bare window and the bare window in Chinese, in turn, so that all three
# meet the same machine load. Each start gives the milliseconds to the first painted window and
# the CPU milliseconds it took; the ratios are korvane's against each bare window of its round.
times=() cpus=() bare_times=() bare_cpus=() ratios=() cpu_ratios=()
zh_times=() zh_cpus=() zh_ratios=() zh_cpu_ratios=()
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
for run in $(seq "$runs"); do
  read -r ms cpu < <(bash "$root/bench/first-paint.sh" "$program")
  read -r bare_ms bare_cpu < <(bash "$root/bench/first-paint.sh" "$bare_program")
  read -r zh_ms zh_cpu < <(bash "$root/bench/first-paint.sh" "$bare_program" --chinese)
  times+=("$ms") cpus+=("$cpu") bare_times+=("$bare_ms") bare_cpus+=("$bare_cpu") zh_times+=("$zh_ms") zh_cpus+=("$zh_cpu")
  ratios+=("$(ratio "$ms" "$bare_ms")") cpu_ratios+=("$(ratio "$cpu" "$bare_cpu")")
  zh_ratios+=("$(ratio "$ms" "$zh_ms")") zh_cpu_ratios+=("$(ratio "$cpu" "$zh_cpu")")
  echo "start-up run $run: korvane $ms ms (CPU $cpu ms), bare window $bare_ms ms (CPU $bare_cpu ms)," \
    "in Chinese $zh_ms ms (CPU $zh_cpu ms), ratios ${ratios[-1]} and ${zh_ratios[-1]}"
done
median_of() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range_of() { printf '%s\n' "$@" | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'; }
if [ "$runs" -gt 0 ]; then
  echo "start-up over $runs rounds, medians (ranges): korvane $(median_of "${times[@]}") ms ($(range_of "${times[@]}")), CPU $(median_of "${cpus[@]}") ms;" \
    "bare window $(median_of "${bare_times[@]}") ms ($(range_of "${bare_times[@]}")), CPU $(median_of "${bare_cpus[@]}") ms;" \
    "in Chinese $(median_of "${zh_times[@]}") ms ($(range_of "${zh_times[@]}")), CPU $(median_of "${zh_cpus[@]}") ms;" \
    "ratios $(median_of "${ratios[@]}") ($(range_of "${ratios[@]}")) and $(median_of "${zh_ratios[@]}") ($(range_of "${zh_ratios[@]}")) in Chinese," \
    "CPU ratios $(median_of "${cpu_ratios[@]}") and $(median_of "${zh_cpu_ratios[@]}"); load average $(cut -d' ' -f1-3 /proc/loadavg)"
fi

# --- CPU over a span -------------------------------------------------------------------------
# Prints "ticks switches" of the process and then "name switches" of each thread.
sample() {
  local pid="$1" task
  awk '{ print $14 + $15 }' "/proc/$pid/stat"
  for task in /proc/"$pid"/task/*; do
    printf '%s %s\n' "$(tr ' ' '_' <"$task/comm")" \
      "$(awk '/ctxt_switches/ { n += $2 } END { print n }' "$task/status")"
  done
}

report_cpu() {
  local what="$1" seconds="$2" before="$3" after="$4" hz
  hz="$(getconf CLK_TCK)"
  awk -v hz="$hz" -v s="$seconds" -v what="$what" '
    FNR == 1 { if (NR == 1) t0 = $1; else t1 = $1; next }
    NR == FNR { n0[$1] += $2; next }
    { n1[$1] += $2; threads[$1]++ }
    END {
      printf "%s: %.0f ms CPU in %d s (%.3f %%)\n", what, (t1 - t0) * 1000 / hz, s, (t1 - t0) * 100 / hz / s
      for (name in n1)
        printf "  %d thread(s) %-16s %6.2f wake-ups/s\n", threads[name], name, (n1[name] - n0[name]) / s
    }' "$before" "$after"
}

# --- line rate ------------------------------------------------------------------------------
# The simulator streams at full line rate (60 frames/s) into COM200 opened through the port
# dialog; the program's CPU time is read over LINE_SECONDS once the chart has filled a while.
if [ "$line_seconds" -gt 0 ]; then
  xsession_sim --fast --seed 11
  xsession_program
  main_window="$(wait_window 'Korvane 联机应用程序')"
  open_sim_port "$main_window"
  wait_window "Korvane 联机应用程序 - COM$com" >/dev/null
  sleep 15
  sample "$korvane" >"$work/line-a"
  sleep "$line_seconds"
  sample "$korvane" >"$work/line-b"
  report_cpu "COM$com at line rate, window shown" "$line_seconds" "$work/line-a" "$work/line-b"
  echo "  load average $(cut -d' ' -f1-3 /proc/loadavg)"
  kill "$korvane" "$sim"
  wait "$korvane" "$sim" 2>/dev/null || true
fi
[ "$idle_seconds" -gt 0 ] || exit 0

# --- idle -----------------------------------------------------------------------------------
xsession_sim --quiet
xsession_program

main_window="$(wait_window 'Korvane 联机应用程序')"
sleep 5
sample "$korvane" >"$work/idle-0a"
sleep "$idle_seconds"
sample "$korvane" >"$work/idle-0b"
report_cpu "idle, no port open" "$idle_seconds" "$work/idle-0a" "$work/idle-0b"

open_sim_port "$main_window"
wait_window "Korvane 联机应用程序 - COM$com" >/dev/null
sleep 3
kill -STOP "$sim"
# Past the time-out that follows the last frame, the program waits for data that never comes.
sleep 15
sample "$korvane" >"$work/idle-1a"
sleep "$idle_seconds"
sample "$korvane" >"$work/idle-1b"
report_cpu "idle, COM$com open, no data" "$idle_seconds" "$work/idle-1a" "$work/idle-1b"

# The adapter vanishes (the simulator ends at once, its pseudo-terminal goes): the program
# waits for it to come back, watching its folder.
kill -CONT "$sim"
kill -KILL "$sim"
wait_window 'Korvane 联机应用程序' >/dev/null
sleep 5
sample "$korvane" >"$work/idle-2a"
sleep "$idle_seconds"
sample "$korvane" >"$work/idle-2b"
report_cpu "idle, COM$com vanished, waiting for it to come back" "$idle_seconds" "$work/idle-2a" "$work/idle-2b"
