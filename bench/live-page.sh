#!/usr/bin/env bash
# What serving the live page costs: CPU time of the program over LINE_SECONDS with the
# simulated charger at line rate (60 frames/s) into COM200 and the window shown on a virtual X
# server, first with the page off, then with the page on and one page following it (the event
# stream read by curl, and the chart picture fetched every 10 s as the page does).
#
#   bash bench/live-page.sh [BUILD_DIR]      (default: build)
#
# Environment: LINE_SECONDS (default 60), ROUNDS (default 1) of the two runs in turn, so both
# meet the same machine load. Needs xvfb and curl (tools/setup.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
line_seconds="${LINE_SECONDS:-60}"
rounds="${ROUNDS:-1}"
com=200
program="$build/shell/korvane"
sim_program="$build/tools/sim/korvane-charger-sim"

# shellcheck source=tools/xsession.sh
source "$root/tools/xsession.sh"
xsession_begin
xsession_screen 1280x800
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# "name ticks" of each thread.
thread_ticks() {
  local task
  for task in /proc/"$1"/task/*; do
    printf '%s %s\n' "$(tr ' ' '_' <"$task/comm")" "$(sed 's/.*) //' "$task/stat" | awk '{ print $12 + $13 }')"
  done
}

run() {
  local what="$1" enabled="$2" port key url before after follower=""
  port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("", 0)); print(s.getsockname()[1])')"
  key="$(python3 -c 'import secrets; print(secrets.token_hex(16))')"
  url="http://127.0.0.1:$port/$key/"
  mkdir -p "$XDG_CONFIG_HOME/Korvane"
  printf '[Software]\nKorvane\\LivePage\\Enabled=%s\nKorvane\\LivePage\\Port=%s\nKorvane\\LivePage\\Key=%s\n' \
    "$enabled" "$port" "$key" >"$XDG_CONFIG_HOME/Korvane/Korvane.ini"
  xsession_sim --fast --seed 11 --quiet
  "$program" --com "$com" >"$work/korvane.log" 2>&1 &
  pids+=($!)
  korvane=${pids[-1]}
  wait_window "Korvane 联机应用程序 - COM$com" >/dev/null
  if [ "$enabled" = 1 ]; then
    curl -sN "${url}events" >"$work/events" &
    follower=$!
    (while sleep 10 && kill -0 "$korvane" 2>/dev/null; do curl -s -o /dev/null "${url}chart.png?v=$RANDOM"; done) &
    follower="$follower $!"
  fi
  sleep 15
  before="$(ticks "$korvane")"
  thread_ticks "$korvane" >"$work/threads-a"
  sleep "$line_seconds"
  after="$(ticks "$korvane")"
  thread_ticks "$korvane" >"$work/threads-b"
  awk -v a="$before" -v b="$after" -v hz="$(getconf CLK_TCK)" -v s="$line_seconds" -v what="$what" \
    'BEGIN { printf "%s: %.0f ms CPU in %d s (%.3f %% of a core)\n", what, (b - a) * 1000 / hz, s, (b - a) * 100 / hz / s }'
  awk -v hz="$(getconf CLK_TCK)" 'NR == FNR { a[$1] += $2; next } { b[$1] += $2 }
    END { for (t in b) if (b[t] > a[t]) printf "  thread %-16s %6.0f ms\n", t, (b[t] - a[t]) * 1000 / hz }' \
    "$work/threads-a" "$work/threads-b"
  if [ -n "$follower" ]; then
    echo "  snapshots received: $(grep -c '^event: snapshot' "$work/events")"
    # shellcheck disable=SC2086
    kill $follower 2>/dev/null || true
  fi
  echo "  load average $(cut -d' ' -f1-3 /proc/loadavg)"
  kill "$korvane" "$sim"
  wait "$korvane" "$sim" 2>/dev/null || true
}

for round in $(seq "$rounds"); do
  run "round $round: line rate, page off" 0
  run "round $round: line rate, page on, one page following" 1
done
