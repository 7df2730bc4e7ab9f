#!/usr/bin/env bash
# Measures what the companion costs on a virtual display with a window
# manager, each figure beside a reference measured in the same run, and ends
# with a table of the figures against their goals.
#   scripts/bench.sh [ROUNDS] [SECONDS_PER_PHASE] [TICKS]
# ROUNDS and SECONDS: the CPU, start-up and memory rounds (default 5 and 5);
# SECONDS also the time strace watches each phase. TICKS: how many ticks
# callgrind profiles in each phase (default 60).
# References: bare_poll (bench/bare_poll.cpp), a plain Xlib window that polls
# the pointer every 70 ms and draws its eyes with XFillArc; and xeyes.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
seconds=${2:-5}
ticks=${3:-60}
scripts/setup-debian.sh test

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOBBELIN_BENCH=ON \
  -DTOBBELIN_TESTS=OFF >/dev/null
cmake --build build/bench
bin=$PWD/build/bench/bench

source scripts/lib/virtual-display.sh
work=$(mktemp -d)
results=$work/results
cleanup() {
  stop_virtual_display
  rm -rf "$work"
}
trap cleanup EXIT
start_virtual_display 1920 1080

# The companion runs from a folder of its own, so it never finds a settings file.
cp build/bench/tobbelin "$work/"

echo "== one tick: system calls and instructions (counts, the same on a busy machine)"
"$bin/tick_bench" --ticks "$ticks" --seconds "$seconds" --work "$work" --results "$results" \
  "tobbelin=$work/tobbelin" "bare-poll=$bin/bare_poll"

# Where a tick's instructions go: one typical tick of each phase. The frames
# that hold the whole tick (main, the message loop) are left out.
top_cost_centres() {
  callgrind_annotate --threshold=100 --auto=no "$@" |
    sed -E 's/  (\?\?\?|\.?\/[^ :]*):/  /; s/ \[[^]]*\/([^]/]*)\]$/ [\1]/' |
    awk '/^-+$/ { rule++ } rule >= 6 && /^ *[0-9,]+ \(/ && !/\(100.0%\)/ && shown++ < 14'
}
for phase in still moving; do
  profile=$(awk -v k="tick.tobbelin.profile_$phase" '$1 == k { print $2 }' "$results")
  [ -n "$profile" ] || continue
  echo
  echo "== tobbelin, one tick with the pointer $phase: instructions by function, itself alone"
  top_cost_centres "$profile"
  echo "   ... and with what it calls"
  top_cost_centres --inclusive=yes "$profile"
done

echo
echo "== CPU, start-up and memory: tobbelin, the bare poll and xeyes on Xvfb with openbox"
"$bin/desktop_bench" --rounds "$rounds" --seconds "$seconds" \
  --server-pid "$virtual_display_server" --results "$results" \
  "tobbelin=$work/tobbelin" "bare-poll=$bin/bare_poll" "xeyes=/usr/bin/xeyes"

echo
echo "== inside the process: shaping the window, one tick of the eyes"
"$bin/shape_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# figure | tobbelin's key | the reference's key | reference | goal: at most this
# value (abs) or this ratio to the reference (ratio), or nothing
goals='syscalls per idle tick|tick.tobbelin.syscalls_still|tick.bare-poll.syscalls_still|bare poll|abs|4
syscalls per moving tick|tick.tobbelin.syscalls_moving|tick.bare-poll.syscalls_moving|bare poll||
instructions per idle tick|tick.tobbelin.instructions_still|tick.bare-poll.instructions_still|bare poll|abs|40000
instructions per moving tick|tick.tobbelin.instructions_moving|tick.bare-poll.instructions_moving|bare poll|abs|80000
CPU, pointer still (ms/min)|desktop.tobbelin.cpu_still_ms_per_min|desktop.bare-poll.cpu_still_ms_per_min|bare poll|ratio|1.3
X server CPU, pointer still (ms/min)|desktop.tobbelin.server_still_ms_per_min|desktop.bare-poll.server_still_ms_per_min|bare poll|ratio|1
CPU, pointer circling (ms/min)|desktop.tobbelin.cpu_moving_ms_per_min|desktop.xeyes.cpu_moving_ms_per_min|xeyes|ratio|0.6
start to mapped (ms)|desktop.tobbelin.start_ms|desktop.xeyes.start_ms|xeyes|ratio|0.8
peak resident memory (MiB)|desktop.tobbelin.peak_rss_mib|desktop.xeyes.peak_rss_mib|xeyes|ratio|0.9'

echo
echo "== goals ($rounds rounds of ${seconds} s, $ticks ticks profiled; scripts/bench.sh $rounds $seconds $ticks)"
echo "$goals" | awk -F'|' -v results="$results" '
  BEGIN {
    while ((getline line < results) > 0) { split(line, f, " "); value[f[1]] = f[2] }
    print "| figure | tobbelin | reference | ratio | goal | met? |"
    print "|---|---:|---:|---:|---|---|"
  }
  function show(v) { return v == "" ? "missing" : (v >= 1000 ? sprintf("%.0f", v) : sprintf("%.2f", v)) }
  {
    t = value[$2]; r = value[$3]
    hasRatio = t != "" && r != "" && r > 0
    ratio = hasRatio ? sprintf("%.2f", t / r) : "-"
    goal = "-"; met = "-"
    if ($5 == "abs") { goal = "<= " $6; if (t != "") met = (t + 0 <= $6 + 0) ? "yes" : "no" }
    if ($5 == "ratio") { goal = "<= " $6 "x " $4; if (hasRatio) met = (t / r <= $6 + 0) ? "yes" : "no" }
    if (t == "" || r == "") missing++
    if (met == "yes") metCount++
    if ($5 != "") goals++
    printf "| %s | %s | %s (%s) | %s | %s | %s |\n", $1, show(t), show(r), $4, ratio, goal, met
  }
  END {
    printf "\n%d of %d goals met.", metCount, goals
    again = "tick.tobbelin.instructions_still_again"
    if (again in value) {
      printf " A second callgrind run counted %s (idle) and %s (moving) instructions per tick.",
        value[again], value["tick.tobbelin.instructions_moving_again"]
    }
    print ""
    if (missing > 0) { print missing " figures missing: see the messages above."; exit 1 }
  }'
