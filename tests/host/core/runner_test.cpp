#include "host/core/runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo/demo_sequence.h"
#include "host/core/options.h"
#include "host/core/presentation_song_notes.h"
#include "host/core/run_length.h"
#include "host/memory/memory_host.h"
#include "platform/machine/vga_font.h"
#include "support/mod_builder.h"

namespace host {
namespace {

struct RunCase {
  std::vector<std::string_view> args;
  int exitCode;
  bool credits;
  bool sound;
};

// The command line reaches the run: each option changes what the PC is.
TEST(RunnerTest, OptionsBuildThePcThatThePresentationRunsOn) {
  const std::vector<RunCase> cases = {
      {{"--clock", "12:34:56"}, 0, true, true},
      {{"--clock", "12:34:56", "--gus-port", "none"}, 0, true, false},
      {{"--clock", "12:34:56", "--heap-kb", "64"}, kExitHeapOverflow, false, false},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine line = ParseCommandLine(c.args);
    ASSERT_TRUE(line.run);
    MemoryHost host;
    const machine::RunResult result = RunPresentation(line.options.MachineConfig({}), host);
    EXPECT_FALSE(result.stoppedByHost);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(host.Stdout().ends_with("\r\n"), c.credits);
    bool audible = false;
    for (int16_t sample : host.Audio()) audible = audible || sample != 0;
    EXPECT_EQ(audible, c.sound);
  }
}

TEST(RunnerTest, EachRunStartsFromAFreshProgramImage) {
  const CommandLine line = ParseCommandLine(std::vector<std::string_view>{"--clock", "01:02:03"});
  MemoryHost first;
  MemoryHost second;
  ASSERT_EQ(RunPresentation(line.options.MachineConfig({}), first).exitCode, 0);
  ASSERT_EQ(RunPresentation(line.options.MachineConfig({}), second).exitCode, 0);
  EXPECT_EQ(first.RunHash(), second.RunHash());
}

// What the audience saw last: the DOS prompt's screen with the credits on
// it, in the text font, lingering for the time asked for. Each cell is
// checked against the font and the text the teletype put there, so a fault
// in the page, the console or the picture shows.
TEST(RunnerTest, TheRunEndsOnTheCreditsInTheTextFontWithThePromptUnderThem) {
  const CommandLine line = ParseCommandLine(std::vector<std::string_view>{"--clock", "12:34:56"});
  MemoryHost host;
  const machine::RunResult result = RunPresentation(line.options.MachineConfig({}), host, 5'000'000'000);
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_FALSE(result.stoppedByHost);

  // Mode 03h homed the cursor; the credits took rows 0..7, DOS's line end
  // row 8, and its prompt waits on row 9.
  const std::vector<std::string> kRows = {
      "",
      "sammalkuu vallitta - syd\x84mell\x84",
      "loving code by zuvo",
      "caring music by umo",
      "happy graphics by zuvo",
      "",
      "tes loves kopu",
      "",
      "",
      "C:\\>",
  };
  const auto& frames = host.Frames();
  size_t textAtEnd = 0;
  while (textAtEnd < frames.size() && !frames[frames.size() - 1 - textAtEnd].graphicsMode) ++textAtEnd;
  EXPECT_GE(textAtEnd, 350u) << "5 s of frames at 70.086 Hz";
  EXPECT_LT(textAtEnd, 360u);
  const FrameRecord& last = frames.back();
  ASSERT_EQ(last.width, 720);
  ASSERT_EQ(last.height, 400);
  const bool cursorShown = last.number % 16 < 8;
  const std::vector<uint8_t>& pixels = host.LastPixels();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const std::string text = row < static_cast<int>(kRows.size()) ? kRows[static_cast<size_t>(row)] : "";
      const auto code = static_cast<uint8_t>(column < static_cast<int>(text.size()) ? text[static_cast<size_t>(column)] : ' ');
      const bool cursorCell = row == 9 && column == 4;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) {
          bool ink = x < 8 && (machine::vgaFont8x16[code * 16 + y] & (0x80 >> x)) != 0;
          if (cursorCell && cursorShown && (y == 13 || y == 14)) ink = true;
          const size_t at = static_cast<size_t>((row * 16 + y) * 720 + column * 9 + x);
          ASSERT_EQ(pixels[at], ink ? 7 : 0) << "row " << row << ", column " << column << ", dot " << x << "," << y;
        }
      }
    }
  }
  // Light grey on black, as the text mode's colours 7 and 0 give them.
  EXPECT_EQ(host.LastPalette()[3 * 7], 0x2A);
  EXPECT_EQ(host.LastPalette()[0], 0);
  // The bytes on standard output are DOS's own, the prompt not among them.
  EXPECT_EQ(host.Stdout().size(), 120u);
  EXPECT_EQ(host.Stdout().find("C:\\>"), std::string::npos);
}

// A looped note that sounds from the song's first tick until StopPlayback
// at the scene's end; speed and tempo from row 0.
std::vector<uint8_t> SteadySong(uint8_t speed, uint8_t tempo) {
  test::ModBuilder song("M.K.");
  std::vector<uint8_t> square(64);
  for (size_t i = 0; i < square.size(); ++i) square[i] = i < 32 ? 0x40 : 0xC0;
  song.Instrument(1, {.data = square, .loopStartWords = 0, .loopLengthWords = 32});
  song.Orders({0}).Cell(0, 0, 0, {.period = 428, .instrument = 1, .effect = 0xF, .param = speed});
  song.Cell(0, 0, 1, {.effect = 0xF, .param = tempo});
  return song.Build();
}

// Seconds from the first sounding sample to the last.
double SoundingSeconds(const MemoryHost& host) {
  const std::vector<int16_t>& audio = host.Audio();
  size_t first = audio.size(), last = 0;
  for (size_t i = 0; i < audio.size(); ++i) {
    if (audio[i] == 0) continue;
    first = std::min(first, i);
    last = i;
  }
  return first < last ? double(last - first) / 2 / host.AudioRateHz() : 0;
}

// The scene ends with the first row 62 that starts after tick 1500, so a
// song of another speed and tempo ends it at another time: at speed 3 rows
// start on ticks 1 + 3 r and row 62 of the eighth pass on tick 1531; at speed
// 4 (tempo 150, 60 ticks a second) row 62 of the sixth pass on tick 1529.
TEST(RunnerTest, AnotherSongPlaysInTheSceneAndEndsItOnItsRow62) {
  const CommandLine line = ParseCommandLine(std::vector<std::string_view>{"--clock", "12:00:00"});
  ASSERT_TRUE(line.run);
  struct Case {
    std::vector<uint8_t> song;
    double seconds;
  } cases[] = {
      {SteadySong(3, 125), 1530 * 23863.0 / 1193182},
      {SteadySong(4, 150), 23863.0 / 1193182 + 1527 * 19886.0 / 1193182},
  };
  MemoryHost builtIn;
  ASSERT_EQ(RunPresentation(line.options.MachineConfig({}), builtIn).exitCode, 0);
  for (const Case& c : cases) {
    MemoryHost host;
    const machine::RunResult result = RunPresentation(line.options.MachineConfig({}), host, 0, &c.song);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(host.Stdout(), builtIn.Stdout());
    EXPECT_NEAR(SoundingSeconds(host), c.seconds, 0.01);  // half a tick
    EXPECT_NE(host.Audio(), builtIn.Audio());
  }
  // The song is replaced for that run only.
  MemoryHost again;
  ASSERT_EQ(RunPresentation(line.options.MachineConfig({}), again).exitCode, 0);
  EXPECT_EQ(again.RunHash(), builtIn.RunHash());
}

TEST(RunnerTest, ASongTheLoaderRefusesGivesASilentScene) {
  const CommandLine line = ParseCommandLine(std::vector<std::string_view>{"--clock", "12:00:00"});
  const machine::MachineConfig config = line.options.MachineConfig({});
  const std::vector<uint8_t> nine = test::ModBuilder("9CHN").Build();
  MemoryHost host;
  EXPECT_EQ(RunPresentation(config, host, 0, &nine).exitCode, 0);
  EXPECT_TRUE(host.Stdout().ends_with("tes loves kopu\r\n\r\n"));
  EXPECT_EQ(SoundingSeconds(host), 0);
  // An empty file is a song of nothing, never the built-in song.
  const std::vector<uint8_t> empty;
  MemoryHost emptyHost;
  EXPECT_EQ(RunPresentation(config, emptyHost, 0, &empty).exitCode, 0);
  EXPECT_EQ(SoundingSeconds(emptyHost), 0);

  const std::vector<std::string> notes = NotesOnPresentationSong(config, nine).notes;
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("names more than 8 channels"), std::string::npos) << notes[0];
  EXPECT_NE(notes[0].find("the scene runs without its song"), std::string::npos);
  const PresentationSongNotes steady = NotesOnPresentationSong(config, SteadySong(3, 125));
  EXPECT_TRUE(steady.notes.empty());
  EXPECT_TRUE(steady.sceneEnds);

  // Five samples that the header makes 60000 bytes long, on a 256 KB card.
  test::ModBuilder wide("M.K.");
  for (int n = 1; n <= 5; ++n) wide.Instrument(n, {.data = {1, 2}, .lengthWords = 30000});
  std::vector<uint8_t> wideBytes = wide.Build();
  wideBytes.resize(4000);
  machine::MachineConfig smallCard = config;
  smallCard.gusMemoryBytes = 256 * 1024;
  const std::vector<std::string> cardNotes = NotesOnPresentationSong(smallCard, wideBytes).notes;
  ASSERT_EQ(cardNotes.size(), 1u);
  EXPECT_NE(cardNotes[0].find("bytes are missing; the samples past the card's end"), std::string::npos)
      << cardNotes[0];
}

// A run that has not ended by the limit stops at the first retrace at or
// past it; one that ended before keeps its whole final screen, which the
// limit does not count.
TEST(RunnerTest, ATimeLimitStopsOnlyAProgramStillRunning) {
  const CommandLine line = ParseCommandLine(std::vector<std::string_view>{"--clock", "12:00:00"});
  const machine::MachineConfig config = line.options.MachineConfig({});
  const machine::VirtualTime second = machine::kNanosecondsPerSecond;
  const machine::VirtualTime end = RunLength(config, 0);
  ASSERT_GT(end, 40 * second);

  MemoryHost stopped;
  const LimitedRun cut = RunPresentationWithin(config, stopped, 5 * second, nullptr, 30 * second);
  EXPECT_TRUE(cut.limitReached);
  EXPECT_TRUE(cut.result.stoppedByHost);
  EXPECT_GE(stopped.Frames().back().time, 30 * second);
  EXPECT_LT(stopped.Frames().back().time, 30 * second + second / 50);
  EXPECT_EQ(stopped.Stdout(), "");
  EXPECT_EQ(RunLength(config, 5 * second, nullptr, 30 * second), stopped.Frames().back().time);

  MemoryHost whole;
  const LimitedRun ended = RunPresentationWithin(config, whole, 5 * second, nullptr, end + second);
  EXPECT_FALSE(ended.limitReached);
  EXPECT_FALSE(ended.result.stoppedByHost);
  EXPECT_GE(whole.Frames().back().time, end + 5 * second - second / 50);
}

TEST(RunnerTest, ASongThatNeverReachesRow62IsNamedBeforeTheRun) {
  const CommandLine line = ParseCommandLine(std::vector<std::string_view>{"--clock", "12:00:00"});
  test::ModBuilder song("M.K.");
  song.Orders({0}).Cell(0, 40, 0, {.effect = 0xD});
  const PresentationSongNotes found = NotesOnPresentationSong(line.options.MachineConfig({}), song.Build());
  EXPECT_TRUE(found.notes.empty());
  EXPECT_FALSE(found.sceneEnds);
  EXPECT_FALSE(found.interrupted);
}

}  // namespace
}  // namespace host
