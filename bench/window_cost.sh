#!/bin/bash
# What the window costs on a virtual display: a run of the presentation in
# the window on Xvfb (with openbox), CPU time of each of the program's
# threads and of the X server over a stretch of the run, and the window's
# own figures (SAMMALKUU_WINDOW_STATS: presentation times against the VGA's,
# skipped frames, the sound queue and its underruns, the share of the host's
# thread inside SDL's calls). Sound goes wherever SDL_AUDIODRIVER says
# (SDL's dummy device when unset).
#
# usage: bench/window_cost.sh PROGRAM [SECONDS] [OPTION]...
set -euo pipefail

program=$(realpath "$1")
seconds=${2:-20}
shift $(( $# >= 2 ? 2 : 1 ))
source "$(dirname "$(realpath "$0")")/../tests/host/window/virtual_display.sh"

start_display
openbox > /dev/null 2>&1 &
pids+=($!)
sleep 1

SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} SAMMALKUU_WINDOW_STATS=1 "$program" --clock 12:00:00 "$@" \
  > /dev/null 2> "$work/stderr.txt" &
app=$!
pids+=("$app")
sleep 3  # past the window's opening

ticks() { awk '{print $14 + $15}' "$1"; }
declare -A before
for task in /proc/"$app"/task/*; do before[$task]=$(ticks "$task/stat"); done
xBefore=$(ticks /proc/"$xvfb"/stat)
sleep "$seconds"
declare -A byName
for task in /proc/"$app"/task/*; do
  name=$(cat "$task/comm")
  byName[$name]=$(( ${byName[$name]:-0} + $(ticks "$task/stat") - ${before[$task]:-0} ))
done
xAfter=$(ticks /proc/"$xvfb"/stat)
hz=$(getconf CLK_TCK)
for name in "${!byName[@]}"; do
  awk -v n="$name" -v t="${byName[$name]}" -v s="$seconds" -v hz="$hz" \
    'BEGIN { if (t > 0) printf "threads %-16s %5.1f%% of a core\n", n, 100 * t / hz / s }'
done
awk -v t=$(( xAfter - xBefore )) -v s="$seconds" -v hz="$hz" \
  'BEGIN { printf "X server (Xvfb)          %5.1f%% of a core\n", 100 * t / hz / s }'
echo "threads $(ls /proc/"$app"/task | wc -l), resident $(awk '/^VmRSS/ {printf "%.0f MB", $2 / 1024}' /proc/"$app"/status)"
kill -INT "$app"
wait "$app" || true
grep "window stats" "$work/stderr.txt"
