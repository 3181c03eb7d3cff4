// Writes small MOD images for the tests, from a few lines of data.
//
//   std::vector<uint8_t> song = test::ModBuilder("M.K.")
//       .Instrument(1, {.data = SampleRamp(1000), .loopStartWords = 100, .loopLengthWords = 200})
//       .Orders({0, 1})                          // also sets the song length to 2
//       .Cell(0, 0, 0, {.period = 428, .instrument = 1})
//       .Cell(1, 63, 3, {.effect = 0xD, .param = 0})
//       .Build();
//
// The tag selects the layout: one that the MOD format knows ("M.K.", "M!K!",
// "6CHN", "7CHN", "8CHN", "9CHN" .. "16CH") gives the 31-instrument header with
// that tag and its channel count; ModBuilder::Untagged() gives the old
// 15-instrument header without a tag (4 channels). Any other tag is written
// into a 31-instrument header with 4 channels, which the loader then takes
// for the untagged variant.
//
// The file holds patterns 0 .. the highest order entry below 128 (all 128
// entries count), unless PatternsInFile() says otherwise, then the sample
// bytes of instruments 1, 2, ... in order. A song blob is at most 65535 bytes
// (a 4-channel pattern takes 1024, an 8-channel one 2048).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace test {

struct ModInstrument {
  std::vector<uint8_t> data = {};  // the sample bytes; padded with one 0 to whole words
  // The stored length in words; by default the data's. A length longer than
  // the data is filled up with zeros in the file, a shorter one cuts it.
  std::optional<uint16_t> lengthWords = {};
  uint16_t loopStartWords = 0;
  uint16_t loopLengthWords = 0;  // 0 or 1: the sample does not loop
  uint8_t finetune = 0;          // the byte as stored
  uint8_t volume = 64;           // the byte as stored
  std::string name = {};         // up to 22 characters
};

struct ModCell {
  uint16_t period = 0;  // 12 bits
  uint8_t instrument = 0;
  uint8_t effect = 0;  // 4 bits
  uint8_t param = 0;
};

class ModBuilder {
 public:
  explicit ModBuilder(std::string tag = "M.K.");
  static ModBuilder Untagged();  // 15 instruments, 4 channels, no tag

  int InstrumentCount() const { return instrumentCount_; }
  int Channels() const { return channels_; }
  // Offset of the pattern data: 1084, or 600 without a tag.
  uint32_t HeaderBytes() const;
  uint32_t PatternBytes() const { return uint32_t(channels_) * 256; }
  // Offset of instrument n's first sample byte in the built image.
  uint32_t SampleOffset(int n) const;

  ModBuilder& Channels(int channels);  // cells per row in the file
  ModBuilder& SongLength(uint8_t length);
  ModBuilder& Order(int position, uint8_t pattern);  // position 0..127
  // Entries 0.. from the list, the rest 0; the song length becomes the list's size.
  ModBuilder& Orders(std::initializer_list<uint8_t> list);
  ModBuilder& PatternsInFile(int count);
  ModBuilder& Instrument(int n, const ModInstrument& instrument);  // n = 1..count
  ModBuilder& Cell(int pattern, int row, int channel, const ModCell& cell);
  // The four file bytes of a cell as they stand.
  ModBuilder& RawCell(int pattern, int row, int channel, uint8_t b0, uint8_t b1, uint8_t b2,
                      uint8_t b3);

  std::vector<uint8_t> Build() const;

 private:
  std::string tag_;
  int instrumentCount_;
  int channels_;
  uint8_t songLength_ = 1;
  uint8_t orders_[128] = {};
  std::optional<int> patternsInFile_;
  ModInstrument instruments_[32];
  std::map<std::tuple<int, int, int>, std::array<uint8_t, 4>> cells_;

  uint16_t LengthWords(int n) const;
  int PatternCountInFile() const;
};

// n sample bytes 0, 1, 2, ... (mod 251, so that no two blocks of 4096 look alike).
std::vector<uint8_t> SampleRamp(size_t n, uint8_t first = 1);

}  // namespace test
