// Telling a MOD song from the other files a person may hand the player:
// other trackers' modules by their marks, archives and sound files, text,
// and untagged bytes that no 15-instrument song can be; and every kind of
// song the tests and the presentation use is taken.
#include "host/core/song_file_kind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "host/core/song_file.h"
#include "support/mod_builder.h"

namespace {

std::vector<uint8_t> Bytes(size_t size, std::initializer_list<std::pair<size_t, std::string>> marks) {
  std::vector<uint8_t> bytes(size, 0);
  for (const auto& [offset, text] : marks) std::copy(text.begin(), text.end(), bytes.begin() + offset);
  return bytes;
}

std::string Kind(const std::vector<uint8_t>& bytes) { return host::NotAModSong(bytes, bytes.size()); }

TEST(SongFileKind, OtherFormatsAreNamedByTheirMarks) {
  const std::string stm = std::string("!Scream!") + "\x1A\x02";
  // A note in UTF-8: its letters' bytes lie above 0x7F.
  const std::string utf8 = "kuu ja sammal, k\xC3\xA4sin\n";
  const struct {
    std::vector<uint8_t> bytes;
    const char* what;
  } cases[] = {
      {Bytes(3000, {{0, "Extended Module: tune"}}), "an XM module"},
      {Bytes(3000, {{44, "SCRM"}}), "an S3M module"},
      {Bytes(3000, {{0, "IMPM"}}), "an IT module"},
      {Bytes(3000, {{0, "MTM\x10"}}), "an MTM module"},
      {Bytes(3000, {{0, "if"}, {0x6E, "\x08\x10"}}), "a 669 module"},
      {Bytes(3000, {{0, "MMD1"}}), "a MED module"},
      {Bytes(3000, {{0, "OKTASONG"}}), "an Oktalyzer module"},
      {Bytes(3000, {{20, stm}}), "an STM module"},
      {Bytes(3000, {{0, "PSM "}}), "a PSM module"},
      {Bytes(3000, {{0, "\x1F\x8B\x08"}}), "a gzip file"},
      {Bytes(3000, {{0, "RIFF"}, {8, "WAVE"}}), "a WAV file"},
      {Bytes(3000, {{0, "ID3\x03"}}), "an MP3 file"},
      {Bytes(0, {}), "an empty file"},
      {Bytes(6, {{0, "notes\n"}}), "a text file"},
      {Bytes(2000, {{0, std::string(2000, 'x')}}), "a text file"},
      {Bytes(utf8.size(), {{0, utf8}}), "a text file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Kind(c.bytes), std::string(c.what) + ", not a MOD song (this player reads ProTracker-style MOD files)");
  }
  // "!Scream!" with another file type is a song of Scream Tracker's, not a
  // module: the player does not read it either, as the untagged header says.
  EXPECT_NE(Kind(Bytes(3000, {{20, "!Scream!\x1A\x01"}})).find("not a MOD song: "), std::string::npos);
}

TEST(SongFileKind, AnUntaggedFileMustBeAPossibleSoundtrackerSong) {
  const auto untagged = [] { return test::ModBuilder::Untagged().Instrument(1, {.data = test::SampleRamp(400)}); };
  std::vector<uint8_t> song = untagged().Build();
  ASSERT_EQ(Kind(song), "");

  const auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = song;
    bytes[at] = value;
    return bytes;
  };
  const auto named = [&](size_t at, const std::string& name) {
    std::vector<uint8_t> bytes = song;
    std::copy(name.begin(), name.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
    return bytes;
  };
  // The title and the first names - 1 instruments' names with a control character.
  const auto controls = [&](int names) {
    std::vector<uint8_t> bytes = named(0, "moss\amoon");
    for (int n = 1; n < names; ++n) {
      bytes[20 + 30 * size_t(n - 1)] = 'a';
      bytes[20 + 30 * size_t(n - 1) + 1] = 0x1B;
    }
    return bytes;
  };
  const struct {
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {std::vector<uint8_t>(song.begin(), song.begin() + 599), "599 bytes, shorter than the 600-byte header"},
      {controls(3), "control characters stand in 3 of its 16 names"},
      {changed(20 + 25, 65), "instrument 1 has volume 65, above 64"},
      {changed(20 + 30 * 14 + 24, 16), "instrument 15 has the finetune byte 16, above 15"},
      {changed(470, 0), "its song length is 0, outside 1 to 128"},
      {changed(470, 129), "its song length is 129, outside 1 to 128"},
      {changed(472 + 127, 64), "order entry 127 names pattern 64, above an untagged song's 63"},
      // 400 sample bytes become 2 x 0x7FC8 = 65424: far beyond the file.
      {changed(20 + 22, 0x7F), "its patterns and samples would take 67048 bytes, where the file has 2024"},
  };
  for (const auto& c : cases) {
    const std::string kind = Kind(c.bytes);
    EXPECT_EQ(kind.find("not a MOD song: "), 0u) << kind;
    EXPECT_NE(kind.find(c.reason), std::string::npos) << kind;
  }
  // Each field at the top of its range is a song's.
  for (const auto& [at, value] : {std::pair<size_t, uint8_t>{470, 128}, {20 + 25, 64}, {20 + 30 * 14 + 24, 15}}) {
    EXPECT_EQ(Kind(changed(at, value)), "") << "byte " << at << " = " << int{value};
  }
  // Pattern 63, the highest, in a file that holds half its patterns.
  EXPECT_EQ(Kind(untagged().Order(127, 63).PatternsInFile(32).Build()), "");
  // An odd byte in a name or two is a song's; what a name holds behind its
  // first byte 0 is padding, where old trackers left their memory.
  EXPECT_EQ(Kind(controls(2)), "");
  std::vector<uint8_t> padded = controls(2);
  for (size_t n = 3; n <= 15; ++n) padded[20 + 30 * (n - 1) + 5] = 0x07;
  EXPECT_EQ(Kind(padded), "");
  // A song cut short inside its samples still plays what it holds.
  std::vector<uint8_t> cut = untagged().Instrument(2, {.data = test::SampleRamp(3000)}).Build();
  cut.resize(cut.size() - 2000);
  EXPECT_EQ(Kind(cut), "");
}

TEST(SongFileKind, TaggedSongsAndTheBuiltInOneAreSongs) {
  for (const char* tag : {"M.K.", "M!K!", "6CHN", "7CHN", "8CHN", "9CHN", "16CH"}) {
    EXPECT_EQ(Kind(test::ModBuilder(tag).Build()), "") << tag;
  }
  // A tag decides even where the title begins like another format's mark.
  EXPECT_EQ(Kind(Bytes(1084, {{0, "MTM and moss"}, {1080, "M.K."}})), "");
  EXPECT_EQ(host::NotAModSong(std::span(songBlob, songBlobSize), songBlobSize), "");

  // Another tracker's tag on a file that cannot be read untagged is named.
  const std::string flt4 = Kind(test::ModBuilder("FLT4").Build());
  EXPECT_EQ(flt4.find("a MOD song with the tag \"FLT4\" of another tracker, which this player does not read"), 0u)
      << flt4;
  // So is one of the header alone, up to its tag.
  std::vector<uint8_t> header = test::ModBuilder("FLT4").Build();
  header.resize(1084);
  EXPECT_EQ(Kind(header).find("a MOD song with the tag \"FLT4\""), 0u) << Kind(header);
}

TEST(SongFileKind, ATooLongFileIsNamedBeforeItsLengthIsRefused) {
  std::vector<uint8_t> xm = Bytes(2000, {{0, "Extended Module: tune"}});
  EXPECT_EQ(host::SongFileProblem(xm, 300000).find("an XM module, not a MOD song"), 0u);
  std::vector<uint8_t> song = test::ModBuilder("M.K.").Build();
  EXPECT_EQ(host::SongFileProblem(song, 70000),
            "70000 bytes: the player holds songs of at most 65535 bytes, as the presentation's loader reads the "
            "song as one 64 KB segment");
  EXPECT_EQ(host::SongFileProblem(song, song.size()), "");
}

}  // namespace
