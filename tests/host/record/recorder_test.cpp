/*
 * Feeds synthetic runs of pictures and sound to a Recorder and checks the files it leaves. A test
 * fills in a RecordingRequest, usually lets RecordSynthetic open, feed and finish the recorder,
 * and then reads the output back with the functions of record_readers. Tests of failures and of
 * recorders dropped early call Open, Feed and Finish themselves, since RecordSynthetic counts a
 * failed Finish as a test failure. Tests work in their own ScratchDir, so a listing of it also
 * shows leftover files.
 */
#include "host/record/recorder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "host/record/record_readers.h"
#include "host/record/synthetic_run.h"

namespace {

namespace fs = std::filesystem;
using host::Recorder;
using host::RecordingRequest;

// About 14.27 ms, or 70.086 frames a second. Expected lengths and most time tolerances below are
// built from it.
constexpr double kFrameSeconds = 359200.0 / 25175000.0;

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
// Callers therefore have to check for null themselves.
std::unique_ptr<Recorder> OpenOrFail(const RecordingRequest& request) {
  std::string error;
  std::unique_ptr<Recorder> recorder = Recorder::Open(request, error);
  EXPECT_NE(recorder, nullptr) << error;
  return recorder;
}

bool RecordSynthetic(const RecordingRequest& request, test::SyntheticRun& run) {
  std::unique_ptr<Recorder> recorder = OpenOrFail(request);
  if (!recorder) return false;
  run.Feed(*recorder);
  // Checked before Finish: for a run of 0 frames this expects 0, though the finished video holds
  // one black frame.
  EXPECT_EQ(recorder->FramesWritten(), run.frames);
  std::string error;
  const bool ok = recorder->Finish(error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted to compare with a fixed
  // list. Subdirectories appear by name and are not entered.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RecorderWav, HoldsEverySampleTheCardPutOut) {
  const test::ScratchDir scratch("wav");
  const fs::path& dir = scratch.path;
  RecordingRequest request;
  request.mediaPath = (dir / "run.wav").string();
  test::SyntheticRun run;
  ASSERT_TRUE(RecordSynthetic(request, run));

  const test::WavContents wav = test::ReadWav(request.mediaPath);
  ASSERT_TRUE(wav.ok);
  EXPECT_EQ(wav.rateHz, 44100);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // Compares the length as well as the values, so a sample dropped or added at either end fails
  // too.
  EXPECT_EQ(wav.samples, run.audio);
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"run.wav"});  // no temporary file left
}

TEST(RecorderWav, WithoutCardIsSilenceAsLongAsThePicture) {
  const test::ScratchDir scratch("wav-nocard");
  const fs::path& dir = scratch.path;
  RecordingRequest request;
  request.mediaPath = (dir / "run.wav").string();
  test::SyntheticRun run;
  run.card = false;
  ASSERT_TRUE(RecordSynthetic(request, run));

  const test::WavContents wav = test::ReadWav(request.mediaPath);
  ASSERT_TRUE(wav.ok);
  const double seconds = static_cast<double>(wav.samples.size() / 2) / 44100.0;
  // A frame lasts about 629.22 samples at 44100 Hz, so the total is seldom a whole number; one
  // sample of rounding is allowed.
  EXPECT_NEAR(seconds, static_cast<double>(run.frames) * kFrameSeconds, 1.0 / 44100);
  // all_of is true for an empty list too; the length check above rules that case out.
  EXPECT_TRUE(std::all_of(wav.samples.begin(), wav.samples.end(), [](int16_t s) { return s == 0; }));
}

TEST(RecorderPng, EveryFrameNumberedWithItsColours) {
  const test::ScratchDir scratch("frames");
  const fs::path& dir = scratch.path;
  RecordingRequest request;
  request.framesDir = (dir / "frames").string();  // made by the recorder
  test::SyntheticRun run;
  run.frames = 50;
  run.textModeFirst = true;
  ASSERT_TRUE(RecordSynthetic(request, run));

  const std::vector<std::string> names = FilesIn(request.framesDir);
  // Stops the test when it fails, since front and back below need a list that is not empty.
  ASSERT_EQ(names.size(), 50u);
  EXPECT_EQ(names.front(), "000000.png");
  EXPECT_EQ(names.back(), "000049.png");

  // The expected colours are 6-bit values spread over the full 8-bit range, not just multiplied by
  // four: 10, 20, 30 and 63 give 40, 81, 121 and 255, where four times would give 40, 80, 120 and
  // 252. In row 0 of frame 20 the first 20 pixels have colour 2, so x = 5 lies inside them and x =
  // 25 outside.
  struct Case {
    const char* name;
    int width, height;
    int x, y;
    uint8_t r, g, b;
  } cases[] = {
      {"000005.png", 720, 400, 2, 0, 40, 81, 121},    // text mode: its picture, at its size
      {"000005.png", 720, 400, 719, 399, 0, 0, 0},
      {"000020.png", 320, 200, 5, 0, 40, 81, 121},    // colour 2 (10, 20, 30) widened
      {"000020.png", 320, 200, 25, 0, 0, 0, 0},       // colour 0
      {"000045.png", 320, 200, 100, 100, 255, 255, 255},  // 63 becomes 255
  };
  for (const Case& c : cases) {
    const test::PngContents png = test::ReadPng((fs::path(request.framesDir) / c.name).string());
    ASSERT_TRUE(png.ok) << c.name;
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
    const uint8_t* p = png.Pixel(c.x, c.y);
    // Widened to int so that a failure prints numbers; gtest would show uint8_t values as
    // characters. The parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{c.r, c.g, c.b}))
        << c.name << " at " << c.x << "," << c.y;
  }
  // Each file gives its pixels the shape they had on the 4:3 monitor: 6
  // across to 5 down per unit (a pixel 5 wide, 6 tall) in mode 13h, 27 to
  // 20 on the text screen; unit 0, the aspect ratio alone.
  const std::vector<uint8_t> graphicsShape = {0, 0, 0, 6, 0, 0, 0, 5, 0};
  // pHYs holds two 4-byte big-endian counts, pixels per unit across and down, then the unit. For
  // 720 x 400 on a 4:3 screen a pixel is (4/3) / (720/400) = 20/27 as wide as tall, hence 27
  // across to 20 down; 320 x 200 gives 5/6 in the same way.
  const std::vector<uint8_t> textShape = {0, 0, 0, 27, 0, 0, 0, 20, 0};
  EXPECT_EQ(test::PngChunk((fs::path(request.framesDir) / "000020.png").string(), "pHYs"), graphicsShape);
  EXPECT_EQ(test::PngChunk((fs::path(request.framesDir) / "000005.png").string(), "pHYs"), textShape);
}

// Row 0 of a synthetic frame has n pixels of colour 2: the frame's number.
int FrameNumberShown(const test::PngContents& png) {
  // Colour 2 has 40 as its red value and colour 0 has 0, so the count stops at the first pixel
  // after the run. Frame 7 gives 7, and frame 0 gives 0.
  int n = 0;
  while (n < png.width && png.Pixel(n, 0)[0] == 40) ++n;
  return n;
}

TEST(RecorderScreenshot, ShowsTheFrameOnDisplayAtItsTime) {
  const test::ScratchDir scratch("shots");
  const fs::path& dir = scratch.path;
  struct Case {
    machine::VirtualTime time;
    int frame;
  } cases[] = {
      {0, 0},                                 // before the first retrace: the first frame
      {test::RetraceTime(7), 7},              // at a retrace: the frame it delivers
      {test::RetraceTime(7) - 1, 6},          // just before it: the one before
      {test::RetraceTime(30) + 5'000'000, 30},
      {test::RetraceTime(49) + 14'000'000, 49},  // after the last retrace, still on screen
  };
  // One request holds every shot, and its times are not in order: the third lies just before the
  // second. Shot i is checked against case i by its file name.
  RecordingRequest request;
  for (size_t i = 0; i < std::size(cases); ++i) {
    request.screenshots.push_back({cases[i].time, (dir / ("shot" + std::to_string(i) + ".png")).string()});
  }
  test::SyntheticRun run;
  run.frames = 50;
  ASSERT_TRUE(RecordSynthetic(request, run));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const test::PngContents png = test::ReadPng(request.screenshots[i].path);
    ASSERT_TRUE(png.ok) << i;
    EXPECT_EQ(FrameNumberShown(png), cases[i].frame) << "case " << i;
  }
  // A pixel 5 wide to 6 tall, as on the monitor.
  EXPECT_EQ(test::PngChunk(request.screenshots[1].path, "pHYs"), (std::vector<uint8_t>{0, 0, 0, 6, 0, 0, 0, 5, 0}));
}

// A time past the end can't be known when the recorder is opened, so Open has to succeed and the
// error has to come from Finish, naming the file that was not made.
TEST(RecorderScreenshot, AfterTheRunIsAnErrorAndNoFile) {
  const test::ScratchDir scratch("shot-late");
  const fs::path& dir = scratch.path;
  RecordingRequest request;
  // The run below has 50 frames, so the retrace numbered 200 never comes.
  request.screenshots.push_back({test::RetraceTime(200), (dir / "late.png").string()});
  std::unique_ptr<Recorder> recorder = OpenOrFail(request);
  ASSERT_TRUE(recorder);
  test::SyntheticRun run;
  run.frames = 50;
  run.Feed(*recorder);
  std::string error;
  EXPECT_FALSE(recorder->Finish(error));
  EXPECT_NE(error.find("late.png"), std::string::npos) << error;
  EXPECT_TRUE(FilesIn(dir).empty());
}

// The video is checked as a player sees it: both streams, their rates and
// lengths, and when the picture and the sound begin.
struct MediaCase {
  // Its ending selects the container; the name also goes into the scratch directory and the test's
  // name.
  const char* file;
  const char* audioCodec;
  // When false the audio has to be silent throughout, and the check of when the sound starts is
  // skipped.
  bool card;
};

// Without it gtest prints the case's bytes, padding and all, and valgrind
// reports the read of the uninitialised padding.
void PrintTo(const MediaCase& c, std::ostream* os) { *os << c.file; }

// The parameterised tests run as Containers/RecorderMedia, so the plain TEST further down can use
// the name RecorderMedia as well.
class RecorderMedia : public testing::TestWithParam<MediaCase> {};

// First compares what the container says about its streams, then decodes it and checks that the
// picture turns light and the sound starts at the same moment, to within a frame.
TEST_P(RecorderMedia, FramesRatesLengthsAndSync) {
  const MediaCase& c = GetParam();
  const test::ScratchDir scratch(std::string("media-") + c.file);
  const fs::path& dir = scratch.path;
  RecordingRequest request;
  request.mediaPath = (dir / c.file).string();
  request.videoWidth = 320;
  request.videoHeight = 240;
  test::SyntheticRun run;
  run.card = c.card;
  ASSERT_TRUE(RecordSynthetic(request, run));
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{c.file});

  const test::MediaSummary media = test::ProbeMedia(request.mediaPath);
  ASSERT_TRUE(media.ok);
  EXPECT_EQ(media.video.codec, "h264");
  EXPECT_EQ(media.video.width, 320);
  EXPECT_EQ(media.video.height, 240);
  // One packet per frame, so neither a dropped nor a repeated frame gets by.
  EXPECT_EQ(media.video.packets, static_cast<int64_t>(run.frames));
  EXPECT_NEAR(static_cast<double>(media.video.rateNum) / media.video.rateDen, 25175000.0 / 359200.0, 0.001);
  EXPECT_EQ(media.audio.codec, c.audioCodec);
  EXPECT_EQ(media.audio.sampleRateHz, 44100);
  EXPECT_EQ(media.audio.channels, 2);
  const double length = static_cast<double>(run.frames) * kFrameSeconds;
  EXPECT_NEAR(media.video.endSeconds, length, kFrameSeconds);
  EXPECT_NEAR(media.audio.endSeconds, length, kFrameSeconds);

  const test::DecodedMedia decoded = test::DecodeMedia(request.mediaPath);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.frameSeconds.size(), run.frames);
  // Finds the first frame whose mean luma reaches 128. If there is none, light ends as the number
  // of frames and the comparison fails.
  size_t light = 0;
  while (light < decoded.frameLuma.size() && decoded.frameLuma[light] < 128) ++light;
  ASSERT_EQ(light, run.lightFrame);
  // The threshold is 0.05 and not 0 because AAC is lossy and can leave faint noise where the input
  // was silent.
  size_t loud = 0;
  while (loud < decoded.audio.size() && std::fabs(decoded.audio[loud]) < 0.05f) ++loud;
  if (!c.card) {
    EXPECT_EQ(loud, decoded.audio.size());  // silent throughout
    return;
  }
  ASSERT_LT(loud, decoded.audio.size());
  // loud counts interleaved values, so half of it is the sample's position: 88200 at 44100 Hz is
  // one second. The stream's own start is added, as its first sample need not be at time 0.
  const double soundStart = decoded.audioStartSeconds + static_cast<double>(loud / 2) / decoded.audioRateHz;
  EXPECT_NEAR(soundStart, decoded.frameSeconds[light], kFrameSeconds);
}

INSTANTIATE_TEST_SUITE_P(Containers, RecorderMedia,
                         testing::Values(MediaCase{"run.mkv", "flac", true}, MediaCase{"run.mp4", "aac", true},
                                         MediaCase{"nocard.mkv", "flac", false}),
                         [](const testing::TestParamInfo<MediaCase>& param) {
                           // gtest accepts just letters, digits and underscores in these names, so
                           // run.mkv becomes run_mkv. They must also differ from one another.
                           std::string name = param.param.file;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// A run that ends before its first retrace (a heap too small) showed
// nothing: its video is one black frame of the asked size, which players
// open, with a frame of silence beside it.
TEST(RecorderMedia, EndedBeforeTheFirstRetraceHoldsOneBlackFrame) {
  for (const char* file : {"none.mkv", "none.mp4"}) {
    SCOPED_TRACE(file);
    // Made inside the loop, so the directory is removed before the next round uses the same name.
    const test::ScratchDir scratch("no-frame");
    RecordingRequest request;
    request.mediaPath = (scratch.path / file).string();
    request.videoWidth = 96;
    request.videoHeight = 64;
    test::SyntheticRun run;
    run.frames = 0;
    ASSERT_TRUE(RecordSynthetic(request, run));
    const test::MediaSummary media = test::ProbeMedia(request.mediaPath);
    ASSERT_TRUE(media.ok);
    EXPECT_EQ(media.video.width, 96);
    EXPECT_EQ(media.video.height, 64);
    EXPECT_EQ(media.video.packets, 1);
    EXPECT_GT(media.audio.packets, 0);
    const test::DecodedMedia decoded = test::DecodeMedia(request.mediaPath);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.frameLuma.size(), 1u);
    // Not compared with 0, because black in limited-range video has a luma of 16.
    EXPECT_LT(decoded.frameLuma[0], 20);
  }
}

// The two rounds differ in their paths alone, so a path or the time of day written into a file
// would show up here.
TEST(RecorderOutputs, SameRunGivesSameBytes) {
  const test::ScratchDir scratch("same");
  const fs::path& dir = scratch.path;
  std::string wav[2], png[2];
  for (int i = 0; i < 2; ++i) {
    RecordingRequest request;
    request.mediaPath = (dir / ("run" + std::to_string(i) + ".wav")).string();
    request.framesDir = (dir / ("frames" + std::to_string(i))).string();
    test::SyntheticRun run;
    run.frames = 45;
    ASSERT_TRUE(RecordSynthetic(request, run));
    wav[i] = test::ReadBytes(request.mediaPath);
    png[i] = test::ReadBytes((fs::path(request.framesDir) / "000044.png").string());
  }
  // ReadBytes gives an empty string for a file that is not there, and two missing files would
  // compare as equal.
  EXPECT_FALSE(wav[0].empty());
  EXPECT_EQ(wav[0], wav[1]);
  EXPECT_FALSE(png[0].empty());
  EXPECT_EQ(png[0], png[1]);
}

// One run feeds the video, the numbered frames, a screenshot and a separate WAV, and none may
// disturb another.
TEST(RecorderOutputs, SeveralAtOnce) {
  const test::ScratchDir scratch("several");
  const fs::path& dir = scratch.path;
  RecordingRequest request;
  request.mediaPath = (dir / "run.mkv").string();
  request.videoWidth = 320;
  request.videoHeight = 240;
  request.framesDir = (dir / "frames").string();
  request.screenshots.push_back({test::RetraceTime(3), (dir / "shot.png").string()});
  request.soundPath = (dir / "run.wav").string();
  test::SyntheticRun run;
  run.frames = 20;
  ASSERT_TRUE(RecordSynthetic(request, run));
  // The names are in sorted order, as FilesIn returns them; frames is the directory, whose
  // contents are counted next.
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"frames", "run.mkv", "run.wav", "shot.png"}));
  EXPECT_EQ(FilesIn(request.framesDir).size(), 20u);
  // The WAV beside the video holds the same sound as one recorded alone.
  const test::WavContents wav = test::ReadWav(request.soundPath);
  ASSERT_TRUE(wav.ok);
  EXPECT_EQ(wav.samples, run.audio);
}

// A run cut short (Ctrl+C) is finished like any other: a playable file of
// what was recorded. A recorder dropped without Finish leaves nothing.
TEST(RecorderOutputs, CutShortIsPlayableDroppedLeavesNothing) {
  const test::ScratchDir scratch("cut");
  const fs::path& dir = scratch.path;
  RecordingRequest request;
  request.mediaPath = (dir / "cut.mp4").string();
  request.videoWidth = 320;
  request.videoHeight = 240;
  test::SyntheticRun run;
  run.frames = 7;
  ASSERT_TRUE(RecordSynthetic(request, run));
  EXPECT_EQ(test::ProbeMedia(request.mediaPath).video.packets, 7);

  RecordingRequest dropped;
  dropped.mediaPath = (dir / "dropped.mkv").string();
  dropped.framesDir = (dir / "frames").string();
  dropped.screenshots.push_back({test::RetraceTime(100), (dir / "shot.png").string()});
  {
    std::unique_ptr<Recorder> recorder = OpenOrFail(dropped);
    ASSERT_TRUE(recorder);
    test::SyntheticRun partial;
    partial.frames = 5;
    partial.Feed(*recorder);
  }
  // The frames folder itself stays, but there is no dropped.mkv, no shot.png and no temporary file
  // next to them.
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"cut.mp4", "frames"}));
}

// The rows of the table below fill the request by position and stop at the video height, so the
// sound path is set by name here.
RecordingRequest WithSound(const std::string& media, const std::string& sound) {
  RecordingRequest request;
  request.mediaPath = media;
  request.soundPath = sound;
  return request;
}

TEST(RecorderErrors, PathsThatCannotBeWrittenAreRefusedAtOpen) {
  const test::ScratchDir scratch("bad");
  const fs::path& dir = scratch.path;
  const std::string missing = (dir / "no" / "such" / "dir").string();
  // A plain file, used below as the parent of a frames directory, and a directory named like a
  // video give two paths that exist but cannot serve.
  std::ofstream((dir / "plain").string()) << "x";
  fs::create_directory(dir / "d.mp4");
  struct Case {
    const char* what;
    RecordingRequest request;
    // A piece of the message that has to appear, so a refusal for another reason does not pass.
    const char* mention;
  } cases[] = {
      {"wav in a missing dir", {missing + "/a.wav", "", {}, 1440, 1080}, "No such file or directory"},
      {"mkv in a missing dir", {missing + "/a.mkv", "", {}, 1440, 1080}, "No such file or directory"},
      {"mp4 that is a directory", {(dir / "d.mp4").string(), "", {}, 1440, 1080}, "Is a directory"},
      {"unknown kind", {(dir / "a.avi").string(), "", {}, 1440, 1080}, ".mkv, .mp4 or .wav"},
      {"odd video size", {(dir / "a.mkv").string(), "", {}, 321, 240}, "even"},
      {"frames under a file", {"", (dir / "plain" / "frames").string(), {}, 1440, 1080}, "frames"},
      // As --record: the directory itself is made, never its parents.
      {"frames in a missing dir", {"", missing, {}, 1440, 1080}, "No such file or directory"},
      {"screenshot in a missing dir", {"", "", {{0, missing + "/s.png"}}, 1440, 1080}, "s.png"},
      {"sound beside a sound", WithSound((dir / "a.wav").string(), (dir / "b.wav").string()), "a .wav"},
      {"video beside a video", WithSound((dir / "a.mkv").string(), (dir / "b.mkv").string()), "a .wav"},
  };
  for (const Case& c : cases) {
    // New for each case, so text left from the one before cannot satisfy the search.
    std::string error;
    EXPECT_EQ(Recorder::Open(c.request, error), nullptr) << c.what;
    EXPECT_NE(error.find(c.mention), std::string::npos) << c.what << ": " << error;
    // The message has to fit on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
  // Just the two entries made by the test itself are left: a refused Open cleans up whatever it
  // had begun.
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"d.mp4", "plain"}));
}

// A folder of frames from an earlier run is refused, or, with the run's
// leave, emptied of them first, so that it ends with this run's frames and
// whatever else it held; a second run cannot write into a folder that one is
// writing; a folder made for a run that could not start is removed again.
TEST(RecorderFrames, AFolderHoldsOneRunsFramesOnly) {
  const test::ScratchDir scratch("frames-folder");
  const fs::path frames = scratch.path / "frames";
  fs::create_directory(frames);
  // These four count as frames of an earlier run: six or seven digits with .png, and a temporary
  // file with eight characters before .part. The message below names the first and says 3 more.
  const std::vector<std::string> stale = {"000000.png", "000007.png", "1234567.png", "000003.png.AbCd1234.part"};
  // These look similar but have to survive: four digits, another ending, no number, and a
  // temporary name with a single character before .part.
  const std::vector<std::string> others = {"1234.png", "000001.png.bak", "notes.txt", "000002.png.x.part"};
  for (const std::string& name : stale) std::ofstream((frames / name).string()) << "stale";
  for (const std::string& name : others) std::ofstream((frames / name).string()) << "keep";
  RecordingRequest request;
  request.framesDir = frames.string();

  std::string error;
  EXPECT_EQ(Recorder::Open(request, error), nullptr);
  EXPECT_EQ(error, "cannot write frames to " + frames.string() +
                       ": it holds frames of an earlier run (000000.png and 3 more); --overwrite removes them first");
  // A refusal removes nothing, so all eight files are still there.
  EXPECT_EQ(FilesIn(frames).size(), stale.size() + others.size());

  request.overwriteFrames = true;
  {
    std::unique_ptr<Recorder> first = OpenOrFail(request);
    ASSERT_NE(first, nullptr);
    // Leave to overwrite does not extend to a folder in use: first still holds it, though no frame
    // has been fed yet.
    EXPECT_EQ(Recorder::Open(request, error), nullptr) << "a second run while the first writes";
    EXPECT_EQ(error, "cannot write frames to " + frames.string() + ": another run is writing its frames there");
    test::SyntheticRun run;
    run.frames = 3;
    run.Feed(*first);
    ASSERT_TRUE(first->Finish(error)) << error;
  }
  // The files that are not frames plus the 3 new ones. 000000.png was also a stale name, so here
  // it has to be the new run's file.
  std::vector<std::string> expected = others;
  for (const char* name : {"000000.png", "000001.png", "000002.png"}) expected.push_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(frames), expected);
  // Comes after the listing, because opening with overwriteFrames set clears the frames. The
  // recorder made here is dropped at the end of the statement.
  EXPECT_EQ(OpenOrFail(request) != nullptr, true) << "the lock goes with its run";

  RecordingRequest failing;
  failing.framesDir = (scratch.path / "made").string();
  // Its folder does not exist, so Open fails although the frames folder could be made; that folder
  // must then be gone again.
  failing.screenshots.push_back({0, (scratch.path / "no" / "s.png").string()});
  EXPECT_EQ(Recorder::Open(failing, error), nullptr);
  EXPECT_FALSE(fs::exists(scratch.path / "made"));
}

// On Linux, writing to /dev/full fails with "No space left on device", which stands in for a full
// disk. The error may come from Open or, once frames are fed, from Finish; the checks after the if
// cover both.
TEST(RecorderErrors, FullDiskStopsTheRunWithOneLine) {
  struct Case {
    const char* what;
    RecordingRequest request;
  } cases[] = {
      {"wav", {"/dev/full", "", {}, 1440, 1080}},
      {"mkv", {"", "", {}, 320, 240}},
      {"mp4", {"", "", {}, 320, 240}},
      {"screenshot", {"", "", {{0, "/dev/full"}}, 1440, 1080}},
  };
  // A device keeps its name, so the kind comes from a link to it.
  const test::ScratchDir scratch("full");
  const fs::path& dir = scratch.path;
  for (const char* name : {"full.wav", "full.mkv", "full.mp4"}) fs::create_symlink("/dev/full", dir / name);
  cases[0].request.mediaPath = (dir / "full.wav").string();
  cases[1].request.mediaPath = (dir / "full.mkv").string();
  cases[2].request.mediaPath = (dir / "full.mp4").string();

  for (const Case& c : cases) {
    std::string error;
    std::unique_ptr<Recorder> recorder = Recorder::Open(c.request, error);
    if (recorder) {
      test::SyntheticRun run;
      // About 4.3 seconds of frames, so that a failure which does not show at Open has time to
      // appear while writing.
      run.frames = 300;
      // The machine polls at every retrace and stops when asked.
      struct Stopping : machine::HostSink {
        // Passes the run on to the recorder but holds frames back once a stop is requested, since
        // Feed is given no other way to end early. Sound is still passed on.
        Recorder& r;
        explicit Stopping(Recorder& rec) : r(rec) {}
        void OnFrame(const machine::VgaFrame& f) override {
          if (!r.StopRequested()) r.OnFrame(f);
        }
        void OnAudio(const machine::AudioBlock& b) override { r.OnAudio(b); }
      } stopping(*recorder);
      run.Feed(stopping);
      EXPECT_FALSE(recorder->Finish(error)) << c.what;
      // Failed has to agree with Finish, so that a caller can ask either of them.
      EXPECT_TRUE(recorder->Failed()) << c.what;
    }
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
}

}  // namespace
