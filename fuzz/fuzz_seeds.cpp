// Writes the song fuzzer's seed corpus into a directory: the built-in song
// (where the build has it) and small songs of the kinds the tests build, one
// per corner of the loader and the player, so that the fuzzer starts from
// every effect, both header variants, the load errors and a cut-off file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "support/mod_builder.h"

namespace {

using test::ModBuilder;
using test::ModCell;
using test::SampleRamp;

bool WriteSeed(const std::string& directory, const std::string& name,
               const std::vector<uint8_t>& bytes) {
  const std::string path = directory + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

// Every effect and extended effect with a note, on a looping and a one-shot
// instrument, over two patterns.
std::vector<uint8_t> EveryEffect(const std::string& tag) {
  ModBuilder song(tag);
  song.Instrument(1, {.data = SampleRamp(2000), .loopStartWords = 100, .loopLengthWords = 400})
      .Instrument(2, {.data = SampleRamp(700), .finetune = 0x0F, .volume = 40})
      .Instrument(3, {.data = SampleRamp(300), .finetune = 3, .volume = 64})
      .Orders({0, 1, 0});
  const int channels = song.Channels();
  const uint16_t periods[] = {856, 428, 214, 113, 57, 1200};
  int row = 0;
  for (uint8_t effect = 0; effect < 16; ++effect) {
    const uint8_t params[] = {0x00, 0x13, 0x47, 0xF1};
    for (const uint8_t param : params) {
      const int channel = row % channels;
      song.Cell(row / 64, row % 64, channel,
                {.period = periods[row % 6], .instrument = static_cast<uint8_t>(1 + row % 3),
                 .effect = effect, .param = effect == 0xF && param > 0x20 ? uint8_t{0x7D} : param});
      ++row;
    }
  }
  for (uint8_t x = 0; x < 16; ++x) {
    const int channel = row % channels;
    song.Cell(row / 64, row % 64, channel,
              {.period = periods[row % 6], .instrument = static_cast<uint8_t>(1 + row % 3),
               .effect = 0xE, .param = static_cast<uint8_t>(x << 4 | 3)});
    ++row;
  }
  return song.Build();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  ok &= WriteSeed(dir, "built_in_song.mod", {songBlob, songBlob + songBlobSize});
  ok &= WriteSeed(dir, "every_effect_mk.mod", EveryEffect("M.K."));
  ok &= WriteSeed(dir, "every_effect_8chn.mod", EveryEffect("8CHN"));
  ok &= WriteSeed(dir, "every_effect_6chn.mod", EveryEffect("6CHN"));

  ok &= WriteSeed(dir, "untagged.mod",
                  ModBuilder::Untagged()
                      .Instrument(1, {.data = SampleRamp(500), .loopStartWords = 10,
                                      .loopLengthWords = 100})
                      .Instrument(15, {.data = SampleRamp(90)})
                      .Orders({0, 0})
                      .Cell(0, 0, 0, {.period = 428, .instrument = 1})
                      .Cell(0, 4, 3, {.period = 320, .instrument = 15, .effect = 0xB, .param = 0})
                      .Build());

  // Jumps, breaks and tempo changes over many order entries.
  ModBuilder jumps("M.K.");
  jumps.Instrument(1, {.data = SampleRamp(1200), .loopStartWords = 0, .loopLengthWords = 600})
      .Orders({0, 2, 1, 3, 1, 0, 2})
      .Cell(0, 0, 0, {.period = 428, .instrument = 1, .effect = 0xF, .param = 0x01})
      .Cell(0, 3, 1, {.period = 404, .instrument = 1, .effect = 0xD, .param = 0x32})
      .Cell(1, 32, 2, {.period = 381, .instrument = 1, .effect = 0xB, .param = 0x05})
      .Cell(2, 0, 3, {.period = 360, .instrument = 1, .effect = 0xF, .param = 0xFF})
      .Cell(2, 1, 0, {.effect = 0xD, .param = 0x99})
      .Cell(3, 0, 1, {.effect = 0xF, .param = 0x21})
      .Cell(3, 10, 2, {.effect = 0xB, .param = 0x7F});
  ok &= WriteSeed(dir, "jumps_and_tempo.mod", jumps.Build());

  // Samples long enough to fill card memory bank after bank.
  ModBuilder big("M.K.");
  for (int n = 1; n <= 20; ++n) {
    big.Instrument(n, {.lengthWords = 0xFFFF, .loopStartWords = 0x7000, .loopLengthWords = 0x2000});
  }
  big.Cell(0, 0, 0, {.period = 113, .instrument = 20});
  std::vector<uint8_t> bigSong = big.Build();
  bigSong.resize(UINT16_MAX);
  ok &= WriteSeed(dir, "bank_after_bank.mod", bigSong);

  ok &= WriteSeed(dir, "nine_channels.mod", ModBuilder("9CHN").Build());
  ok &= WriteSeed(dir, "order_128.mod", ModBuilder("M.K.").Order(5, 128).Build());
  // 128 patterns, cut at the largest song there can be.
  std::vector<uint8_t> manyPatterns = ModBuilder("M.K.").Order(127, 127).Build();
  manyPatterns.resize(UINT16_MAX);
  ok &= WriteSeed(dir, "pattern_127.mod", manyPatterns);
  std::vector<uint8_t> cut = EveryEffect("M.K.");
  cut.resize(1500);
  ok &= WriteSeed(dir, "cut_in_patterns.mod", cut);
  ok &= WriteSeed(dir, "header_only.mod", std::vector<uint8_t>(cut.begin(), cut.begin() + 600));
  ok &= WriteSeed(dir, "empty.mod", {});
  if (!ok) {
    std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], dir.c_str());
    return 1;
  }
  return 0;
}
