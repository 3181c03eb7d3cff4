#!/bin/bash
# sammalkuu-mod play's keys in a terminal, as a person presses them, in
# tmux: Space stops the status line's time, Right moves it 5 s on while
# paused, 2 shows channel 2 muted, q ends the play with status 0 and the
# terminal gets its settings back (echo and line editing on again).
#   play_keys.sh PROGRAM SONG
set -euo pipefail
program=$(realpath "$1")
song=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/sammalkuu-play-keys.XXXXXX")
server="sammalkuu-play-keys-$$"
cleanup() {
  tmux -L "$server" kill-server 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() {
  echo "play keys: $*" >&2
  echo "--- the terminal:" >&2
  tmux -L "$server" capture-pane -p -t play >&2 || true
  exit 1
}
screen() { tmux -L "$server" capture-pane -p -t play; }
status_line() { screen | grep ' / ' | tail -1; }
# The status line's time in seconds.
shown_seconds() { status_line | sed -n 's/^ *\([0-9]*\):\([0-9][0-9]\) \/.*/\1 \2/p' | awk '{print $1 * 60 + $2}'; }
wait_for() {  # a pattern in the status line
  for _ in $(seq 100); do
    status_line | grep -q -- "$1" && return 0
    sleep 0.1
  done
  fail "the status line never showed '$1'"
}
key() { tmux -L "$server" send-keys -t play "$@"; }

# No sound device is needed: without one the song plays silently at its pace.
tmux -L "$server" new-session -d -s play -x 150 -y 8 \
  "SDL_AUDIODRIVER=dummy '$program' play '$song' 2> /dev/tty; echo \"status \$?\" > status.txt;
   stty -a > stty.txt; sleep 60"
wait_for ' 0:02 / '
key Space
wait_for paused
first=$(shown_seconds)
sleep 1.5
[ "$(shown_seconds)" = "$first" ] || fail "the time went on from $first s while paused"
key Right
wait_for "$(printf ' %d:%02d / ' $(((first + 5) / 60)) $(((first + 5) % 60)))"
status_line | grep -q paused || fail "a seek ended the pause"
key 2
wait_for 'muted 2 '
key Space
sleep 0.5
status_line | grep -q paused && fail "Space did not resume"
key q
for _ in $(seq 50); do [ -s stty.txt ] && break; sleep 0.1; done
[ -s status.txt ] || fail "q did not end the play"
[ "$(cat status.txt)" = "status 0" ] || fail "q ended the play with $(cat status.txt)"
grep -qw icanon stty.txt && grep -qw echo stty.txt || fail "the terminal was left without echo or line editing"
echo "play keys: passed"
