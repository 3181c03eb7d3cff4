#!/bin/bash
# sammalkuu-mod under real processes: standard output that cannot be
# written (a full disk, a reader that leaves, one that stops reading), the
# signals that end a render, the file size limit, standard output of every
# kind, FLAC without its module. No case leaves a temporary file; a WAV that
# is left decodes, and its header's sizes are those of the file.
#   mod_processes.sh PROGRAM FFMPEG CASE
set -u
program=$1
ffmpeg=$2
case=$3
source "$(dirname "$(realpath "$0")")/../process_case.sh" "sammalkuu-mod-$case"

# The RIFF chunk's size and the data's, as the header holds them, against
# the file's own length.
sizes_fit() {
  local length riff data
  length=$(stat -c %s "$1")
  riff=$(od -An -t u4 -j 4 -N 4 "$1" | tr -d ' ')
  data=$(od -An -t u4 -j 40 -N 4 "$1" | tr -d ' ')
  [ "$riff" -eq $((length - 8)) ] && [ "$data" -eq $((length - 44)) ] ||
    fail "$1: $length bytes, but its header says RIFF $riff and data $data"
}
# Ends within five seconds of the wait's start, or fails.
ends_soon() {
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
  kill -KILL "$1"
  fail "still running 5 s after the signal"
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
    wait_for_output $run
    kill -"${signal^^}" $run
    wait $run
    code=$?
    expected=$((128 + $(kill -l "${signal^^}")))
    [ $code -eq $expected ] || fail "exit status $code, not $expected"
    grep -q "(interrupted)" err.txt || fail "the render was not stopped"
    decodes out.wav
    sizes_fit out.wav
    no_temporary_left
    ;;
  file_size_limit)
    # Past ulimit -f: one line naming the limit, status 1, and no file.
    for name in out.wav out.flac; do
      (ulimit -f 100; "$program" render long.mod --seconds 1800 -o $name >/dev/null 2>err.txt)
      code=$?
      [ "$code" -eq 1 ] || fail "$name: exit status $code, not 1"
      [ "$(wc -l <err.txt)" -eq 1 ] && grep -q "^sammalkuu-mod: writing $name: file size limit reached" err.txt ||
        fail "$name: not the one line naming the limit"
      [ -z "$(ls)" ] || [ "$(ls)" = "err.txt
long.mod" ] || fail "left behind: $(ls)"
    done
    ;;
  reader_stalls)
    # A reader that stops reading cannot keep the program past Ctrl+C, on
    # the sound or on the trace.
    for output in sound trace; do
      if [ $output = sound ]; then
        words=(render long.mod --seconds 20 -o -)
      else
        words=(render long.mod --trace --seconds 600 -o out.wav)
      fi
      rm -f stalled.fifo && mkfifo stalled.fifo
      exec 3<>stalled.fifo  # holds the FIFO open for reading, and never reads
      "$program" "${words[@]}" >stalled.fifo 2>err.txt &
      run=$!
      "$(dirname "$0")/../pipe_stalled.py" 60 || fail "$output: the writer did not stall on the pipe"
      kill -INT "$run"
      ends_soon "$run"
      wait "$run"
      exec 3>&-
      grep -q "^sammalkuu-mod: writing standard output: stopped by a signal while its reader was not reading$" err.txt ||
        fail "$output: the stall is not named"
    done
    no_temporary_left
    ;;
  stdout_kinds)
    # A pipe, a file, a file at an offset and one opened for appending all
    # get the bytes of the file that -o writes.
    "$program" render long.mod --seconds 3 -o file.wav 2>err.txt || fail "render to a file failed"
    sizes_fit file.wav
    "$program" render long.mod --seconds 3 -o - 2>err.txt | cat >piped.wav
    "$program" render long.mod --seconds 3 -o - >redirected.wav 2>err.txt
    { printf 'ab'; "$program" render long.mod --seconds 3 -o - 2>err.txt; } >offset.wav
    printf 'ab' >appended.wav
    "$program" render long.mod --seconds 3 -o - >>appended.wav 2>err.txt
    { printf 'ab'; cat file.wav; } >expected.wav
    cmp piped.wav file.wav || fail "the pipe differs"
    cmp redirected.wav file.wav || fail "the file on standard output differs"
    cmp offset.wav expected.wav || fail "the file at an offset differs"
    cmp appended.wav expected.wav || fail "the appended file differs"
    ;;
  flac_without_module)
    # A program away from its modules: FLAC is refused before any work with
    # one line, WAV still renders, for it needs no module.
    mkdir bin
    cp "$program" bin/
    bin/$(basename "$program") render long.mod --seconds 1 -o out.flac 2>err.txt
    code=$?
    [ "$code" -eq 1 ] || fail "exit status $code, not 1"
    [ "$(wc -l <err.txt)" -eq 1 ] && grep -q "^sammalkuu-mod: cannot write out.flac: the flac module" err.txt ||
      fail "not the one line about the module"
    [ ! -e out.flac ] || fail "out.flac was written"
    bin/$(basename "$program") render long.mod --seconds 1 -o out.wav 2>err.txt || fail "WAV needs the module"
    sizes_fit out.wav
    no_temporary_left
    ;;
  *)
    fail "no such case"
    ;;
esac
exit 0
