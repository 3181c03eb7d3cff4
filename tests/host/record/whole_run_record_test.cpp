// The whole presentation recorded, checked against the in-memory host that
// ran beside the recorder on the same machine.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <array>
#include <filesystem>
#include <set>

#include "demo/demo_sequence.h"
#include "demo/program_image.h"
#include "host/core/fan_out_sink.h"
#include "host/core/options.h"
#include "host/memory/memory_host.h"
#include "host/record/frame_copy.h"
#include "host/record/frame_scaler.h"
#include "host/record/record_readers.h"
#include "host/record/recorder.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using host::Recorder;
using host::RecordingRequest;

constexpr double kFrameSeconds = 359200.0 / 25175000.0;
constexpr double kTickSeconds = 23863.0 / 1193182.0;  // the song's tick at tempo 125
constexpr machine::VirtualTime kLingerNs = 5'000'000'000;

// What the test needs of each displayed frame besides the memory host's
// record: the pixels alone (without the palette) and two palette entries.
struct FrameNotes final : machine::HostSink {
  struct Note {
    uint64_t pixelHash;
    bool graphics;
    bool upperColours;    // entries 101..255 hold colours (black while the background fades)
    uint8_t colour10[3];  // the title's and the dedication's colour
  };
  std::vector<Note> notes;
  void OnFrame(const machine::VgaFrame& frame) override {
    const size_t pixels = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    Note note{host::HashBytes(frame.pixels, pixels), frame.graphicsMode, false,
              {frame.palette[30], frame.palette[31], frame.palette[32]}};
    for (int i = 101 * 3; i < 256 * 3; ++i) note.upperColours = note.upperColours || frame.palette[i] != 0;
    notes.push_back(note);
  }
};

struct RecordedRun {
  host::MemoryHost memory;
  FrameNotes notes;
  machine::VirtualTime end = 0;
  std::string error;
  bool finished = false;
  uint64_t videoFrames = 0;
};

// also: one more sink beside the recorder, or nullptr.
void RunRecorded(const RecordingRequest& request, RecordedRun& run, machine::HostSink* also = nullptr) {
  std::unique_ptr<Recorder> recorder = Recorder::Open(request, run.error);
  ASSERT_NE(recorder, nullptr) << run.error;
  host::FanOutSink sink{&run.memory, &run.notes, recorder.get()};
  if (also != nullptr) sink.Add(*also);
  machine::Machine pc(test::DefaultTestConfig(), sink);
  machine::CurrentMachine current(pc);
  const machine::RunResult result = machine::RunProgram(pc, LoadProgramImage, Main, "SAMMALKUU");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(result.stoppedByHost);
  // As the program records it: the credits' screen stands at the end.
  EXPECT_EQ(pc.IdleUntilKeyPress(kLingerNs), machine::IdleEnd::kStoodItsTime);
  run.end = pc.Now();
  EXPECT_EQ(recorder->FramesWritten(), run.memory.Frames().size());
  run.finished = recorder->Finish(run.error);
  EXPECT_TRUE(run.finished) << run.error;
  run.videoFrames = recorder->VideoFrames();
}

// The first frame of the scene: after the background's fades, in which
// entries 101..255 are black, the whole palette is back and sprite A is drawn
// over the background, so the pixels change.
size_t SceneStart(const RecordedRun& run) {
  const auto& notes = run.notes.notes;
  size_t i = 0;
  while (i < notes.size() && !(notes[i].graphics && !notes[i].upperColours)) ++i;
  while (i < notes.size() && !notes[i].upperColours) ++i;
  while (i < notes.size() && notes[i].pixelHash == notes[i - 1].pixelHash) ++i;
  return i;
}

// The dedication at full brightness: colour 10 at (63, 15, 31).
size_t DedicationPeak(const RecordedRun& run) {
  const auto& notes = run.notes.notes;
  for (size_t i = SceneStart(run); i < notes.size(); ++i) {
    if (notes[i].colour10[0] == 63 && notes[i].colour10[1] == 15 && notes[i].colour10[2] == 31) return i;
  }
  return notes.size();
}

std::string FrameFile(size_t number) {
  std::string digits = std::to_string(number);
  return std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits + ".png";
}

size_t FirstAudible(const std::vector<int16_t>& samples) {
  size_t i = 0;
  while (i < samples.size() && samples[i] == 0) ++i;
  return i / 2;
}

bool AnyPixelOf(const test::PngContents& png, int y0, int y1, const std::array<uint8_t, 3>& rgb) {
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < png.width; ++x) {
      const uint8_t* p = png.Pixel(x, y);
      if (p[0] == rgb[0] && p[1] == rgb[1] && p[2] == rgb[2]) return true;
    }
  }
  return false;
}

// Two runs with the same clock: the sound, every frame and the screenshots
// of the title, the scene and the dedication.
TEST(WholeRunRecording, WavFramesAndScreenshotsMatchTheRunAndRepeat) {
  const test::ScratchDir scratch("whole");
  const fs::path& dir = scratch.path;
  constexpr machine::VirtualTime kTitleTime = 1'500'000'000;
  constexpr machine::VirtualTime kSceneTime = 20'000'000'000;

  RecordingRequest first;
  first.mediaPath = (dir / "first.wav").string();
  first.framesDir = (dir / "first").string();
  first.screenshots = {{kTitleTime, (dir / "title.png").string()}, {kSceneTime, (dir / "scene.png").string()}};
  RecordedRun one;
  ASSERT_NO_FATAL_FAILURE(RunRecorded(first, one));
  ASSERT_TRUE(one.finished);

  // The sound: every sample the card put out, from power-on to the end.
  const test::WavContents wav = test::ReadWav(first.mediaPath);
  ASSERT_TRUE(wav.ok);
  ASSERT_EQ(one.memory.AudioFirstFrame(), 0u);
  EXPECT_EQ(wav.samples.size(), one.memory.Audio().size());
  EXPECT_TRUE(wav.samples == one.memory.Audio());
  EXPECT_NEAR(static_cast<double>(wav.samples.size() / 2) / 44100.0, static_cast<double>(one.end) * 1e-9, 1.0 / 44100);

  // Every frame, numbered from 000000, the last 5 seconds' of them the text
  // screen with the credits in light grey.
  const size_t frames = one.memory.Frames().size();
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(first.framesDir)) files += entry.is_regular_file();
  EXPECT_EQ(files, frames);
  size_t textAtEnd = 0;
  while (textAtEnd < frames && !one.notes.notes[frames - 1 - textAtEnd].graphics) ++textAtEnd;
  EXPECT_GE(textAtEnd, 350u);
  const std::array<uint8_t, 3> lightGrey = {170, 170, 170};
  for (const size_t n : {frames - textAtEnd, frames - 1}) {
    const test::PngContents frame = test::ReadPng((fs::path(first.framesDir) / FrameFile(n)).string());
    ASSERT_TRUE(frame.ok) << n;
    EXPECT_EQ(frame.width, 720);
    EXPECT_EQ(frame.height, 400);
    EXPECT_TRUE(AnyPixelOf(frame, 16, 32, lightGrey)) << "the second row, the first credits line";
    EXPECT_FALSE(AnyPixelOf(frame, 0, 16, lightGrey)) << "the first row is empty";
  }

  // The title: its line in colour 10, (50, 20, 30), at y 0..7; nothing below.
  const test::PngContents title = test::ReadPng(first.screenshots[0].path);
  ASSERT_TRUE(title.ok);
  const std::array<uint8_t, 3> titleColour = {203, 81, 121};
  EXPECT_TRUE(AnyPixelOf(title, 0, 8, titleColour));
  EXPECT_FALSE(AnyPixelOf(title, 8, 200, titleColour));

  // The scene: the background picture in its colours, not one flat colour.
  const test::PngContents scene = test::ReadPng(first.screenshots[1].path);
  ASSERT_TRUE(scene.ok);
  std::set<std::array<uint8_t, 3>> colours;
  for (int y = 10; y < 150; ++y) {
    for (int x = 50; x < 260; ++x) colours.insert({scene.Pixel(x, y)[0], scene.Pixel(x, y)[1], scene.Pixel(x, y)[2]});
  }
  EXPECT_GT(colours.size(), 16u);

  // A frame file is the frame as displayed: the one the title's screenshot shows.
  size_t titleFrame = 0;
  while (titleFrame + 1 < frames && one.memory.Frames()[titleFrame + 1].time <= kTitleTime) ++titleFrame;
  EXPECT_TRUE(test::ReadBytes((fs::path(first.framesDir) / FrameFile(titleFrame)).string()) ==
              test::ReadBytes(first.screenshots[0].path));

  // The second run, with the dedication's time taken from the first: the
  // same sound and the same pictures, byte for byte.
  const size_t peak = DedicationPeak(one);
  ASSERT_LT(peak, frames);
  RecordingRequest second;
  second.mediaPath = (dir / "second.wav").string();
  second.screenshots = {{kTitleTime, (dir / "title2.png").string()},
                        {kSceneTime, (dir / "scene2.png").string()},
                        {one.memory.Frames()[peak].time + 1'000'000, (dir / "dedication.png").string()}};
  RecordedRun two;
  ASSERT_NO_FATAL_FAILURE(RunRecorded(second, two));
  ASSERT_TRUE(two.finished);
  EXPECT_TRUE(test::ReadBytes(first.mediaPath) == test::ReadBytes(second.mediaPath));
  EXPECT_TRUE(test::ReadBytes(first.screenshots[0].path) == test::ReadBytes(second.screenshots[0].path));
  EXPECT_TRUE(test::ReadBytes(first.screenshots[1].path) == test::ReadBytes(second.screenshots[1].path));

  // The dedication: its line at y 80..87 in (63, 15, 31), nothing of it elsewhere.
  const test::PngContents dedication = test::ReadPng(second.screenshots[2].path);
  ASSERT_TRUE(dedication.ok);
  const std::array<uint8_t, 3> dedicationColour = {255, 60, 125};
  EXPECT_TRUE(AnyPixelOf(dedication, 80, 88, dedicationColour));
  EXPECT_FALSE(AnyPixelOf(dedication, 0, 80, dedicationColour));
  EXPECT_FALSE(AnyPixelOf(dedication, 88, 200, dedicationColour));
}

// The video of the whole run, small so that the test stays quick.
TEST(WholeRunRecording, VideoHasEveryRetraceAndSoundInSync) {
  const test::ScratchDir scratch("whole-video");
  RecordingRequest request;
  request.mediaPath = (scratch.path / "run.mkv").string();
  request.videoWidth = 320;
  request.videoHeight = 240;
  RecordedRun run;
  ASSERT_NO_FATAL_FAILURE(RunRecorded(request, run));
  ASSERT_TRUE(run.finished);

  const size_t frames = run.memory.Frames().size();
  const double length = static_cast<double>(run.end) * 1e-9;
  const test::MediaSummary media = test::ProbeMedia(request.mediaPath);
  ASSERT_TRUE(media.ok);
  EXPECT_EQ(media.video.codec, "h264");
  EXPECT_EQ(media.video.packets, static_cast<int64_t>(frames));
  EXPECT_NEAR(static_cast<double>(media.video.rateNum) / media.video.rateDen, 25175000.0 / 359200.0, 0.001);
  EXPECT_EQ(media.audio.codec, "flac");
  EXPECT_EQ(media.audio.sampleRateHz, 44100);
  EXPECT_EQ(media.audio.channels, 2);
  // Matroska keeps time in milliseconds: half of one more on either end.
  EXPECT_NEAR(media.video.endSeconds, length, kFrameSeconds + 0.0005);
  EXPECT_NEAR(media.audio.endSeconds, length, kFrameSeconds + 0.0005);

  // In the run: the song's first sound is its first tick, one tick after
  // the start of playback, which follows the scene's first colours within a
  // frame; so it comes after the scene's first picture and no later than a
  // tick and a frame. Where in the frame it lands follows the song's loading
  // time, which is the song's size. Nothing is heard before it.
  const size_t scene = SceneStart(run);
  ASSERT_LT(scene, frames);
  const double sceneSeconds = static_cast<double>(run.memory.Frames()[scene].time) * 1e-9;
  const size_t audible = FirstAudible(run.memory.Audio());
  ASSERT_LT(audible, run.memory.Audio().size() / 2);
  const double audibleSeconds = static_cast<double>(audible) / 44100.0;
  EXPECT_GT(audibleSeconds, sceneSeconds);
  EXPECT_LT(audibleSeconds, sceneSeconds + kTickSeconds + kFrameSeconds);

  // In the file, as a player decodes it: the same frame and the same sample
  // at the same times.
  const test::DecodedMedia decoded = test::DecodeMedia(request.mediaPath);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frameSeconds.size(), frames);
  EXPECT_NEAR(decoded.frameSeconds[scene], sceneSeconds, 0.001);
  size_t heard = 0;
  while (heard < decoded.audio.size() && decoded.audio[heard] == 0.0f) ++heard;
  EXPECT_NEAR(decoded.audioStartSeconds + static_cast<double>(heard / 2) / decoded.audioRateHz,
              static_cast<double>(audible) / 44100.0, 0.001);
}

}  // namespace

namespace lossless {

// Each displayed frame as the recorder scales it for the lossless video,
// packed to the screen's red, green and blue, as a hash.
struct ScaledPictures final : machine::HostSink {
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 360;
  host::record::FrameScaler scaler{kWidth, kHeight, {host::PictureAspect::k4x3, host::record::PlaneColours::kGbr, false}};
  AVFrame* planes = nullptr;
  std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t{kWidth} * kHeight * 3);
  std::vector<uint64_t> hashes;
  ScaledPictures() {
    planes = av_frame_alloc();
    planes->format = AV_PIX_FMT_YUV444P;
    planes->width = kWidth;
    planes->height = kHeight;
    av_frame_get_buffer(planes, 0);
  }
  ~ScaledPictures() override { av_frame_free(&planes); }
  host::record::FrameCopy last;
  void OnFrame(const machine::VgaFrame& frame) override {
    // Most frames show what the one before showed.
    if (last.Holds() && last.SamePicture(frame)) {
      hashes.push_back(hashes.back());
      return;
    }
    last.Keep(frame);
    scaler.Scale(frame, *planes);
    size_t at = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        for (const int p : {2, 0, 1}) rgb[at++] = planes->data[p][y * planes->linesize[p] + x];
      }
    }
    hashes.push_back(host::HashBytes(rgb.data(), rgb.size()));
  }
};

}  // namespace lossless

// The whole run as a lossless video: every frame, decoded to RGB as a
// player shows it, is byte for byte the recorder's scaled picture of the
// VGA frame, and the FLAC sound is the WAV's samples, each of them.
TEST(WholeRunRecording, LosslessVideoIsEveryScaledPictureAndTheWavsSound) {
  const test::ScratchDir scratch("whole-lossless");
  RecordingRequest request;
  request.mediaPath = (scratch.path / "archive.mkv").string();
  request.soundPath = (scratch.path / "archive.wav").string();
  request.videoWidth = lossless::ScaledPictures::kWidth;
  request.videoHeight = lossless::ScaledPictures::kHeight;
  request.lossless = true;
  lossless::ScaledPictures expected;
  RecordedRun run;
  ASSERT_NO_FATAL_FAILURE(RunRecorded(request, run, &expected));
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.videoFrames, expected.hashes.size());

  size_t decodedFrames = 0, differing = 0;
  const test::DecodedMedia decoded = test::DecodeMedia(request.mediaPath, true, [&](const std::vector<uint8_t>& rgb) {
    if (decodedFrames >= expected.hashes.size() || host::HashBytes(rgb.data(), rgb.size()) != expected.hashes[decodedFrames]) {
      ++differing;
    }
    ++decodedFrames;
  });
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decodedFrames, expected.hashes.size());
  EXPECT_EQ(differing, 0u);

  const test::WavContents wav = test::ReadWav(request.soundPath);
  ASSERT_TRUE(wav.ok);
  ASSERT_EQ(decoded.audio.size(), wav.samples.size());
  size_t differentSamples = 0;
  for (size_t i = 0; i < wav.samples.size(); ++i) {
    differentSamples += static_cast<int>(decoded.audio[i] * 32768.0f) != wav.samples[i];
  }
  EXPECT_EQ(differentSamples, 0u);
}

// What video sites ask for, as the command line's preset asks for it (at a
// small size, the preset's own 2880 x 2160 being the options' concern):
// 60 fps, H.264 High in 4:2:0, AAC at 384 kbit/s within a tenth over the
// music, and the MP4's index before its data.
TEST(WholeRunRecording, WebPresetIsWhatVideoSitesAskFor) {
  const test::ScratchDir scratch("whole-web");
  const std::string path = (scratch.path / "upload.mp4").string();
  const std::string_view args[] = {"--preset", "web", "--record-size", "320x240", "--record", path};
  const host::CommandLine line = host::ParseCommandLine(args);
  ASSERT_TRUE(line.run) << line.stderrText;
  RecordedRun run;
  ASSERT_NO_FATAL_FAILURE(RunRecorded(line.options.recording, run));
  ASSERT_TRUE(run.finished);

  const test::MediaSummary media = test::ProbeMedia(path);
  ASSERT_TRUE(media.ok);
  EXPECT_EQ(media.video.rateNum, 60);
  EXPECT_EQ(media.video.rateDen, 1);
  EXPECT_EQ(media.video.profile, "High");
  EXPECT_EQ(media.video.pixelFormat, "yuv420p");
  EXPECT_EQ(media.audio.codec, "aac");
  // The music: from a second after the song's first sound to a second
  // before its last (the scene's end), where every AAC frame carries it.
  const std::vector<int16_t>& samples = run.memory.Audio();
  size_t lastAudible = samples.size() / 2;
  while (lastAudible > 0 && samples[2 * lastAudible - 1] == 0 && samples[2 * lastAudible - 2] == 0) --lastAudible;
  const double from = static_cast<double>(FirstAudible(samples)) / 44100 + 1;
  const double to = static_cast<double>(lastAudible) / 44100 - 1;
  ASSERT_GT(to, from + 20);
  int64_t bytes = 0;
  for (size_t i = 0; i < media.audio.packetSeconds.size(); ++i) {
    if (media.audio.packetSeconds[i] >= from && media.audio.packetSeconds[i] < to) bytes += media.audio.packetBytes[i];
  }
  EXPECT_NEAR(static_cast<double>(bytes) * 8 / (to - from) / 1000, 384, 38.4);
  const std::vector<std::string> boxes = test::TopLevelBoxes(path);
  EXPECT_LT(std::find(boxes.begin(), boxes.end(), "moov"), std::find(boxes.begin(), boxes.end(), "mdat"));
}
