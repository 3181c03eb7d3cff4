#!/bin/bash
# The window's picture on a virtual display, read back through F12: with
# --scaling nearest in a 960 x 720 window, whole pixels of 2 x 3 screen
# pixels each, the shape closest to 4:3 that whole multiples give there;
# with --scanlines, every VGA row of the sharp picture with the same peak
# and dip wherever it lands on the window's 3.6 rows per VGA row.
#
# usage: window_pictures.sh PROGRAM
# Needs Xvfb, xdotool, ImageMagick and python3.
set -euo pipefail

program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
source "$here/virtual_display.sh"
cd "$work"

fail() {
  echo "window pictures: $*" >&2
  exit 1
}

start_display

# F12 in the scene (8.5 s of it: the background and the sprites are up),
# the two screenshots' names on stdout.
screenshots() {
  rm -f sammalkuu-*.png
  SDL_AUDIODRIVER=dummy "$program" --clock 12:00:00 --window-scale 3 "$@" > stdout.txt 2> stderr.txt &
  local app=$!
  pids+=($app)
  local id
  id=$(xdotool search --sync --onlyvisible --name '^sammalkuu$' | head -1)
  sleep 8.5
  xdotool key --window "$id" F12
  for _ in $(seq 50); do
    ls sammalkuu-*-window.png > /dev/null 2>&1 && break
    sleep 0.1
  done
  xdotool key --window "$id" Escape
  wait "$app" || true
  local vga
  vga=$(ls sammalkuu-*[0-9].png 2>/dev/null | head -1)
  [ -n "$vga" ] || fail "F12 wrote no screenshot: $(cat stderr.txt)"
  echo "$vga ${vga%.png}-window.png"
}

echo "window pictures: --scaling nearest in 960 x 720"
read -r vga window < <(screenshots --scaling nearest)
[ "$(identify -format %wx%h "$window")" = 960x720 ] || fail "$window is not 960 x 720"
python3 "$here/nearest_blocks.py" "$vga" "$window" 2 3 || fail "the nearest picture is not whole 2 x 3 pixels"

echo "window pictures: --scanlines, sharp, in 960 x 720"
read -r vga window < <(screenshots --scanlines)
python3 "$here/scanline_profile.py" "$vga" "$window" || fail "the VGA rows do not all have one profile"
echo "window pictures: passed"
