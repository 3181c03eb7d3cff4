#!/bin/bash
# sammalkuu-mod under real processes: standard output that cannot be
# written (a full disk, a reader that leaves), and the signals that end a
# render. No case leaves a temporary file; a WAV that is left decodes.
#   mod_processes.sh PROGRAM FFMPEG CASE
set -u
set -m  # background runs get the signals a terminal would send them
program=$1
ffmpeg=$2
case=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/sammalkuu-mod-$case.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

fail() {
  echo "$case: $*" >&2
  for log in *.txt; do [ -f "$log" ] && echo "--- $log:" >&2 && cat "$log" >&2; done
  exit 1
}
decodes() {
  local errors
  errors=$("$ffmpeg" -nostdin -v error -i "$1" -f null - 2>&1) || fail "$1 does not decode: $errors"
  [ -z "$errors" ] || fail "$1 decodes with errors: $errors"
}
no_temporary_left() {
  local left
  left=$(compgen -G "*.part")
  [ -z "$left" ] || fail "left behind: $left"
}
# Waits until the run has begun writing its file: its signal handlers are
# in place by then, however slowly a busy machine started it.
wait_for_temporary() {
  for _ in $(seq 500); do
    compgen -G "$1.*.part" >/dev/null && return 0
    sleep 0.02
  done
  fail "no temporary file for $1 appeared"
}
one_line() {
  if [ "$(wc -l <"$1")" -ne 1 ] || ! grep -q "^sammalkuu-mod: writing standard output: $2\$" "$1"; then
    fail "not the one line about standard output"
  fi
}

# A song of one silent pattern at speed 31 and tempo 32, 128 times over:
# hours long, so a render runs until the time limit and a signal meets it
# halfway. Title and 31 empty instruments, length 128, the orders, the tag,
# then the pattern's first row (effect F on two channels) and the rest.
{
  head -c 950 /dev/zero
  printf '\200\000'
  head -c 128 /dev/zero
  printf 'M.K.\000\000\017\037\000\000\017\040'
  head -c 1016 /dev/zero
} >long.mod

case $case in
  info_to_full_disk)
    for command in "info long.mod" "--help"; do
      # shellcheck disable=SC2086 # the command's words
      "$program" $command >/dev/full 2>err.txt
      code=$?
      [ "$code" -eq 1 ] || fail "$command: exit status $code, not 1"
      one_line err.txt "No space left on device"
    done
    ;;
  trace_to_full_disk)
    "$program" render --trace --seconds 30 long.mod -o out.wav >/dev/full 2>err.txt
    code=$?
    [ "$code" -eq 1 ] || fail "exit status $code, not 1"
    one_line err.txt "No space left on device"
    no_temporary_left
    ;;
  trace_into_head)
    # head leaves after two lines: the render stops with the pipe's error
    # rather than dying of SIGPIPE, and finishes the sound it made.
    "$program" render --trace long.mod -o out.wav 2>err.txt | head -n 2 >head.txt
    code=${PIPESTATUS[0]}
    [ "$code" -eq 1 ] || fail "exit status $code, not 1"
    [ "$(wc -l <head.txt)" -eq 2 ] || fail "head did not get its lines"
    one_line err.txt "Broken pipe"
    decodes out.wav
    no_temporary_left
    ;;
  sigint | sigterm | sighup | sigquit)
    signal=${case#sig}
    "$program" render long.mod -o out.wav >/dev/null 2>err.txt &
    run=$!
    wait_for_temporary out.wav
    kill -"${signal^^}" $run
    wait $run
    code=$?
    expected=$((128 + $(kill -l "${signal^^}")))
    [ $code -eq $expected ] || fail "exit status $code, not $expected"
    grep -q "(interrupted)" err.txt || fail "the render was not stopped"
    decodes out.wav
    no_temporary_left
    ;;
  *)
    fail "no such case"
    ;;
esac
exit 0
