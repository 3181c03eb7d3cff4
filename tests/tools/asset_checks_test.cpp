/*
 * Feeds tools::CheckModule and tools::CheckRixPicture with songs and pictures built in memory and
 * judges the text they return. An empty string means the input is accepted; a refusal has to
 * contain a phrase that names its reason. Songs come from test::ModBuilder or plain byte vectors,
 * and each bad picture is PlainPicture's valid one with a single byte changed or cut off.
 */
#include "tools/asset_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/rix_format.h"
#include "support/mod_builder.h"

namespace {

// The check reads a song's tag with the loader's own table: it refuses the
// tags that name more channels than the player drives, and takes a tag it does
// not know (such as 5CHN) for the untagged 15-instrument variant, as the
// loader does; a 31-instrument file read so is then found not to add up.
TEST(AssetChecks, SongTagsAreJudgedAsTheLoaderJudgesThem) {
  enum class Verdict { kTaken, kTooManyChannels, kReadAsUntagged };
  struct Case {
    const char* tag;
    Verdict verdict;
  };
  for (const Case& c : {Case{"M.K.", Verdict::kTaken}, Case{"M!K!", Verdict::kTaken},
                        Case{"6CHN", Verdict::kTaken}, Case{"8CHN", Verdict::kTaken},
                        Case{"9CHN", Verdict::kTooManyChannels},
                        Case{"16CH", Verdict::kTooManyChannels},
                        Case{"5CHN", Verdict::kReadAsUntagged},
                        Case{"ABCH", Verdict::kReadAsUntagged}}) {
    SCOPED_TRACE(c.tag);
    const std::string problem =
        tools::CheckModule(test::ModBuilder(c.tag).Instrument(1, {.data = {1, 2}}).Build());
    switch (c.verdict) {
      case Verdict::kTaken:
        EXPECT_EQ(problem, "");
        break;
      case Verdict::kTooManyChannels:
        EXPECT_NE(problem.find("names more channels"), std::string::npos) << problem;
        break;
      case Verdict::kReadAsUntagged:
        EXPECT_NE(problem.find("the header promises"), std::string::npos) << problem;
        break;
    }
  }
  // A song really laid out with 15 instruments passes, so the refusals above come from the
  // mismatch and not from the missing tag.
  EXPECT_EQ(tools::CheckModule(test::ModBuilder::Untagged().Instrument(1, {.data = {1, 2}}).Build()),
            "");
}

TEST(AssetChecks, SongsThatTheLoaderCannotHoldAreRefused) {
  test::ModBuilder missingPattern("M.K.");
  // The orders name patterns 0 and 1 while the file holds one pattern, so its size falls short of
  // what the header calls for.
  missingPattern.Orders({0, 1}).PatternsInFile(1);
  struct Case {
    const char* name;
    std::vector<uint8_t> song;
    const char* problem;
  };
  // The sizes sit just outside the limits: 599 is one byte less than an untagged header (20 + 15 x
  // 30 + 2 + 128 = 600), and 65536 is one more than the loader takes.
  const Case cases[] = {
      {"short", std::vector<uint8_t>(599, 0), "too short"},
      {"long", std::vector<uint8_t>(65536, 0), "at most 65535"},
      {"order 128", test::ModBuilder("M.K.").Order(3, 128).Build(), "order entry 3 is 128"},
      {"missing pattern", missingPattern.Build(), "the header promises"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(tools::CheckModule(c.song).find(c.problem), std::string::npos)
        << tools::CheckModule(c.song);
  }
}

std::vector<uint8_t> PlainPicture() {
  std::vector<uint8_t> picture(kRixPictureBytes, 0);
  // Width and height are little-endian words: 0x0140 is 320 and 0x00C8 is 200.
  const uint8_t header[] = {'R', 'I', 'X', '3', 0x40, 0x01, 0xC8, 0x00, 0xAF, 0x00};
  std::copy(std::begin(header), std::end(header), picture.begin());
  return picture;
}

TEST(AssetChecks, PicturesOtherThanPlain320x200With256ColoursAreRefused) {
  EXPECT_EQ(tools::CheckRixPicture(PlainPicture()), "");
  struct Case {
    uint32_t offset;
    uint8_t value;
    const char* problem;
  };
  // Byte 4 turns the width into 0x013F, 319, and byte 7 the height into 0x01C8, 456. The last case
  // hits the final palette byte, since colour levels have six bits.
  for (const Case& c : {Case{0, 'X', "signature"}, Case{4, 0x3F, "not 320 x 200"},
                        Case{7, 0x01, "not 320 x 200"}, Case{8, 0xA0, "palette type"},
                        Case{9, 0x01, "storage type"}, Case{kRixPixelOffset - 1, 64, "above 63"}}) {
    SCOPED_TRACE(c.offset);
    std::vector<uint8_t> picture = PlainPicture();
    picture[c.offset] = c.value;
    EXPECT_NE(tools::CheckRixPicture(picture).find(c.problem), std::string::npos)
        << tools::CheckRixPicture(picture);
  }
  // One byte short of 10 header + 768 palette + 64000 pixel bytes; the message gives the full
  // size.
  std::vector<uint8_t> cut = PlainPicture();
  cut.pop_back();
  EXPECT_NE(tools::CheckRixPicture(cut).find("64778 bytes"), std::string::npos);
}

}  // namespace
