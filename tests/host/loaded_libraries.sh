#!/bin/bash
# The paths that need neither a window nor a video load neither SDL nor
# FFmpeg, and those that write no FLAC load no sound library (libsndfile and
# its codecs): the dynamic loader's own account of the files it opens.
#   loaded_libraries.sh SAMMALKUU SAMMALKUU_MOD SONG
set -euo pipefail
sammalkuu=$1 mod=$2 song=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

unwanted='file=[^ ]*(SDL|libav|libsw|sammalkuu-(window|video|flac)|libsndfile|libFLAC|libvorbis|libopus|libogg|libmpg123|libmp3lame)'

account() {
  LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$@" >/dev/null 2>&1
  cat "$work"/ld.* >"$work/all"
  rm -f "$work"/ld.*
  # The account is there at all: it names the C library.
  grep -q 'file=libc\.so' "$work/all" || { echo "$*: no loader account"; exit 1; }
}

check() {
  local what=$1
  shift
  account "$@"
  if grep -E "$unwanted" "$work/all"; then
    echo "$what loads the libraries above"
    exit 1
  fi
}

check "sammalkuu --version" "$sammalkuu" --version
check "sammalkuu --headless" "$sammalkuu" --headless --clock 12:00:00
check "sammalkuu --record WAV" "$sammalkuu" --clock 12:00:00 --record "$work/run.wav" --screenshot "20=$work/s.png"
check "sammalkuu-mod --version" "$mod" --version
check "sammalkuu-mod render" "$mod" render "$song" -o "$work/song.wav" --seconds 10
check "sammalkuu-mod render -o -" "$mod" render "$song" -o - --seconds 10
# And FLAC does load it: the check above would see it.
account "$mod" render "$song" -o "$work/song.flac" --seconds 1
grep -qE 'file=[^ ]*libsndfile' "$work/all" || { echo "a FLAC render loads no libsndfile"; exit 1; }
echo "no SDL, FFmpeg or sound library on these paths"
