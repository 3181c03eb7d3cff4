#!/usr/bin/env python3
"""Whole-process speed of sammalkuu and sammalkuu-mod, and of the peers.

    process_bench.py BUILD_DIR OUT.json

Every figure is the median over several runs of the whole process, as a user
starts it: wall time from fork to exit, with the child's own CPU time and
peak resident set from wait4. Renderers are run in turns (ours, openmpt123,
xmp, ours, ...), so that all of them see the machine in the same state. The
peers are Debian's packages openmpt123 and xmp (apt-get install openmpt123
xmp); a peer that is not installed is left out. Around the headless runs,
sammalkuu-core-probe says how many new processes got a core of their own.
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

build, out_path = sys.argv[1], sys.argv[2]
sammalkuu = os.path.join(build, "sammalkuu")
mod = os.path.join(build, "sammalkuu-mod")
song_maker = os.path.join(build, "bench", "sammalkuu-bench-song")
core_probe = os.path.join(build, "bench", "sammalkuu-core-probe")
work = tempfile.mkdtemp(prefix="sammalkuu-bench-")


def run(argv):
    """(wall s, cpu s) of one whole run; stdout and stderr dropped."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("process_bench: %s failed" % " ".join(argv))
    return wall, usage.ru_utime + usage.ru_stime


def run_with_threads(argv):
    """(wall s, cpu s, {tid: (thread name, cpu s)}, pid, virtual s recorded) of one whole run: the
    threads' processor times are read from /proc while the run lasts, the last
    reading of each thread kept (at most one poll, 20 ms, before its end)."""
    ticks = os.sysconf("SC_CLK_TCK")
    start = time.perf_counter()
    # stderr kept for the summary line, a few bytes (no progress off a terminal).
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    threads = {}
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid != 0:
            break
        try:
            for tid in os.listdir("/proc/%d/task" % child.pid):
                with open("/proc/%d/task/%s/stat" % (child.pid, tid)) as f:
                    stat = f.read()
                name = stat[stat.index("(") + 1:stat.rindex(")")]
                fields = stat[stat.rindex(")") + 2:].split()
                threads[tid] = (name, (int(fields[11]) + int(fields[12])) / ticks)
        except (FileNotFoundError, ProcessLookupError, ValueError):
            pass  # the run ended between the looks
        time.sleep(0.02)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("process_bench: %s failed" % " ".join(argv))
    summary = child.stderr.read()
    recorded = re.search(r"recorded ([0-9.]+) s", summary)
    return wall, usage.ru_utime + usage.ru_stime, threads, str(child.pid), float(recorded.group(1)) if recorded else 0.0


def peak_rss_kb(argv):
    # A child's peak counts what it inherited at fork, so the peak is taken
    # under /usr/bin/time, a small process, rather than under this one.
    report = os.path.join(work, "rss")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return int(open(report).read().split()[-1])


def medians(samples):
    return {
        "wall_s": statistics.median(s[0] for s in samples),
        "cpu_s": statistics.median(s[1] for s in samples),
        "runs": len(samples),
    }


def shared_libraries(program):
    listing = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    return sum(1 for line in listing.splitlines() if "=>" in line or line.strip().startswith("/"))


def probe_core():
    """Milliseconds of sammalkuu-core-probe's reads, in a process of its own."""
    return float(subprocess.run([core_probe], capture_output=True, text=True, check=True).stdout)


results = {"peers": {}}

# The presentation, headless, as docs/BENCHMARKS.md's table has it; started once the
# recordings of the suite before are on the disk, whose writeback would
# otherwise take processor time from these runs.
os.sync()
# The core probe before and after the headless runs, in blocks of its own
# (taken in turns with them, it could keep landing on the other of two cores
# that the scheduler alternates between): how many of the new processes got
# a core whose other half was busy.
probes = [probe_core() for _ in range(11)]
for name, extra in (("headless", []), ("headless_386", ["--machine", "386"]),
                    ("headless_no_card", ["--gus-port", "none"])):
    argv = [sammalkuu, "--headless", "--clock", "12:00:00"] + extra
    run(argv)  # warm the page cache
    samples = [run(argv) for _ in range(11)]
    results[name] = medians(samples)
    results[name]["fastest_s"] = min(s[0] for s in samples)
    results[name]["rss_kb"] = peak_rss_kb(argv)
probes += [probe_core() for _ in range(11)]
fastest = min(probes)
results["core_probe"] = {
    "median_ms": statistics.median(probes),
    "fastest_ms": fastest,
    "runs": len(probes),
    # A shared core takes about twice as long; 1.4 times the fastest sits
    # well clear of both.
    "slow_runs": sum(1 for p in probes if p > 1.4 * fastest),
}

for name, argv in (("start_sammalkuu", [sammalkuu, "--version"]), ("start_mod", [mod, "--version"])):
    run(argv)
    results[name] = medians([run(argv) for _ in range(21)])
    results[name]["libraries"] = shared_libraries(argv[0])
    results[name]["rss_kb"] = peak_rss_kb(argv)

# The default video, 1440 x 1080 H.264 with FLAC, as a user records it, with
# the core probe before and after: how many cores it kept busy, and how long
# x264's feeding thread ("encoder", which hands each picture to x264's frame
# threads and prepares it for them) and the emulated PC's ("sammalkuu", the
# machine and the scaling) took of it. Each run writes a new file after a
# sync, as the renders below.
video = os.path.join(work, "run.mkv")
argv = [sammalkuu, "--clock", "12:00:00", "--record", video]
video_probes = [probe_core() for _ in range(5)]
video_runs = []
for _ in range(5):
    if os.path.exists(video):
        os.unlink(video)
    os.sync()
    video_runs.append(run_with_threads(argv))
video_probes += [probe_core() for _ in range(5)]


def thread_cpus(run_threads, pid_of_run):
    """(the main thread's, the encoder's, the busiest of x264's) cpu s."""
    main = encoder = x264 = 0.0
    for tid, (name, cpu) in run_threads.items():
        if tid == pid_of_run:
            main = cpu
        elif name == "encoder":
            encoder = cpu
        else:
            x264 = max(x264, cpu)  # x264's threads take the name of the one that made them
    return main, encoder, x264


split = [thread_cpus(r[2], r[3]) for r in video_runs]
results["record_video"] = {
    "wall_s": statistics.median(r[0] for r in video_runs),
    "fastest_s": min(r[0] for r in video_runs),
    "cpu_s": statistics.median(r[1] for r in video_runs),
    "machine_s": statistics.median(t[0] for t in split),
    "encoder_s": statistics.median(t[1] for t in split),
    "x264_thread_s": statistics.median(t[2] for t in split),
    "runs": len(video_runs),
    "virtual_s": video_runs[0][4],
    "rss_kb": peak_rss_kb(argv),
}
results["record_video_probe"] = {
    "median_ms": statistics.median(video_probes),
    "fastest_ms": min(video_probes),
    "runs": len(video_probes),
    # Against the fastest probe of all, taken around the headless runs.
    "slow_runs": sum(1 for p in video_probes if p > 1.4 * min(fastest, min(video_probes))),
}

wav = os.path.join(work, "run.wav")
argv = [sammalkuu, "--clock", "12:00:00", "--record", wav]
results["record_wav"] = medians([run(argv) for _ in range(5)])
results["record_wav"]["rss_kb"] = peak_rss_kb(argv)

# Renders of made-up 4-channel songs (sammalkuu-bench-song): two of about
# 300 s, one of 10 s.
peers = {}
if shutil.which("openmpt123"):
    peers["openmpt123"] = lambda song, wav: ["openmpt123", "--batch", "--quiet", "--force", "--samplerate",
                                              "44100", "--no-float", "-o", wav, song]
if shutil.which("xmp"):
    peers["xmp"] = lambda song, wav: ["xmp", "--quiet", "-f", "44100", "-o", wav, song]
results["peers"] = sorted(peers)

for label, seconds, seed, rounds in (("song300", 300, 1, 7), ("song331", 331, 2, 7), ("song10", 10, 3, 15)):
    song = os.path.join(work, label + ".mod")
    subprocess.run([song_maker, str(seconds), song, str(seed)], check=True)
    times = {"ours": []}
    for peer in peers:
        times[peer] = []
    def render(who, argv, wav):
        # Each renderer starts on a quiet disk and writes a new file: the
        # renderer before it may leave tens of megabytes unwritten, whose
        # writeback would otherwise slow the next one's writes and sync, and
        # replacing an old file costs freeing its blocks.
        if os.path.exists(wav):
            os.unlink(wav)
        os.sync()
        times[who].append(run(argv))

    for _ in range(rounds):
        wav = os.path.join(work, "ours.wav")
        render("ours", [mod, "render", song, "-o", wav], wav)
        for peer, argv in peers.items():
            wav = os.path.join(work, peer + ".wav")
            render(peer, argv(song, wav), wav)
    entry = {who: medians(samples) for who, samples in times.items()}
    entry["ours"]["rss_kb"] = peak_rss_kb([mod, "render", song, "-o", os.path.join(work, "ours.wav")])
    # The WAV's own fsync before its rename, timed apart: the same bytes
    # written afresh and synced.
    size = os.path.getsize(os.path.join(work, "ours.wav"))
    block = bytes(1 << 20)
    syncs = []
    for _ in range(3):
        path = os.path.join(work, "sync.wav")
        with open(path, "wb") as f:
            for _ in range(size >> 20):
                f.write(block)
            f.write(bytes(size & ((1 << 20) - 1)))
            f.flush()
            start = time.perf_counter()
            os.fsync(f.fileno())
            syncs.append(time.perf_counter() - start)
        os.unlink(path)
    entry["fsync_s"] = statistics.median(syncs)
    entry["song_s"] = (size - 44) / (44100 * 4)
    results[label] = entry

shutil.rmtree(work)
json.dump(results, open(out_path, "w"), indent=1)
