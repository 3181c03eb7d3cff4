#!/bin/bash
# Runs that nobody watches, with a song that never lets the scene end: a
# headless run and a WAV recording stop at --max-seconds with exit status 4
# and a file that decodes; the silent pass that measures a recording's
# length stops at once on SIGTERM and leaves nothing behind.
#   unwatched_runs.sh PROGRAM FFMPEG CASE
set -u
program=$1
ffmpeg=$2
case=$3
source "$(dirname "$(realpath "$0")")/process_case.sh" "sammalkuu-$case"

# One pattern that breaks back to row 0 from row 40 (D00 on channel 1), so
# the song never comes to row 62: the title and 31 empty instruments, song
# length 1, the orders, the tag, then the pattern.
{
  head -c 950 /dev/zero
  printf '\001\000'
  head -c 128 /dev/zero
  printf 'M.K.'
  head -c $((40 * 16)) /dev/zero
  printf '\000\000\015\000'
  head -c $((1024 - 40 * 16 - 4)) /dev/zero
} >never62.mod

case $case in
  headless)
    SECONDS=0
    timeout 60 "$program" --song never62.mod --headless --max-seconds 30 >out.txt 2>err.txt
    code=$?
    [ $code -eq 4 ] || fail "exit status $code, not 4"
    [ $SECONDS -le 20 ] || fail "took $SECONDS s"
    grep -q "^sammalkuu: never62.mod: .*scene would not end; the run stops after 30 s (--max-seconds)$" err.txt ||
      fail "no note of the scene's end"
    grep -q "^sammalkuu: stopped after 30 s of presentation time (--max-seconds): the presentation had not ended$" \
      err.txt || fail "no line saying why the run stopped"
    [ "$(wc -l <err.txt)" -eq 2 ] || fail "more than the two lines"
    ;;
  wav)
    # Not on a terminal: no length pass, the default limit of 600 s.
    timeout 100 "$program" --song never62.mod --clock 12:00:00 --record run.wav >out.txt 2>err.txt
    code=$?
    [ $code -eq 4 ] || fail "exit status $code, not 4"
    decodes run.wav
    seconds=$("$ffmpeg" -nostdin -i run.wav 2>&1 | sed -n 's/.*Duration: 00:\([0-9][0-9]\):\([0-9][0-9]\).*/\1 \2/p')
    [ "$seconds" = "10 00" ] || fail "run.wav lasts $seconds (minutes seconds), not 10 00"
    ;;
  length_pass_sigterm)
    # A screenshot needs the run's length first; without a limit the pass
    # would never end.
    "$program" --song never62.mod --clock 12:00:00 --max-seconds 0 --record run.wav --screenshot 1=a.png \
      >out.txt 2>err.txt &
    run=$!
    for _ in $(seq 500); do
      grep -q "only a signal ends the run" err.txt && break
      sleep 0.02
    done
    grep -q "only a signal ends the run" err.txt || fail "the run did not begin"
    sleep 0.2
    kill -TERM $run
    SECONDS=0
    wait $run
    code=$?
    [ $code -eq 143 ] || fail "exit status $code, not 143"
    [ $SECONDS -le 2 ] || fail "the pass took $SECONDS s to stop"
    left=$(compgen -G "*.part"; compgen -G "run.wav"; compgen -G "a.png")
    [ -z "$left" ] || fail "left behind: $left"
    ;;
  *)
    fail "no such case"
    ;;
esac
exit 0
