#!/bin/bash
# How long the window takes from a seek's key to the new moment's frame on
# the screen, on a virtual display (Xvfb with openbox): the window is paused
# near each moment (5, 25 and 45 s), then Right and Left alternate, each
# press a seek 5 s on or back whose frame is shown at once, paused as it
# is. From the key: from just before xdotool starts (its own start, a few
# ms, is counted in) to the present, on the steady clock that the window's
# own figures (SAMMALKUU_WINDOW_STATS) use; from the host: from the key's
# handling to the present. CPU time of the whole program per press (user +
# sys; the seek's run on the machine's thread is most of it) beside them.
#
# usage: bench/seek_latency.sh PROGRAM [PRESSES]
set -euo pipefail

program=$(realpath "$1")
presses=${2:-20}
source "$(dirname "$(realpath "$0")")/../tests/host/window/virtual_display.sh"

start_display
openbox > /dev/null 2>&1 &
pids+=($!)
sleep 1

for moment in 5 25 45; do
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} SAMMALKUU_WINDOW_STATS=1 "$program" --clock 12:00:00 --window-scale 3 \
    --start $((moment - 5)) > /dev/null 2> "$work/stderr-$moment.txt" &
  app=$!
  pids+=("$app")
  id=$(xdotool search --sync --onlyvisible --name '^sammalkuu$' | head -1)
  xdotool windowactivate --sync "$id"
  xdotool key --window "$id" space
  sleep 0.5
  python3 - "$id" "$presses" "$app" > "$work/keys-$moment.txt" <<'PY'
import subprocess, sys, time
window, presses, pid = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def cpu():
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])
before = cpu()
for i in range(presses):
    key = "Right" if i % 2 == 0 else "Left"
    print(f"{key} {time.monotonic():.6f}", flush=True)
    subprocess.run(["xdotool", "key", "--window", window, key], check=True)
    time.sleep(0.4)
print(f"cpu {(cpu() - before) / presses}")
PY
  xdotool key --window "$id" q
  wait "$app" || true
  python3 - "$moment" "$work/keys-$moment.txt" "$work/stderr-$moment.txt" "$(getconf CLK_TCK)" <<'PY'
import re, statistics, sys
moment, keys, stderr, hz = sys.argv[1], open(sys.argv[2]).read().split("\n"), open(sys.argv[3]).read(), int(sys.argv[4])
pressed = [float(line.split()[1]) for line in keys if line.startswith(("Right", "Left"))]
ticks = next(float(line.split()[1]) for line in keys if line.startswith("cpu"))
seeks = re.findall(r"seek to ([0-9.]+) s: asked at ([0-9.]+) s, shown at ([0-9.]+) s", stderr)
# The presses' seeks are the last ones (the first is --start's own); the
# Right presses go to the moment, the Left ones 5 s before it.
seeks = seeks[-len(pressed):][0::2]
pressed = pressed[0::2]
fromKey = sorted((float(shown) - t) * 1000 for (_, _, shown), t in zip(seeks, pressed))
fromHost = sorted((float(shown) - float(asked)) * 1000 for _, asked, shown in seeks)
targets = sorted(float(target) for target, _, _ in seeks)
print(f"seek to {targets[0]:.1f} s, {len(seeks)} presses: "
      f"key to frame median {statistics.median(fromKey):.1f} ms (least {fromKey[0]:.1f}, most {fromKey[-1]:.1f}); "
      f"handled to frame median {statistics.median(fromHost):.1f} ms; "
      f"CPU {ticks / hz * 1000:.1f} ms a press (both ways)")
PY
done
