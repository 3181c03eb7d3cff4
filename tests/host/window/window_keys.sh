#!/bin/bash
# The window's keys on a virtual display, as a user presses them: with a
# window manager (openbox), F11 makes the window the screen's size and back,
# Space pauses (the picture holds still and the run ends that much later),
# F12 writes both screenshots where the settings file says, sharp scaling
# gives every VGA row one height; Right five times shows what --screenshot
# shows at that moment, . while paused the next retrace's frame and , the
# one before, Home the title again; Esc in full screen leaves it and the
# run goes on, Esc in a window and Q end the run at once with the status of
# an early end, and a window destroyed from outside ends it as closing
# does. Without a window manager, --fullscreen shows the whole picture
# letterboxed, and on the credits the "paused" overlay leaves the text
# alone and a key ends the final screen.
#
# usage: window_keys.sh PROGRAM
# Installs what it needs from Debian where missing (as root, or with sudo).
set -euo pipefail

needed=(xvfb openbox xdotool imagemagick python3)
missing=()
for package in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "window keys: installing ${missing[*]}" >&2
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
source "$here/virtual_display.sh"
cd "$work"
# The runs read this settings file, not the person's.
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/sammalkuu"

fail() {
  echo "window keys: $*" >&2
  exit 1
}


window_id() { xdotool search --sync --onlyvisible --name '^sammalkuu$' | head -1; }

# The window's size as "WIDTHxHEIGHT".
window_size() { xdotool getwindowgeometry "$1" | awk '/Geometry/ {print $2}'; }

wait_for_size() {
  for _ in $(seq 50); do
    [ "$(window_size "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  fail "the window is $(window_size "$1"), not $2"
}

run() {
  SDL_AUDIODRIVER=dummy "$program" --clock 12:00:00 "$@" > stdout.txt 2> stderr.txt &
  app=$!
}

# The length of the run in virtual time, from a recording of its sound.
length=$("$program" --clock 12:00:00 --record length.wav 2>&1 >/dev/null |
  sed -n 's/.*recorded \([0-9.]*\) s.*/\1/p')
[ -n "$length" ] || fail "could not learn the run's length"

start_display
openbox > /dev/null 2>&1 &
pids+=($!)
sleep 1

echo "window keys: F11, Space, F12 and the end of a whole run, with a window manager"
printf 'window-scale = 3\nscreenshot-dir = shots/sub  # made when missing\n' > "$XDG_CONFIG_HOME/sammalkuu/sammalkuu.conf"
started=$(date +%s.%N)
run
id=$(window_id)
wait_for_size "$id" 960x720
sleep 8
xdotool windowactivate --sync "$id"
xdotool key --window "$id" F11
wait_for_size "$id" 1280x1024
xdotool key --window "$id" F11
wait_for_size "$id" 960x720
sleep 1

xdotool key --window "$id" space
paused=$(date +%s.%N)
sleep 0.5
import -window root paused-1.png
sleep 2
import -window root paused-2.png
cmp -s paused-1.png paused-2.png || fail "the picture moved while paused"
xdotool key --window "$id" F12
sleep 0.5
shots=(shots/sub/sammalkuu-*[0-9].png)
[ -f "${shots[0]}" ] || fail "F12 wrote no screenshot into the settings' screenshot-dir"
vga=${shots[0]}
window=${vga%.png}-window.png
[ -f "$window" ] || fail "F12 wrote $vga but not $window"
[ "$(identify -format %wx%h "$vga")" = 320x200 ] || fail "$vga is not 320 x 200"
[ "$(identify -format %wx%h "$window")" = 960x720 ] || fail "$window is not 960 x 720"
grep -q "screenshot: $vga and $window" stderr.txt || fail "stderr does not name the screenshots"
python3 "$here/row_heights.py" "$vga" "$window" || fail "the VGA rows are not all of one height"
sleep 1
xdotool key --window "$id" space
resumed=$(date +%s.%N)

status=0
wait "$app" || status=$?
ended=$(date +%s.%N)
[ "$status" -eq 0 ] || fail "the run ended with status $status: $(cat stderr.txt)"
lines=$(grep -c $'\r$' stdout.txt || true)
[ "$lines" -eq 8 ] || fail "expected 8 credit lines, got $lines"
# The run took its own length and the pause on top, give or take start-up.
python3 - "$started" "$paused" "$resumed" "$ended" "$length" <<'PY' || fail "the pause did not delay the end"
import sys
started, paused, resumed, ended, length = map(float, sys.argv[1:])
pause = resumed - paused
late = (ended - started) - length - pause
print(f"window keys: run of {length:.1f} s paused {pause:.1f} s ended {late:+.2f} s after both")
sys.exit(0 if -1.0 < late < 2.0 else 1)
PY

rm "$XDG_CONFIG_HOME/sammalkuu/sammalkuu.conf"

# The F12 screenshot named sammalkuu-SECONDS.png that appeared last.
newest_shot() { ls -t sammalkuu-*[0-9].png | head -1; }
shot_seconds() { local name=${1#sammalkuu-}; echo "${name%.png}" | sed 's/-[0-9]*$//'; }
# Whether screenshot LATER was taken one retrace after EARLIER: 359200 dots
# of the 25.175 MHz clock, 14.268 ms.
one_retrace_apart() {
  python3 -c "import sys; d = $(shot_seconds "$2") - $(shot_seconds "$1"); sys.exit(0 if 0.0135 <= d <= 0.0155 else 1)"
}
# The frame that --screenshot gives for the window's screenshot: its name
# has the frame's time rounded down to the millisecond, so a millisecond on
# is at or after the frame's retrace and well before the next one's.
same_as_recorded() {
  local shot=$1 seconds
  seconds=$(shot_seconds "$shot")
  "$program" --clock 12:00:00 --screenshot "$(python3 -c "print(f'{$seconds + 0.001:.3f}')")=recorded.png" > /dev/null 2>&1 ||
    fail "--screenshot $seconds failed"
  local differ
  differ=$(compare -metric AE "$shot" recorded.png null: 2>&1 || true)
  [ "$differ" = 0 ] || fail "$shot differs from --screenshot $seconds in $differ pixels"
}
press_shot() {
  xdotool key --window "$id" F12
  for _ in $(seq 20); do
    [ "$(ls sammalkuu-*[0-9].png 2>/dev/null | wc -l)" -gt "$1" ] && return 0
    sleep 0.1
  done
  fail "F12 wrote no screenshot"
}
rm -f sammalkuu-*.png

echo "window keys: the seeks, the frame steps, Esc in full screen and Q"
run --window-scale 3
id=$(window_id)
wait_for_size "$id" 960x720
sleep 5
xdotool windowactivate --sync "$id"
for _ in 1 2 3 4 5; do xdotool key --window "$id" Right; sleep 0.1; done
sleep 0.5
xdotool key --window "$id" space
sleep 0.3
press_shot 0
seeked=$(newest_shot)
python3 -c "import sys; sys.exit(0 if 29 < $(shot_seconds "$seeked") < 33 else 1)" ||
  fail "Right five times from 5 s came to $(shot_seconds "$seeked") s, not about 30 s"
same_as_recorded "$seeked"
xdotool key --window "$id" period
sleep 0.3
press_shot 1
stepped=$(newest_shot)
one_retrace_apart "$seeked" "$stepped" ||
  fail "after . the frame is at $(shot_seconds "$stepped") s, not one retrace after $(shot_seconds "$seeked") s"
same_as_recorded "$stepped"
xdotool key --window "$id" comma
sleep 0.3
xdotool key --window "$id" comma
sleep 0.3
press_shot 2
back=$(newest_shot)
one_retrace_apart "$back" "$seeked" ||
  fail "after . and , twice the frame is at $(shot_seconds "$back") s, not one retrace before $(shot_seconds "$seeked") s"
same_as_recorded "$back"
xdotool key --window "$id" space
sleep 0.5
xdotool key --window "$id" Home
sleep 0.5
xdotool key --window "$id" space
sleep 0.3
press_shot 3
title=$(newest_shot)
python3 -c "import sys; sys.exit(0 if 0.3 <= $(shot_seconds "$title") < 4.0 else 1)" ||
  fail "after Home the frame is at $(shot_seconds "$title") s, not in the title"
same_as_recorded "$title"
xdotool key --window "$id" space
xdotool key --window "$id" F11
wait_for_size "$id" 1280x1024
xdotool key --window "$id" Escape
wait_for_size "$id" 960x720
sleep 0.5
kill -0 "$app" 2> /dev/null || fail "Esc in full screen ended the run"
xdotool key --window "$id" q
status=0
wait "$app" || status=$?
[ "$status" -eq 130 ] || fail "Q ended the run with status $status, not 130"

echo "window keys: Esc ends the run at once"
run
id=$(window_id)
sleep 3
xdotool key --window "$id" Escape
pressed=$(date +%s.%N)
status=0
wait "$app" || status=$?
[ "$status" -eq 130 ] || fail "Esc ended the run with status $status, not 130"
python3 -c "import sys, time; sys.exit(0 if time.time() - $pressed < 1.5 else 1)" || fail "Esc took too long"

# xdotool windowclose destroys the window, which no close request precedes.
window_destroyed() {
  run
  id=$(window_id)
  sleep 3
  xdotool windowclose "$id"
  status=0
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || fail "the window destroyed from outside ($1) ended the run with $status: $(cat stderr.txt)"
  ! grep -q "X Error" stderr.txt || fail "the window destroyed from outside ($1) gave an X error: $(cat stderr.txt)"
}
echo "window keys: the window destroyed from outside, with a window manager"
window_destroyed "with a window manager"

echo "window keys: --fullscreen without a window manager"
kill "${pids[@]}" 2>/dev/null || true
pids=()
sleep 0.5
start_display
run --fullscreen
id=$(window_id)
wait_for_size "$id" 1280x1024
sleep 7
xdotool key --window "$id" space
sleep 0.5
xdotool key --window "$id" F12
sleep 0.5
import -window root screen.png
xdotool key --window "$id" q
wait "$app" || true
shot=$(ls -t sammalkuu-*[0-9].png | head -1)  # this run's, not the first run's
# 1280 x 1024 is 5:4: the 4:3 picture is 1280 x 960, with 32 black rows
# above and below, and all of the VGA picture in it.
for bar in 1280x32+0+0 1280x32+0+992; do
  mean=$(convert screen.png -crop "$bar" +repage -format '%[fx:mean]' info:)
  python3 -c "import sys; sys.exit(0 if $mean < 0.001 else 1)" || fail "the bar at $bar is not black"
done
# The overlay ("paused") covers the bottom left: the picture is compared
# above its last 40 VGA rows (192 screen rows at 4.8 a row).
convert screen.png -crop 1280x768+0+32 +repage -filter box -resize '320x160!' picture.png
convert "$shot" -crop 320x160+0+0 +repage expected.png
# compare's status says only whether the two differ at all.
difference=$({ compare -metric RMSE picture.png expected.png null: 2>&1 || true; } | sed 's/.*(\(.*\))/\1/')
python3 -c "import sys; sys.exit(0 if $difference < 0.05 else 1)" ||
  fail "the full screen picture is not the whole VGA picture (RMSE $difference)"
echo "window keys: full screen picture against the VGA's: RMSE $difference"

echo "window keys: the window destroyed from outside, without a window manager"
window_destroyed "without a window manager"

echo "window keys: paused on the credits, the overlay leaves the text alone and a key ends the final screen"
run --window-scale 2 --linger 120
id=$(window_id)
for _ in $(seq 600); do
  [ "$(grep -c $'\r$' stdout.txt || true)" -eq 8 ] && break
  sleep 0.1
done
[ "$(grep -c $'\r$' stdout.txt || true)" -eq 8 ] || fail "the credits did not come"
sleep 1
import -window "$id" credits.png
xdotool key --window "$id" space
sleep 1
import -window "$id" credits-paused.png
# The first lines of the credits (the window's top fifth, 5 of the text
# screen's 25 rows) are the same with the overlay as without it; the
# overlay itself is below them.
for image in credits credits-paused; do convert "$image.png" -crop 640x96+0+0 +repage "$image-top.ppm"; done
cmp -s credits-top.ppm credits-paused-top.ppm || fail "the paused overlay covers the first lines of the credits"
for image in credits credits-paused; do convert "$image.png" -crop 320x96+0+384 +repage "$image-corner.ppm"; done
! cmp -s credits-corner.ppm credits-paused-corner.ppm || fail "no paused overlay in the bottom corner"
xdotool key --window "$id" a
pressed=$(date +%s.%N)
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "a key during a paused linger ended the run with $status"
python3 -c "import sys, time; sys.exit(0 if time.time() - $pressed < 2.0 else 1)" ||
  fail "a key during a paused linger did not end it"
echo "window keys: passed"
