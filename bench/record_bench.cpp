// How fast the recorder turns the whole presentation into files, as a
// multiple of real time: virtual_s is the virtual seconds recorded per
// wall-clock second, for each kind of output, and cores the processor time
// spent per wall-clock second (all threads). The bare run, with no
// recorder, is the baseline.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "demo/demo_sequence.h"
#include "demo/program_image.h"
#include "host/memory/memory_host.h"
#include "host/record/frame_scaler.h"
#include "host/record/recorder.h"
#include "platform/machine/machine.h"

namespace {

namespace fs = std::filesystem;

// The start time is a constant, not the host's time of day: StartScene seeds its random flashes
// from the clock, and runs to be compared should begin alike.
machine::MachineConfig BenchConfig() {
  machine::MachineConfig config;
  config.startTime = {12, 34, 56, 0};
  return config;
}

// One whole run into sink; its virtual length in seconds.
double RunOnce(machine::HostSink& sink) {
  machine::Machine pc(BenchConfig(), sink);
  // Main's port, BIOS and screen calls take no machine argument, so pc has to be the current
  // machine before RunProgram starts and until it returns.
  machine::CurrentMachine current(pc);
  machine::RunProgram(pc, LoadProgramImage, Main);
  return static_cast<double>(pc.Now()) / static_cast<double>(machine::kNanosecondsPerSecond);
}

// Takes totals over the iterations; kIsRate divides them by the measured time, so 60 virtual
// seconds done in 2 seconds show as 30.
void ReportSpeed(benchmark::State& state, double virtualSeconds, uint64_t frames) {
  state.counters["virtual_s"] = benchmark::Counter(virtualSeconds, benchmark::Counter::kIsRate);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BareRun(benchmark::State& state) {
  double seconds = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    // A new host for each run, so that Frames() counts this run alone.
    host::MemoryHost memory;
    seconds += RunOnce(memory);
    frames += memory.Frames().size();
  }
  ReportSpeed(state, seconds, frames);
}

// The process's processor time so far, every thread's, in seconds.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  // User plus system time, so the kernel's share of writing files counts too.
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The steady clock's epoch is arbitrary: only the difference of two readings means anything.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

enum class Output { kWav, kPngFrames, kVideo, kUploadVideo };

// Clearing the directory and opening the recorder happen with the timer paused; the run and Finish
// are timed. Processor and wall time are also sampled by hand around that same stretch, for the
// cores counter.
void Record(benchmark::State& state, Output output) {
  const fs::path dir = fs::temp_directory_path() / "sammalkuu-record-bench";
  double seconds = 0;
  double cpu = 0;
  double wall = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The outputs share one directory, so whatever an earlier run left there goes first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    host::RecordingRequest request;
    switch (output) {
      case Output::kWav: request.mediaPath = (dir / "run.wav").string(); break;
      case Output::kPngFrames: request.framesDir = (dir / "frames").string(); break;
      case Output::kVideo: request.mediaPath = (dir / "run.mkv").string(); break;
      case Output::kUploadVideo:
        // What a video site takes: 1080p, 60 fps, MP4.
        request.mediaPath = (dir / "run.mp4").string();
        request.videoWidth = 1920;
        request.videoHeight = 1080;
        request.rate = host::VideoRate::k60;
        break;
    }
    std::string error;
    std::unique_ptr<host::Recorder> recorder = host::Recorder::Open(request, error);
    if (!recorder) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.ResumeTiming();
    const double cpuStart = CpuSeconds();
    const double wallStart = WallSeconds();
    seconds += RunOnce(*recorder);
    // Finish belongs inside the measured stretch: work the recorder completes only here would
    // otherwise be missing from the speed.
    if (!recorder->Finish(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    cpu += CpuSeconds() - cpuStart;
    wall += WallSeconds() - wallStart;
    frames += recorder->FramesWritten();
  }
  fs::remove_all(dir);
  ReportSpeed(state, seconds, frames);
  // Already a ratio, so no kIsRate: 30 processor seconds over 10 wall seconds give 3 cores.
  state.counters["cores"] = cpu / wall;
}

// One frame of many colours brought to the video's size, alone.
void ScaleFrame(benchmark::State& state) {
  std::vector<uint8_t> pixels(64000), palette(768);
  // The second term shifts the pattern by 13 per row: pixel 320, the start of row 1, gets (2240 +
  // 13) & 0xFF = 205.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 7 + i / 320 * 13) & 0xFF);
  // Stays within 0 to 63, the range of a 6-bit DAC component.
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i % 64);
  const machine::VgaFrame frame{0, 0, true, machine::kFrameWidth, machine::kFrameHeight, pixels.data(), palette.data()};
  host::record::FrameScaler scaler(1440, 1080);
  AVFrame* target = av_frame_alloc();
  target->format = AV_PIX_FMT_YUV420P;
  target->width = 1440;
  target->height = 1080;
  // Allocates the planes from the format and size, which must therefore be set before this call; 0
  // lets the library choose the alignment.
  av_frame_get_buffer(target, 0);
  for (auto _ : state) {
    scaler.Scale(frame, *target);
    benchmark::ClobberMemory();
  }
  av_frame_free(&target);
}

// UseRealTime makes wall time the divisor of the rates; the default, the main thread's processor
// time, would miss work done on other threads.
BENCHMARK(BareRun)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(Record, Wav, Output::kWav)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(Record, PngFrames, Output::kPngFrames)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(Record, H264At1440x1080, Output::kVideo)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(Record, Mp4At1920x1080Fps60, Output::kUploadVideo)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(ScaleFrame)->Unit(benchmark::kMillisecond);

}  // namespace
