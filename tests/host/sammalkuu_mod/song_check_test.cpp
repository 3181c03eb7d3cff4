// check's findings, each from a small song built for it: what is listed, at
// which place, and what is not.
#include "host/sammalkuu_mod/song_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "host/core/song_session.h"
#include "host/sammalkuu_mod/mod_commands.h"
#include "support/mod_builder.h"

namespace {

using Kind = modtool::DifferenceKind;

ModPlayOutcome Load(const std::vector<uint8_t>& song, uint32_t cardKb = 1024) {
  modtool::ModOptions options;
  options.gusMemoryKb = cardKb;
  return modtool::LoadOnly(options, song);
}

modtool::SongPass Pass(const std::vector<uint8_t>& song) {
  return modtool::PlayPass(modtool::ModMachineConfig(modtool::ModOptions{}), song);
}

// The places of one pass; whether the scene ends is left out (the small
// songs here mostly loop before row 62), and tested on its own.
std::vector<modtool::Difference> Check(const std::vector<uint8_t>& song, uint32_t cardKb = 1024,
                                       bool withUnreached = false) {
  modtool::SongPass pass = Pass(song);
  pass.sceneEnds = true;
  return modtool::FindDifferences(song, Load(song, cardKb), pass, withUnreached);
}

TEST(SongCheck, EachEffectThatPlaysOtherwiseIsListedWhereItStands) {
  struct Case {
    int row;
    int channel;
    uint8_t effect;
    uint8_t param;
    Kind kind;
    const char* text;
  } cases[] = {
      {0, 0, 0xE, 0x61, Kind::kPatternLoop, "E61: pattern loop is ignored"},
      {1, 1, 0xE, 0xE2, Kind::kPatternDelay, "EE2: pattern delay is ignored"},
      {2, 2, 0xE, 0x31, Kind::kOtherExtended, "E31: glissando does nothing here"},
      {3, 0, 0xE, 0xF1, Kind::kOtherExtended, "EF1: invert loop"},
      {4, 3, 0xF, 0x20, Kind::kSpeedNotTempo, "F20: sets speed 32"},
      {5, 0, 0xF, 0x28, Kind::kSpeedNotTempo, "tempo 40 plays as 50"},
      {6, 1, 0x4, 0x43, Kind::kHalfVibrato, "443: vibrato at half the depth"},
      {7, 2, 0xA, 0x12, Kind::kSlideDown, "slides down by 2, where ProTracker slides it up by 1"},
      {8, 3, 0x5, 0x34, Kind::kSlideDown, "534: both nibbles set"},
      {9, 3, 0x7, 0x24, Kind::kStoredOnly, "724: tremolo is stored but not played"},
      {10, 0, 0x8, 0x80, Kind::kStoredOnly, "880: 8xx is stored but does nothing"},
      {11, 1, 0xB, 0x05, Kind::kJumpDropped, "the jump is dropped"},
      {12, 1, 0xE, 0x47, Kind::kOtherExtended, "E47: the random vibrato waveform plays as the square"},
      {12, 3, 0xE, 0x53, Kind::kOtherExtended, "E53: sets the instrument's finetune for the rest of the song"},
      {13, 2, 0xD, 0x64, Kind::kBreakPastEnd, "a break to row 64"},
  };
  test::ModBuilder song("M.K.");
  song.Orders({0});
  for (const Case& c : cases) song.Cell(0, c.row, c.channel, {.effect = c.effect, .param = c.param});
  // What plays as in ProTracker: nothing to say.
  const std::tuple<int, uint8_t, uint8_t> quiet[] = {{0, 0xA, 0x10}, {1, 0xA, 0x02}, {2, 0xF, 0x1F},
                                                     {3, 0xF, 0x7D}, {4, 0xE, 0x91}, {5, 0xC, 0x40},
                                                     {6, 0xE, 0x42}, {7, 0xD, 0x63}};
  for (const auto& [row, effect, param] : quiet) song.Cell(1, row, 0, {.effect = effect, .param = param});
  song.Cell(1, 2, 1, {.effect = 0xF, .param = 0x32});  // tempo 50, the player's lowest, at its own rate
  // After the break: never reached, so not listed.
  song.Cell(0, 14, 0, {.effect = 0xE, .param = 0x62});

  const std::vector<modtool::Difference> found = Check(song.Build());
  ASSERT_EQ(found.size(), std::size(cases));
  for (size_t i = 0; i < found.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(found[i].kind, c.kind) << c.text;
    EXPECT_EQ(std::tuple(found[i].order, found[i].pattern, found[i].row, found[i].channel),
              std::tuple(0, 0, c.row, c.channel));
    EXPECT_NE(found[i].text.find(c.text), std::string::npos) << found[i].text;
  }
  EXPECT_EQ(modtool::DifferenceLine(found[1]).substr(0, 43), "order   0  pattern   0  row  1  channel 2  ");
  EXPECT_TRUE(Check(song.Orders({1}).Build()).empty());
}

// One pass from order entry 0 as the sequencer plays it: a break starts the
// next entry at its row, a jump leads where it says, and the pass ends on a
// row it played before. What it never plays is listed only with --all,
// marked, and counts for nothing.
TEST(SongCheck, OnlyTheRowsThatOnePassPlaysCount) {
  test::ModBuilder song("M.K.");
  song.Orders({0, 1, 2});
  // Entry 0 breaks on row 3 into row 12 of entry 1, whose row 5 is skipped.
  song.Cell(0, 3, 0, {.effect = 0xD, .param = 0x12});
  song.Cell(1, 5, 1, {.effect = 0xE, .param = 0x61}).Cell(1, 20, 1, {.effect = 0xE, .param = 0x62});
  // Entry 1 jumps back to entry 0 on row 30: entry 2 never plays, so its
  // jump past the song's three patterns is never dropped.
  song.Cell(1, 30, 2, {.effect = 0xB, .param = 0});
  song.Cell(2, 7, 3, {.effect = 0xB, .param = 5});
  const std::vector<uint8_t> bytes = song.Build();

  const std::vector<modtool::Difference> found = Check(bytes);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(std::tuple(found[0].kind, found[0].order, found[0].row), std::tuple(Kind::kPatternLoop, 1, 20));

  const std::vector<modtool::Difference> all = Check(bytes, 1024, true);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(all[0].reached);
  EXPECT_EQ(std::tuple(all[1].kind, all[1].order, all[1].row, all[1].reached),
            std::tuple(Kind::kPatternLoop, 1, 5, false));
  EXPECT_EQ(std::tuple(all[2].kind, all[2].order, all[2].row, all[2].reached),
            std::tuple(Kind::kJumpDropped, 2, 7, false));
  EXPECT_TRUE(modtool::DifferenceLine(all[2]).ends_with("(not reached)"));
  EXPECT_FALSE(modtool::SetsExitStatus(all[2]));
  EXPECT_EQ(modtool::DifferenceSummary(all),
            "1 place where the player differs from a ProTracker-style tracker: 1 pattern loop; 2 more in rows "
            "that one pass never plays (not counted)");
}

// Vibrato and tremolo repeat their memory where a nibble is 0: with nothing
// stored there is nothing to repeat, in a tracker as here.
TEST(SongCheck, AnEffectWithEmptyMemoryIsNoDifference) {
  test::ModBuilder song("M.K.");
  song.Orders({0});
  song.Cell(0, 0, 0, {.effect = 0x7, .param = 0x00}).Cell(0, 1, 0, {.effect = 0x4, .param = 0x00});
  song.Cell(0, 2, 0, {.effect = 0x6, .param = 0x00}).Cell(0, 3, 1, {.effect = 0x7, .param = 0x30});
  song.Cell(0, 4, 0, {.effect = 0x7, .param = 0x24}).Cell(0, 5, 0, {.effect = 0x7, .param = 0x00});
  song.Cell(0, 6, 2, {.effect = 0x4, .param = 0x52}).Cell(0, 7, 2, {.effect = 0x6, .param = 0x00});
  song.Cell(0, 8, 2, {.effect = 0x4, .param = 0x00});
  const std::vector<modtool::Difference> found = Check(song.Build());
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(std::tuple(found[0].kind, found[0].row), std::tuple(Kind::kStoredOnly, 4));
  EXPECT_EQ(std::tuple(found[1].kind, found[1].row), std::tuple(Kind::kStoredOnly, 5));
  EXPECT_NE(found[1].text.find("goes on with the tremolo 724 of the rows before"), std::string::npos) << found[1].text;
  for (size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(std::tuple(found[i].kind, found[i].row, found[i].channel), std::tuple(Kind::kHalfVibrato, int(i + 4), 2));
  }
}

// The player's tick rate is tempo x 4 div 10 a second: a tempo that is no
// multiple of 5 plays slower than a tracker's tempo / 2.5 Hz, and check
// says by how much over the pass.
TEST(SongCheck, ARoundedTempoIsNamedWithWhatItCostsOverThePass) {
  test::ModBuilder song("M.K.");
  song.Orders({0}).Cell(0, 0, 0, {.effect = 0xF, .param = 0x83});
  song.Cell(0, 10, 1, {.effect = 0xF, .param = 0x82}).Cell(0, 11, 1, {.effect = 0xF, .param = 0x83});
  song.Cell(0, 20, 2, {.effect = 0xF, .param = 0x7D}).Cell(0, 21, 2, {.effect = 0xF, .param = 0x96});
  song.Cell(0, 30, 3, {.effect = 0xF, .param = 0x83});
  const std::vector<modtool::Difference> found = Check(song.Build());
  ASSERT_EQ(found.size(), 3u);
  // Tempo 131 plays rows 0..9, 11..19 and 30..63: 53 rows of 6 ticks.
  const double longer = 53 * 6 * (double(1193182 / 52) / 1193182 - 2.5 / 131);
  char seconds[16];
  std::snprintf(seconds, sizeof seconds, "%.2f s longer", longer);
  for (const modtool::Difference& d : found) {
    EXPECT_EQ(d.kind, Kind::kTempoRounded);
    EXPECT_EQ(d.text, "F83: tempo 131 gives 52 ticks a second here (tempo x 4 div 10), where a tracker gives 52.4; "
                      "over one pass its 318 ticks last " + std::string(seconds));
  }
  EXPECT_EQ(std::string(seconds), "0.05 s longer");
  EXPECT_EQ(std::tuple(found[0].row, found[1].row, found[2].row), std::tuple(0, 11, 30));

  // The cost counts the PIT's whole divisor: at tempo 241 (96 ticks a
  // second, a divisor of 12428 for 12428.98) over two patterns at speed 21,
  // 2688 ticks last 0.11 s longer; without the divisor's rounding it would
  // say 0.12.
  test::ModBuilder fast("M.K.");
  fast.Orders({0, 1}).Cell(0, 0, 0, {.effect = 0xF, .param = 21}).Cell(0, 0, 1, {.effect = 0xF, .param = 241});
  const std::vector<modtool::Difference> slow = Check(fast.Build());
  ASSERT_EQ(slow.size(), 1u);
  EXPECT_TRUE(slow[0].text.ends_with("over one pass its 2688 ticks last 0.11 s longer")) << slow[0].text;
}

// An instrument number without a note: this player starts the new sample at
// once; a tracker takes only its volume and keeps what sounds, or stays
// silent until a note. The same instrument again, with or without a note,
// plays alike.
TEST(SongCheck, AnInstrumentChangeWithoutANoteIsNamed) {
  test::ModBuilder song("M.K.");
  song.Instrument(1, {.data = test::SampleRamp(200)}).Instrument(2, {.data = test::SampleRamp(300)});
  song.Instrument(3, {.data = test::SampleRamp(300)}).Orders({0});
  song.Cell(0, 0, 0, {.period = 428, .instrument = 1}).Cell(0, 8, 0, {.instrument = 2});
  song.Cell(0, 16, 0, {.instrument = 2}).Cell(0, 20, 0, {.period = 214, .instrument = 3});
  song.Cell(0, 24, 1, {.instrument = 3}).Cell(0, 25, 1, {.period = 214, .instrument = 3});
  const std::vector<modtool::Difference> found = Check(song.Build());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(std::tuple(found[0].kind, found[0].row, found[0].channel), std::tuple(Kind::kInstrumentWithoutNote, 8, 0));
  EXPECT_NE(found[0].text.find("instrument 2 without a note: the player starts its sample at once"), std::string::npos);
  EXPECT_NE(found[0].text.find("keeps instrument 1 sounding until the next note"), std::string::npos) << found[0].text;
  EXPECT_EQ(std::tuple(found[1].row, found[1].channel), std::tuple(24, 1));
  EXPECT_NE(found[1].text.find("plays nothing until a note comes"), std::string::npos) << found[1].text;
}

// A jump to the pattern count is the first that the player drops, the one
// below it leads on (past entry 1 and its pattern loop); the last
// instrument's sample is checked like the others.
TEST(SongCheck, TheBoundariesOfJumpsAndInstruments) {
  test::ModBuilder song("M.K.");
  song.Orders({0, 1, 2}).Cell(0, 4, 0, {.effect = 0xB, .param = 3});
  song.Cell(0, 5, 1, {.effect = 0xB, .param = 2}).Cell(1, 0, 2, {.effect = 0xE, .param = 0x61});
  const std::vector<modtool::Difference> jumps = Check(song.Build());
  ASSERT_EQ(jumps.size(), 1u);
  EXPECT_EQ(std::tuple(jumps[0].kind, jumps[0].order, jumps[0].row), std::tuple(Kind::kJumpDropped, 0, 4));

  test::ModBuilder full("M.K.");
  for (int n = 29; n <= 31; ++n) full.Instrument(n, {.data = test::SampleRamp(100), .name = "last"});
  std::vector<uint8_t> bytes = full.Build();
  bytes.resize(bytes.size() - 40);
  const std::vector<modtool::Difference> cut = Check(bytes);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].kind, Kind::kSampleCutShort);
  EXPECT_NE(cut[0].text.find("sample 31 \"last\" is cut short by the end of the file: 60 of its 100 bytes"),
            std::string::npos) << cut[0].text;
}

// A song that never comes to row 62 after tick 1500 would hold the
// presentation's scene for ever.
TEST(SongCheck, ASongThatNeverLetsTheSceneEndIsNamed) {
  test::ModBuilder song("M.K.");
  song.Orders({0}).Cell(0, 40, 0, {.effect = 0xD});
  const std::vector<uint8_t> loops = song.Build();
  const std::vector<modtool::Difference> found = modtool::FindDifferences(loops, Load(loops), Pass(loops));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, Kind::kSceneNeverEnds);
  EXPECT_NE(found[0].text.find("the presentation's scene would not end"), std::string::npos);
  EXPECT_TRUE(modtool::SetsExitStatus(found[0]));
  const std::vector<uint8_t> plain = test::ModBuilder("M.K.").Build();
  EXPECT_TRUE(modtool::FindDifferences(plain, Load(plain), Pass(plain)).empty());
}

TEST(SongCheck, TheFileItselfAndTheCard) {
  // A tag of another tracker: read as an untagged 15-instrument song, whose
  // patterns then begin at 600 and hold the tag's bytes as a cell.
  const auto foreign = Check(test::ModBuilder("FLT4").Build());
  ASSERT_FALSE(foreign.empty());
  EXPECT_EQ(foreign[0].kind, Kind::kForeignTag);
  EXPECT_NE(foreign[0].text.find("\"FLT4\""), std::string::npos);
  EXPECT_NE(foreign[0].text.find("likely not what it seems"), std::string::npos);
  for (const char* tag : {"4CHN", "2CHN", "32CH", "TDZ4"}) {
    EXPECT_EQ(Check(test::ModBuilder(tag).Build()).front().kind, Kind::kForeignTag) << tag;
  }
  // Four bytes of pattern data where a tag would stand are no tag at all.
  EXPECT_TRUE(Check(test::ModBuilder::Untagged().Build()).empty());

  // The file ends 100 bytes into instrument 2's 1000.
  test::ModBuilder cut("M.K.");
  cut.Instrument(1, {.data = test::SampleRamp(200)}).Instrument(2, {.data = test::SampleRamp(1000), .name = "pad"});
  std::vector<uint8_t> bytes = cut.Build();
  bytes.resize(cut.SampleOffset(2) + 100);
  const auto shortSample = Check(bytes);
  ASSERT_EQ(shortSample.size(), 1u);
  EXPECT_EQ(shortSample[0].kind, Kind::kSampleCutShort);
  EXPECT_NE(shortSample[0].text.find("sample 2 \"pad\""), std::string::npos) << shortSample[0].text;
  EXPECT_NE(shortSample[0].text.find("100 of its 1000 bytes"), std::string::npos);

  // Five samples that the header makes 60000 bytes long (in a file cut
  // short) fill more than 256 KB of card memory.
  test::ModBuilder wide("M.K.");
  for (int n = 1; n <= 5; ++n) wide.Instrument(n, {.data = {1, 2}, .lengthWords = 30000});
  std::vector<uint8_t> wideBytes = wide.Build();
  wideBytes.resize(4000);
  const auto card = Check(wideBytes, 256);
  ASSERT_EQ(card.size(), 6u);
  EXPECT_EQ(card[4].kind, Kind::kSampleCutShort);
  EXPECT_EQ(card[5].kind, Kind::kCardMemory);
  EXPECT_NE(card[5].text.find("bytes are missing"), std::string::npos);
  EXPECT_EQ(Check(wideBytes, 1024).size(), 5u);

  const auto refused = Check(test::ModBuilder("9CHN").Build());
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].kind, Kind::kLoadRefused);
  EXPECT_NE(refused[0].text.find("more than 8 channels"), std::string::npos);
}

TEST(SongCheck, SummaryCountsByKind) {
  EXPECT_EQ(modtool::DifferenceSummary({}), "plays as in a ProTracker-style tracker: nothing differs");
  const std::vector<modtool::Difference> found = {{Kind::kPatternLoop}, {Kind::kPatternLoop}, {Kind::kHalfVibrato}};
  EXPECT_EQ(modtool::DifferenceSummary(found),
            "3 places where the player differs from a ProTracker-style tracker: 2 pattern loop, 1 vibrato depth "
            "(not counted)");
  EXPECT_FALSE(modtool::SetsExitStatus({Kind::kHalfVibrato}));
  EXPECT_TRUE(modtool::SetsExitStatus({Kind::kPatternDelay}));
}

}  // namespace
