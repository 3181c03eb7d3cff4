#!/bin/bash
# The recorder's files under real processes: two runs to one name, a FIFO
# as the output, the signals that end a run (SIGKILL too), the limits a
# shell can set (ulimit -f, ulimit -v), two runs into one frames folder, and
# a clip from any moment. Every case ends with no temporary file left and
# any file it left decoding without one error.
#   recording_processes.sh PROGRAM FFMPEG CASE
set -u
program=$1
ffmpeg=$2
case=$3
source "$(dirname "$(realpath "$0")")/../process_case.sh" "sammalkuu-$case"

# Nothing in the directory but the given names (the logs aside).
only_left() {
  local name left=""
  for name in *; do
    [ -e "$name" ] || continue
    case " $* " in *" $name "*) continue ;; esac
    case $name in *.txt) continue ;; esac
    left="$left $name"
  done
  [ -z "$left" ] || fail "left behind:$left"
}
# Small pictures keep a whole run to a few seconds.
record=(--clock 12:00:00 --record-size 320x240)

case $case in
  two_runs_one_name)
    # Two clocks, two different films, racing for one name while each is
    # also recorded alone: both runs succeed (the later one replaces the
    # earlier one's file at once), and the name ends up holding one of the
    # two films whole, byte for byte, never a mixture or a torn file.
    "$program" "${record[@]}" --record same.mkv >/dev/null 2>first.txt &
    first=$!
    "$program" --clock 23:59:00 --record-size 320x240 --record same.mkv >/dev/null 2>second.txt &
    second=$!
    # Both are writing at once before either ends (each takes most of a second).
    wait_for_output $first
    wait_for_output $second
    "$program" "${record[@]}" --record alone-first.mkv >/dev/null 2>alone-first.txt || fail "the first film alone failed"
    "$program" --clock 23:59:00 --record-size 320x240 --record alone-second.mkv >/dev/null 2>alone-second.txt ||
      fail "the second film alone failed"
    wait $first
    code=$?
    [ $code -eq 0 ] || fail "the first run's exit status $code"
    wait $second
    code=$?
    [ $code -eq 0 ] || fail "the second run's exit status $code"
    cmp -s alone-first.mkv alone-second.mkv && fail "the two clocks give the same film: the race shows nothing"
    cmp -s same.mkv alone-first.mkv || cmp -s same.mkv alone-second.mkv || fail "same.mkv is neither run's film whole"
    decodes same.mkv
    no_temporary_left
    only_left same.mkv alone-first.mkv alone-second.mkv
    ;;
  fifo_read_by_ffmpeg)
    mkfifo pipe.mkv
    "$ffmpeg" -nostdin -v error -i pipe.mkv -f null - >reader.txt 2>&1 &
    reader=$!
    timeout 60 "$program" "${record[@]}" --record pipe.mkv >/dev/null 2>run.txt
    code=$?
    wait $reader || fail "the reader failed"
    [ $code -eq 0 ] || fail "exit status $code"
    [ -s reader.txt ] && fail "the reader saw errors"
    [ -p pipe.mkv ] || fail "the FIFO was replaced"
    ;;
  fifo_without_reader_then_sigterm)
    mkfifo pipe.mkv
    "$program" "${record[@]}" --record pipe.mkv >/dev/null 2>run.txt &
    run=$!
    sleep 0.3
    kill -TERM $run
    wait $run
    code=$?
    [ $code -eq 143 ] || fail "exit status $code, not 143"
    ;;
  sigint | sigterm | sighup | sigquit)
    signal=${case#sig}
    "$program" "${record[@]}" --record run.mkv >/dev/null 2>run.txt &
    run=$!
    wait_for_output $run
    kill -"${signal^^}" $run
    wait $run
    code=$?
    expected=$((128 + $(kill -l "${signal^^}")))
    [ $code -eq $expected ] || fail "exit status $code, not $expected"
    grep -q "stopped early" run.txt || fail "the run was not stopped"
    decodes run.mkv
    no_temporary_left
    ;;
  second_sigint)
    # The second Ctrl+C ends the process at once, wherever it is: the file
    # is either finished or not there at all. The full picture size makes
    # the finishing long enough for the second to arrive in it.
    "$program" --clock 12:00:00 --record run.mkv >/dev/null 2>run.txt &
    run=$!
    wait_for_output $run
    sleep 0.2
    kill -INT $run
    sleep 0.01
    kill -INT $run 2>/dev/null
    wait $run
    code=$?
    [ $code -eq 130 ] || fail "exit status $code, not 130"
    # Ended at once, it says so; otherwise it had finished the file.
    if [ -e run.mkv ]; then
      decodes run.mkv
    else
      grep -q "^sammalkuu: stopped at once by a second signal$" run.txt || fail "the immediate exit said nothing"
    fi
    no_temporary_left
    ;;
  clip)
    # --start 24 --duration 10: ten seconds within one frame, its sound the
    # whole recording's sample for sample from the retrace at or before 24 s,
    # its first frame --screenshot 24's picture, scaled as the whole video
    # scales that frame (lossless, so that the decoded pictures compare).
    lossless=(--clock 12:00:00 --record-size 320x240 --crf 0 --chroma 444)
    "$program" "${lossless[@]}" --record full.wav --record full.mkv >/dev/null 2>full.txt || fail "the whole recording failed"
    "$program" "${lossless[@]}" --start 24 --duration 10 --record clip.wav --record clip.mkv >/dev/null 2>clip.txt ||
      fail "the clip failed"
    "$program" --clock 12:00:00 --start 24 --duration 0.001 --frames frames >/dev/null 2>frames.txt ||
      fail "the one-frame clip failed"
    "$program" --clock 12:00:00 --screenshot 24=at24.png >/dev/null 2>shot.txt || fail "the screenshot failed"
    grep -q "recorded 10.0 s: a video of 701 frames" clip.txt || fail "the clip's summary is not of 701 frames"
    decodes clip.mkv
    no_temporary_left
    python3 - full.wav clip.wav <<'PY' || fail "the clip's sound is not the whole recording's from 24 s"
import sys, wave
full, clip = (wave.open(name) for name in sys.argv[1:])
whole, part = full.readframes(full.getnframes()), clip.readframes(clip.getnframes())
frames = clip.getnframes()
vga = 44100 * 359200 / 25175000  # samples in one retrace period
assert 10 * 44100 <= frames < 10 * 44100 + vga, f"{frames} samples"
# The retrace at or before 24 s starts at most one retrace period before it.
starts = [k for k in range(int(24 * 44100 - vga) - 1, 24 * 44100 + 1) if whole[4 * k:4 * k + len(part)] == part]
assert starts, "nowhere in the whole recording"
print(f"clip: {frames} samples, the whole recording's from sample {starts[0]} ({starts[0] / 44100:.4f} s)")
PY
    # The frame shown at 24 s: number 1681 (its retrace starts 23.998 s after power-on).
    "$ffmpeg" -nostdin -v error -i full.mkv -vf 'select=eq(n\,1681)' -frames:v 1 -f rawvideo -pix_fmt rgb24 full24.rgb ||
      fail "cannot decode the whole video's frame"
    "$ffmpeg" -nostdin -v error -i clip.mkv -frames:v 1 -f rawvideo -pix_fmt rgb24 clip0.rgb || fail "cannot decode the clip"
    [ -s clip0.rgb ] && cmp -s full24.rgb clip0.rgb || fail "the clip's first frame is not the whole video's at 24 s"
    "$ffmpeg" -nostdin -v error -i frames/000000.png -f rawvideo -pix_fmt rgb24 first.rgb &&
      "$ffmpeg" -nostdin -v error -i at24.png -f rawvideo -pix_fmt rgb24 at24.rgb || fail "cannot decode the PNGs"
    cmp -s first.rgb at24.rgb || fail "the clip's first frame is not --screenshot 24's"
    [ ! -e frames/000001.png ] || fail "a clip shorter than a frame holds more than its first"
    ;;
  sigkill)
    # Killed at any moment, before its files are complete or while they
    # are finished, a run leaves nothing: they had no name yet.
    for format in wav mkv; do
      words=(--clock 12:00:00 --record "run.$format" --frames frames)
      [ $format = mkv ] && words+=(--record-size 320x240)
      for delay in 0 0.1 0.4 1; do
        "$program" "${words[@]}" >/dev/null 2>run.txt &
        run=$!
        wait_for_output $run
        sleep $delay
        kill -KILL $run 2>/dev/null
        wait $run
        if [ -e "run.$format" ]; then
          decodes "run.$format"  # complete before the kill came
          rm "run.$format"
        fi
        compgen -G "frames/*.part" >/dev/null && fail "a frame's temporary file is left after $delay s"
        rm -rf frames
        only_left
      done
    done
    ;;
  linger_sigterm)
    # Stopped in the final screen's time, as before it: 128 + the signal,
    # and the recording so far finished.
    "$program" --clock 12:00:00 --linger 3600 --record l.wav >out.txt 2>run.txt &
    run=$!
    for _ in $(seq 500); do
      grep -q "kopu" out.txt && break  # the credits: the presentation has ended
      sleep 0.02
    done
    kill -TERM $run
    wait $run
    code=$?
    [ $code -eq 143 ] || fail "exit status $code, not 143"
    grep -q "stopped early" run.txt || fail "the run was not stopped"
    decodes l.wav
    only_left l.wav
    ;;
  file_size_limit)
    # Past ulimit -f: one line naming the limit, status 1, and no file.
    for name in out.wav out.mkv; do
      words=(--clock 12:00:00 --record $name)
      [ $name = out.mkv ] && words+=(--record-size 320x240)
      (ulimit -f 1000; "$program" "${words[@]}" >/dev/null 2>run.txt)
      code=$?
      [ $code -eq 1 ] || fail "$name: exit status $code, not 1"
      grep -q "^sammalkuu: writing $name: file size limit reached" run.txt || fail "$name: the limit is not named"
      only_left
    done
    ;;
  frames_without_threads)
    # Too little address space for the frame writers' threads: one line,
    # status 1, and the folder it made is gone again.
    (ulimit -v 50000; "$program" --clock 12:00:00 --frames d >/dev/null 2>run.txt)
    code=$?
    [ $code -eq 1 ] || fail "exit status $code, not 1"
    [ "$(wc -l <run.txt)" -eq 1 ] && grep -q "^sammalkuu: cannot write frames to d: cannot start its writers" run.txt ||
      fail "not the one line about the writers"
    only_left
    ;;
  frames_twice)
    # The second run into a folder of frames is refused; with --overwrite
    # the folder holds the frames of one run, its own.
    "$program" --clock 12:00:00 --frames d >/dev/null 2>run.txt || fail "the first run failed"
    first=$(ls d | wc -l)
    "$program" --clock 23:00:00 --frames d >/dev/null 2>run.txt
    code=$?
    [ $code -eq 1 ] || fail "the second run: exit status $code, not 1"
    [ "$(wc -l <run.txt)" -eq 1 ] && grep -q "^sammalkuu: cannot write frames to d: it holds frames of an earlier run (000000.png and" run.txt ||
      fail "not the one line about the earlier frames"
    "$program" --clock 12:00:00 --linger 1 --frames d --overwrite >/dev/null 2>run.txt ||
      fail "the run with --overwrite failed"
    second=$(ls d | wc -l)
    [ "$second" -lt "$first" ] || fail "the folder holds $second frames after the shorter run, $first before"
    [ -e "d/$(printf %06d $((second - 1))).png" ] && [ ! -e "d/$(printf %06d "$second").png" ] ||
      fail "the frames are not those of one run"
    # Two at once: the second is refused while the first writes.
    "$program" --clock 12:00:00 --frames e >/dev/null 2>first.txt &
    run=$!
    wait_for_output $run
    "$program" --clock 12:00:00 --frames e --overwrite >/dev/null 2>second.txt
    code=$?
    wait $run || fail "the first run failed"
    [ $code -eq 1 ] && grep -q "another run is writing its frames there" second.txt || fail "the runs were not kept apart"
    ;;
  fifo_reader_stalls)
    # A reader that stops reading cannot keep the program past Ctrl+C.
    mkfifo pipe.mkv
    exec 3<>pipe.mkv  # holds the FIFO open for reading, and never reads
    "$program" "${record[@]}" --record pipe.mkv >/dev/null 2>run.txt &
    run=$!
    "$(dirname "$0")/../pipe_stalled.py" 60 || fail "the writer did not stall on the pipe"
    kill -INT $run
    for _ in $(seq 100); do kill -0 $run 2>/dev/null || break; sleep 0.05; done
    kill -0 $run 2>/dev/null && { kill -KILL $run; fail "still running 5 s after Ctrl+C"; }
    wait $run
    code=$?
    exec 3>&-
    [ $code -eq 130 ] || fail "exit status $code, not 130"
    grep -q "reader was not reading" run.txt || fail "the stall is not named"
    ;;
  *)
    fail "no such case"
    ;;
esac
exit 0
