#!/bin/bash
# Scanlines in a recording, as a player decodes it: the whole run with
# --scanlines --lossless at 1440 x 1080 (5.4 screen rows per VGA row), the
# frame on display at 8.5 s decoded to RGB by ffmpeg, measured against the
# VGA frame that --screenshot wrote at the same moment: every VGA row has
# the same peak and the same dip.
#
# usage: recorded_scanlines.sh PROGRAM FFMPEG
# Needs ImageMagick and python3.
set -euo pipefail

program=$(realpath "$1")
ffmpeg=$2
profile=$(dirname "$(realpath "$0")")/../window/scanline_profile.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$program" --clock 12:00:00 --linger 0 --scanlines --lossless --record-size 1440x1080 --record run.mkv \
  --screenshot 8.5=vga.png > /dev/null 2> run.txt || { cat run.txt >&2; exit 1; }
# The last frame that starts at or before 8.5 s is the one on display then.
"$ffmpeg" -nostdin -v error -i run.mkv -vf "select='lte(t,8.5)'" -vsync 0 -update 1 -pix_fmt rgb24 frame.png
python3 "$profile" vga.png frame.png
