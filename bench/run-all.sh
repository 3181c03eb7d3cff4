#!/bin/bash
# All of the project's speed figures for this machine, in one table:
#
#   bench/run-all.sh [BUILD_DIR]     (default: build-bench)
#
# Builds the benchmarks, sammalkuu and sammalkuu-mod in BUILD_DIR (the default
# build type, RelWithDebInfo), runs the Google Benchmark suite (medians of
# three), then bench/process_bench.py: whole processes as a user starts them
# (the headless presentation, the start of both programs, song renders of
# made-up 4-channel songs against openmpt123 and xmp in turns). Prints a
# Markdown table for docs/BENCHMARKS.md. Needs python3 and ldd; the peers are
# Debian's packages (apt-get install openmpt123 xmp) and are left out when
# they are not installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
for tool in python3 ldd; do
  if ! command -v "$tool" >/dev/null; then
    echo "run-all: $tool is missing (Debian: python3, libc-bin)" >&2
    exit 1
  fi
done
for peer in openmpt123 xmp; do
  command -v "$peer" >/dev/null || echo "run-all: $peer is not installed (apt-get install $peer); left out" >&2
done

cmake -S "$root" -B "$build" -DSAMMALKUU_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target sammalkuu_bench sammalkuu sammalkuu-mod sammalkuu-bench-song sammalkuu-core-probe \
  sammalkuu_window_module sammalkuu_video_module sammalkuu_flac_module >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "run-all: the benchmark suite, three times over (a few minutes)" >&2
"$build/bench/sammalkuu_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/suite.json" --benchmark_out_format=json >"$work/suite.txt"
echo "run-all: whole processes, and the renderers in turns" >&2
python3 "$root/bench/process_bench.py" "$build" "$work/process.json"

machine="$(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) threads, $(uname -sr)"
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
compiler="$("$compiler" --version | head -1)"

python3 - "$work" "$(date -u +'%Y-%m-%d %H:%M UTC')" "$machine" "$compiler" <<'PY'
import json, os, sys

work, date, machine, compiler = sys.argv[1:5]
suite = {b["run_name"]: b for b in json.load(open(os.path.join(work, "suite.json")))["benchmarks"]
         if b.get("aggregate_name") == "median"}
proc = json.load(open(os.path.join(work, "process.json")))

def bench(prefix):
    for name, b in suite.items():
        if name.startswith(prefix):
            return b
    return None

def x(value):
    return "%.0f x real time" % value if value >= 10 else "%.1f x real time" % value

rows = []
virtual = 42.2
for key, what in (("headless", "`sammalkuu --headless --clock 12:00:00`"),
                  ("headless_386", "the same, `--machine 386`"),
                  ("headless_no_card", "the same, `--gus-port none`")):
    r = proc[key]
    rows.append((what + " (%.1f s), median of %d" % (virtual, r["runs"]),
                 "%.3f s, %s (fastest run %.3f s), %.1f MB peak RSS"
                 % (r["wall_s"], x(virtual / r["wall_s"]), r["fastest_s"], r["rss_kb"] / 1024), "-"))
r = proc["core_probe"]
rows.append(("core check: `sammalkuu-core-probe`, 1 GiB read from the level-1 cache, "
             "%d processes around the runs above" % r["runs"],
             "median %.1f ms, fastest %.1f ms; %d of %d at 1.4 times the fastest or more "
             "(on a core whose other half is busy)" % (r["median_ms"], r["fastest_ms"], r["slow_runs"], r["runs"]), "-"))
for key, what in (("start_sammalkuu", "process start, `sammalkuu --version`"),
                  ("start_mod", "process start, `sammalkuu-mod --version`")):
    r = proc[key]
    rows.append((what, "%.1f ms, %d shared libraries, %.1f MB RSS" % (r["wall_s"] * 1000, r["libraries"], r["rss_kb"] / 1024), "-"))
r = proc["record_video"]
video_s = r["virtual_s"]
rows.append(("`sammalkuu --record run.mkv` (whole run, %.1f s: 1440x1080 H.264 and FLAC, the defaults), median of %d"
             % (video_s, r["runs"]),
             "%.2f s, %s (fastest run %.2f s) on %.1f cores, %.0f MB peak RSS; of its CPU time: x264's feeding thread "
             "(`encoder`) %.2f s, the emulated PC and the scaling %.2f s, the busiest of x264's own threads %.2f s"
             % (r["wall_s"], x(video_s / r["wall_s"]), r["fastest_s"], r["cpu_s"] / r["wall_s"], r["rss_kb"] / 1024,
                r["encoder_s"], r["machine_s"], r["x264_thread_s"]), "-"))
r = proc["record_video_probe"]
rows.append(("core check around the video runs, %d processes" % r["runs"],
             "median %.1f ms, fastest %.1f ms; %d of %d at 1.4 times the headless runs' fastest or more"
             % (r["median_ms"], r["fastest_ms"], r["slow_runs"], r["runs"]), "-"))
r = proc["record_wav"]
rows.append(("`sammalkuu --record run.wav` (whole run)", "%.3f s, %s, %.1f MB peak RSS" % (r["wall_s"], x(virtual / r["wall_s"]), r["rss_kb"] / 1024), "-"))

for key in ("song300", "song331", "song10"):
    e = proc[key]
    ours = e["ours"]
    song = e["song_s"]
    cpu = key == "song10"
    measure = "cpu_s" if cpu else "wall_s"
    label = "`sammalkuu-mod render`, a made-up %.0f s 4-channel song (%s)" % (song, "CPU time" if cpu else "wall")
    if cpu:
        value = "%.3f s CPU" % ours["cpu_s"]
    else:
        value = "%.3f s (of which the WAV's fsync %.3f s), %s" % (ours["wall_s"], e["fsync_s"], x(song / ours["wall_s"]))
    peers = []
    for peer in proc["peers"]:
        p = e[peer][measure]
        ratio = ours[measure] / p
        text = "%s %.3f s, ratio %.2f" % (peer, p, ratio)
        if not cpu:
            text += " (%.2f without the fsync)" % ((ours["wall_s"] - e["fsync_s"]) / p)
        peers.append(text)
    rows.append((label, value, "; ".join(peers) if peers else "not installed"))

mix = bench("BM_Gf1FourteenLoopedVoices")
if mix:
    rows.append(("card mixing, 14 looped voices (`BM_Gf1FourteenLoopedVoices`)", x(mix["xRealTime"]), "-"))
run = bench("BM_WholeRunHeadless")
if run:
    rows.append(("headless run inside one process (`BM_WholeRunHeadless`)", x(run["xRealTime"]), "-"))
for arg in ("5", "25", "45"):
    seek = bench("BM_Seek/%s/" % arg)
    if seek:
        unit = seek.get("time_unit", "ns")
        rows.append(("a seek to %s s on its own: the run up to there unseen and unheard (`BM_Seek/%s`, median of %d)"
                     % (arg, arg, seek.get("repetitions", 11)),
                     "%.1f %s, CPU %.1f %s" % (seek["real_time"], unit, seek["cpu_time"], unit), "-"))
for arg, what in (("1", "a row on every tick"), ("6", "a row every 6 ticks")):
    tick = bench("BM_PlayerTickEightChannels/" + arg)
    if tick:
        rows.append(("PlayerTick, 8 busy channels, " + what,
                     "%.1f us (%.0f us on the emulated PC)" % (tick["real_time"] / 1000, tick["virtualUsPerTick"]), "-"))
for name, what in (("BareRun", "recording harness, no output"), ("Record/Wav", "recording: WAV"),
                   ("Record/PngFrames", "recording: PNG frames"),
                   ("Record/H264At1440x1080", "recording: H.264 1440x1080 with sound, default quality"),
                   ("Record/Mp4At1920x1080Fps60", "recording: MP4 1920x1080 at 60 fps, default quality")):
    b = bench(name)
    if b and "virtual_s" in b:
        # cores: the processor time the recording kept busy per wall-clock second.
        speed = x(b["virtual_s"]) + (" on %.1f cores" % b["cores"] if "cores" in b else "")
        rows.append((what, speed, "-"))

print("Measured %s on %s; %s; RelWithDebInfo." % (date, machine, compiler))
print()
print("| Measure | sammalkuu | Peers (ratio: ours / theirs) |")
print("| --- | --- | --- |")
for name, value, peer in rows:
    print("| %s | %s | %s |" % (name, value, peer))
PY
