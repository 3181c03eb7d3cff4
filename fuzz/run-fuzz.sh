#!/bin/bash
# Runs the song fuzzer for a number of seconds.
#
#   fuzz/run-fuzz.sh SECONDS [WORKERS]
#
# Builds it with clang in build-fuzz/ (AddressSanitizer, UndefinedBehavior-
# Sanitizer, asserts on), writes the seed corpus, and fuzzes with WORKERS
# processes (default: half the processors) in libFuzzer's fork mode. The
# corpus grows in build-fuzz/fuzz/corpus across runs; a crashing, leaking or
# hanging song is kept in build-fuzz/fuzz/artifacts/, and the script then
# exits non-zero (earlier artifacts are moved to artifacts/old/ first). Turn each one into a fix and a fixture under tests/fuzz/.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 SECONDS [WORKERS]" >&2
  exit 2
fi
seconds=$1
workers=${2:-$(( ($(nproc) + 1) / 2 ))}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SAMMALKUU_FUZZ_BUILD:-$root/build-fuzz}
clangxx=${CXX_FUZZ:-$(command -v clang++ || command -v clang++-14)}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$clangxx" \
  -DSAMMALKUU_FUZZ=ON -DSAMMALKUU_TESTS=OFF -DSAMMALKUU_WINDOW=OFF -DSAMMALKUU_RECORDER=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" >/dev/null
cmake --build "$build" --target sammalkuu_song_fuzz sammalkuu_fuzz_seeds

out=$build/fuzz
mkdir -p "$out/seeds" "$out/corpus" "$out/artifacts/old"
find "$out/artifacts" -maxdepth 1 -type f -exec mv {} "$out/artifacts/old/" \;
rm -f "$out/seeds"/*
"$out/sammalkuu_fuzz_seeds" "$out/seeds"

# A song plays 2000 ticks in well under a few seconds even at the slowest
# tempo with all of its samples uploaded; 30 s means a tick that never ends.
status=0
"$out/sammalkuu_song_fuzz" -fork="$workers" -max_total_time="$seconds" -timeout=30 \
  -max_len=65535 -rss_limit_mb=2048 -print_final_stats=1 -dict="$root/fuzz/mod.dict" \
  -artifact_prefix="$out/artifacts/" "$out/corpus" "$out/seeds" || status=$?

# A slow unit is only a note (libFuzzer keeps any song that took more than
# 10 s, which a loaded machine can make of a long upload); the rest are faults.
found=$(find "$out/artifacts" -maxdepth 1 -type f ! -name 'slow-unit-*' | wc -l)
echo "fuzzed ${seconds}s with $workers workers; corpus $(ls "$out/corpus" | wc -l) songs; artifacts: $found"
if [ "$found" -ne 0 ] || [ "$status" -ne 0 ]; then
  find "$out/artifacts" -maxdepth 1 -type f ! -name 'slow-unit-*'
  exit 1
fi
