/*
 * Checks the console sink, the fan-out sink and the texts that report a run's progress and result.
 * The console is fed bytes, frames and sound blocks by hand, and temporary files take its output
 * so that it can be read back and compared. The fan-out passes calls on to its sinks and joins
 * their answers, which scripted sinks with fixed answers and counters make visible. The progress
 * functions turn nanosecond counts into text and are compared as whole strings.
 */
#include "host/core/console_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/core/fan_out_sink.h"
#include "host/core/progress.h"

namespace host {
namespace {

// fgetc returns an int so that EOF stays apart from a byte 0xFF. The bytes are added one at a
// time, so a zero byte does not end the text.
std::string ReadBack(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(ConsoleHostTest, PassesStdoutBytesUnchangedAndCountsTheRun) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ConsoleHost console(file);
  const uint8_t credits[] = {'A', 0xB0, '\r', '\n', 0x00, 'z'};
  EXPECT_TRUE(console.OnStdout(credits, sizeof credits));
  // Writing zero bytes succeeds and adds nothing: the file holds the six bytes once.
  EXPECT_TRUE(console.OnStdout(credits, 0));
  EXPECT_EQ(ReadBack(file), std::string(reinterpret_cast<const char*>(credits), sizeof credits));

  const uint8_t pixels[320 * 200] = {};
  const uint8_t palette[768] = {};
  console.OnFrame({0, 14'000'000, true, 320, 200, pixels, palette});
  console.OnFrame({1, 28'000'000, true, 320, 200, pixels, palette});
  const int16_t samples[6] = {};
  // Six samples in three sound frames, two for each. The count goes by frames, so 3 is expected
  // and not 6.
  console.OnAudio({samples, 3, 0, 0, 44100});
  EXPECT_EQ(console.Frames(), 2u);
  EXPECT_EQ(console.LastFrameTime(), 28'000'000u);
  EXPECT_EQ(console.AudioFrames(), 3u);
  std::fclose(file);
}

// A file or a pipe gets the DOS bytes (above); a terminal gets them as text.
TEST(ConsoleHostTest, ATerminalGetsTheBytesAsUtf8Text) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    // The block destroys the console before the file is read, so the expected text includes
    // whatever it still writes at its end.
    ConsoleHost console(file, nullptr, /*terminalText=*/true);
    const uint8_t line[] = {'s', 'y', 'd', 0x84, '\r', '\n', 'x', '\r'};
    EXPECT_TRUE(console.OnStdout(line, sizeof line));
  }
  // 0x84 is ä in code page 437 and comes out as UTF-8. The CR before an LF goes, and the last CR,
  // with no LF after it, stays.
  EXPECT_EQ(ReadBack(file), "syd\u00E4\nx\r");
  std::fclose(file);
}

// Writes to /dev/full fail for lack of space. Nine bytes would fit into a stdio buffer and seem
// written, so the false result needs them to reach the device within the call.
TEST(ConsoleHostTest, AFailedWriteIsReported) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  ConsoleHost console(full);
  const uint8_t line[] = "credits\r\n";
  EXPECT_FALSE(console.OnStdout(line, sizeof line - 1));
  std::fclose(full);
}

TEST(ConsoleHostTest, StopsWhenTheFlagGoesUp) {
  std::atomic<bool> stop = false;
  ConsoleHost console(stdout, &stop);
  EXPECT_FALSE(console.StopRequested());
  stop = true;
  EXPECT_TRUE(console.StopRequested());
  EXPECT_FALSE(ConsoleHost(stdout).StopRequested());
}

class ScriptedSink final : public machine::HostSink {
 public:
  ScriptedSink(bool writes, bool stops) : writes_(writes), stops_(stops) {}
  void OnFrame(const machine::VgaFrame&) override { ++frames; }
  void OnAudio(const machine::AudioBlock&) override { ++blocks; }
  bool OnStdout(const uint8_t*, size_t count) override {
    // Counted before the scripted answer, so a write that reports failure counts as delivered too.
    bytes += count;
    return writes_;
  }
  void OnPortAccess(const machine::PortAccess&) override { ++accesses; }
  bool StopRequested() override {
    ++polls;
    return stops_;
  }
  int frames = 0, blocks = 0, accesses = 0, polls = 0;
  size_t bytes = 0;

 private:
  bool writes_, stops_;
};

TEST(FanOutSinkTest, EverySinkSeesEverythingAndAnyOneFailsOrStops) {
  struct Case {
    bool firstWrites, firstStops, secondWrites, secondStops;
  };
  for (const Case c : {Case{true, false, true, false}, Case{false, false, true, true}, Case{true, true, false, false}}) {
    ScriptedSink first(c.firstWrites, c.firstStops);
    ScriptedSink second(c.secondWrites, c.secondStops);
    // One sink comes in at construction and one through Add, so both ways are covered.
    FanOutSink fan{&first};
    fan.Add(second);
    const uint8_t bytes[4] = {};
    fan.OnFrame({});
    fan.OnAudio({});
    fan.OnPortAccess({});
    // A failure or a stop from the first sink must not cut the call short. In the second case the
    // first write fails, yet the second sink has to show its 4 bytes below.
    EXPECT_EQ(fan.OnStdout(bytes, 4), c.firstWrites && c.secondWrites);
    EXPECT_EQ(fan.StopRequested(), c.firstStops || c.secondStops);
    for (const ScriptedSink* s : {&first, &second}) {
      EXPECT_EQ(s->frames, 1);
      EXPECT_EQ(s->blocks, 1);
      EXPECT_EQ(s->accesses, 1);
      EXPECT_EQ(s->bytes, 4u);
      EXPECT_EQ(s->polls, 1);
    }
  }
}

// The arguments are the run's time, its whole length (0 when not known), the frames and the real
// time spent. Digits are cut, not rounded: 0.5 s in 2 s is a speed of 0.25 and shows as 0.2x. A
// real time of 0 gives 0.0x.
TEST(ProgressTest, LinesInTenthsWithoutFloatingPoint) {
  EXPECT_EQ(ProgressLine(93'499'999'999, 0, 6547, 7'600'000'000), "93.4 s, 6547 frames, 12.3x real time");
  EXPECT_EQ(ProgressLine(0, 0, 0, 0), "0.0 s, 0 frames, 0.0x real time");
  EXPECT_EQ(ProgressLine(500'000'000, 0, 35, 2'000'000'000), "0.5 s, 35 frames, 0.2x real time");
  // With the run's length known: the share done and the time left at the speed so far.
  EXPECT_EQ(ProgressLine(93'499'999'999, 176'400'000'000, 6547, 7'600'000'000),
            "93.4 s of 176.4 s (53%), 6547 frames, 12.3x real time, 7 s left");
  EXPECT_EQ(ProgressLine(0, 42'000'000'000, 0, 1'000'000), "0.0 s of 42.0 s (0%), 0 frames, 0.0x real time, time left not known yet");
  // A run may pass its expected length: the share stops at 100% and the time left at 0.
  EXPECT_EQ(ProgressLine(43'000'000'000, 42'000'000'000, 3000, 4'000'000'000),
            "43.0 s of 42.0 s (100%), 3000 frames, 10.7x real time, 0 s left");
  EXPECT_EQ(ProgressLine(47'100'000'000, 0, 3308, 97'000'000), "47.1 s, 3308 frames, 485x real time");
}

// The summary names what was written, the video's frames at its own rate,
// and a short run's time and speed in digits that mean something.
TEST(ProgressTest, SummarySaysWhatWasWrittenAndHowFast) {
  const auto line = [](RecordingSummary s) { return SummaryLine(s); };
  // The fields are run time, real time, whether there is a video, its frames and rate, whether
  // there is a WAV, then the numbers of frame files and screenshots. A false or a zero leaves its
  // part out of the line.
  RecordingSummary video{176'400'000'000, 14'200'000'000, true, 12367, VideoRate::kVga, false, 0, 0};
  EXPECT_EQ(line(video), "recorded 176.4 s: a video of 12367 frames at 70.086 fps; in 14.2 s (12.4x real time)");
  RecordingSummary camera{47'120'000'000, 4'500'000'000, true, 2833, VideoRate::k60, true, 0, 1};
  EXPECT_EQ(line(camera),
            "recorded 47.1 s: a video of 2833 frames at 60 fps, a WAV, 1 screenshot; in 4.5 s (10.4x real time)");
  // A real time below a second gets three decimals, as 0.065 s would be 0.0 with one. The speed,
  // 47.12 / 0.065 = 724.9, is cut to 724x.
  RecordingSummary sound{47'120'000'000, 65'000'000, false, 0, VideoRate::kVga, true, 0, 0};
  EXPECT_EQ(line(sound), "recorded 47.1 s: a WAV; in 0.065 s (724x real time)");
  RecordingSummary frames{47'120'000'000, 600'000'000, false, 0, VideoRate::kVga, false, 3308, 2};
  EXPECT_EQ(line(frames), "recorded 47.1 s: 3308 frame files, 2 screenshots; in 0.600 s (78.5x real time)");
  // With screenshots alone nothing counts as recorded, so the sentence changes to "ran".
  RecordingSummary shots{47'120'000'000, 140'000'000, false, 0, VideoRate::k50, false, 0, 2};
  EXPECT_EQ(line(shots), "ran 47.1 s for 2 screenshots in 0.140 s (336x real time)");
}

}  // namespace
}  // namespace host
