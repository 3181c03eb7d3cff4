#!/bin/bash
# All of the project's speed figures for this machine, in one table:
#
#   bench/run-all.sh [BUILD_DIR]     (default: build-bench)
#
# Builds the benchmarks, sammalkuu and sammalkuu-mod in BUILD_DIR (the default
# build type, RelWithDebInfo), runs the Google Benchmark suite, then renders the
# built-in song to WAV with `sammalkuu-mod render` and with `openmpt123`
# (Debian's package), five times each and in turns, and measures the peak
# memory of a headless run. Prints a Markdown table for the README.
# Needs python3 (to read the suite's JSON), openmpt123 and /usr/bin/time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
for tool in python3 openmpt123 /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "run-all: $tool is missing (Debian: python3, openmpt123, time)" >&2
    exit 1
  fi
done

cmake -S "$root" -B "$build" -DSAMMALKUU_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target sammalkuu_bench sammalkuu sammalkuu-mod >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
song=$build/assets/sammalkuu.mod
mod=$build/tools/sammalkuu_mod/sammalkuu-mod

# Three repetitions of each, of which the median counts: a shared or
# frequency-scaling machine easily moves a single figure by a third.
echo "run-all: the benchmark suite, three times over (about two minutes)" >&2
"$build/bench/sammalkuu_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/suite.json" --benchmark_out_format=json >"$work/suite.txt"

# The same song to WAV by both renderers, in turns, so that both see the
# machine in the same state; nanoseconds of wall time per run.
now() { date +%s%N; }
echo "run-all: rendering the built-in song with sammalkuu-mod and openmpt123" >&2
: >"$work/renders"
for run in 1 2 3 4 5; do
  start=$(now)
  "$mod" render "$song" -o "$work/ours.wav" >/dev/null 2>"$work/render.log"
  echo "ours $(( $(now) - start ))" >>"$work/renders"
  start=$(now)
  openmpt123 --batch --quiet --force --samplerate 44100 --no-float -o "$work/openmpt.wav" "$song" \
    >/dev/null 2>&1
  echo "openmpt $(( $(now) - start ))" >>"$work/renders"
done

echo "run-all: peak memory of a headless run" >&2
/usr/bin/time -f "%M" -o "$work/rss" "$build/sammalkuu" --headless --clock 12:34:56 >/dev/null

machine="$(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) threads, $(uname -sr)"
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
compiler="$("$compiler" --version | head -1)"

python3 - "$work" "$(date +%Y-%m-%d)" "$machine" "$compiler" <<'EOF'
import json, os, statistics, struct, sys

work, date, machine, compiler = sys.argv[1:5]
suite = {b["run_name"]: b for b in json.load(open(os.path.join(work, "suite.json")))["benchmarks"]
         if b.get("aggregate_name") == "median"}

def bench(prefix):
    for name, b in suite.items():
        if name.startswith(prefix):
            return b
    sys.exit("run-all: benchmark %s did not run" % prefix)

def wav_seconds(path):
    # The data chunk's length over the byte rate in the format chunk.
    with open(path, "rb") as f:
        data = f.read()
    pos, rate, length = 12, None, None
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if kind == b"fmt ":
            rate = struct.unpack("<I", data[pos + 16:pos + 20])[0]
        elif kind == b"data":
            length = size
        pos += 8 + size + (size & 1)
    return length / rate

renders = {"ours": [], "openmpt": []}
for line in open(os.path.join(work, "renders")):
    who, ns = line.split()
    renders[who].append(int(ns) / 1e9)
ours_s, openmpt_s = statistics.median(renders["ours"]), statistics.median(renders["openmpt"])
ours_song, openmpt_song = wav_seconds(os.path.join(work, "ours.wav")), wav_seconds(os.path.join(work, "openmpt.wav"))
rss_kb = int(open(os.path.join(work, "rss")).read().split()[-1])

def x(value):
    return "%.0f x real time" % value if value >= 10 else "%.1f x real time" % value

run = bench("BM_WholeRunHeadless")
mix = bench("BM_Gf1FourteenLoopedVoices")
tick1 = bench("BM_PlayerTickEightChannels/1")
tick6 = bench("BM_PlayerTickEightChannels/6")
rows = [
    ("Headless presentation, whole run (%.1f s of virtual time)" % run["virtualSeconds"], x(run["xRealTime"])),
    ("GF1 mixing, 14 looped voices at 44100 Hz", x(mix["xRealTime"])),
    ("PlayerTick, 8 busy channels, a row on every tick",
     "%.1f us (%.0f us on the emulated PC)" % (tick1["real_time"] / 1000, tick1["virtualUsPerTick"])),
    ("PlayerTick, 8 busy channels, a row every 6 ticks",
     "%.1f us (%.0f us on the emulated PC)" % (tick6["real_time"] / 1000, tick6["virtualUsPerTick"])),
    ("Recording harness, no output (the baseline)", x(bench("BareRun")["virtual_s"])),
    ("Recording: WAV", x(bench("Record/Wav")["virtual_s"])),
    ("Recording: PNG frames", x(bench("Record/PngFrames")["virtual_s"])),
    ("Recording: H.264 1440x1080 with sound", x(bench("Record/H264At1440x1080")["virtual_s"])),
    ("Built-in song to WAV, `sammalkuu-mod render` (%.1f s of song)" % ours_song,
     "%s (%.0f ms)" % (x(ours_song / ours_s), ours_s * 1000)),
    ("Built-in song to WAV, `openmpt123` (%.1f s of song)" % openmpt_song,
     "%s (%.0f ms)" % (x(openmpt_song / openmpt_s), openmpt_s * 1000)),
    ("Render speed, sammalkuu-mod / openmpt123", "%.2f" % ((ours_song / ours_s) / (openmpt_song / openmpt_s))),
    ("Peak memory (RSS) of `sammalkuu --headless`", "%.1f MB" % (rss_kb / 1024)),
]
print("Measured %s on %s; %s." % (date, machine, compiler))
print()
print("| Measure | Result |")
print("| --- | --- |")
for name, value in rows:
    print("| %s | %s |" % (name, value))
EOF
