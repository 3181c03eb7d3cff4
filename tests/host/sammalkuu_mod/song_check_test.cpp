// check's findings, each from a small song built for it: what is listed, at
// which place, and what is not.
#include "host/sammalkuu_mod/song_check.h"

#include <gtest/gtest.h>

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

std::vector<modtool::Difference> Check(const std::vector<uint8_t>& song, uint32_t cardKb = 1024) {
  return modtool::FindDifferences(song, Load(song, cardKb));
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

TEST(SongCheck, OnlyTheRowsThatPlayAreListed) {
  test::ModBuilder song("M.K.");
  song.Orders({0, 1, 2, 0});
  // Entry 0 breaks on row 3 into row 12 of entry 1, whose row 5 is skipped.
  song.Cell(0, 3, 0, {.effect = 0xD, .param = 0x12});
  song.Cell(1, 5, 1, {.effect = 0xE, .param = 0x61}).Cell(1, 20, 1, {.effect = 0xE, .param = 0x62});
  // Entry 1 breaks on row 30 to row 64, so entry 2 does not play at all.
  song.Cell(1, 30, 2, {.effect = 0xD, .param = 0x64});
  song.Cell(2, 0, 3, {.effect = 0xE, .param = 0x63});
  const std::vector<modtool::Difference> found = Check(song.Build());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(std::tuple(found[0].kind, found[0].order, found[0].row), std::tuple(Kind::kPatternLoop, 1, 20));
  EXPECT_EQ(std::tuple(found[1].kind, found[1].order, found[1].row), std::tuple(Kind::kBreakPastEnd, 1, 30));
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
            "3 places where the player differs from a ProTracker-style tracker: 2 pattern loop, 1 vibrato depth (listed only)");
  EXPECT_FALSE(modtool::SetsExitStatus(Kind::kHalfVibrato));
  EXPECT_TRUE(modtool::SetsExitStatus(Kind::kPatternDelay));
}

}  // namespace
