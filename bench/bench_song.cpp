// sammalkuu-bench-song: writes a 4-channel MOD song of about the asked
// length, for timing song renderers against each other on the same file:
//
//   sammalkuu-bench-song SECONDS OUT.mod [SEED]
//
// Eight distinct patterns (7.68 s each at speed 6, tempo 125) in an order
// list long enough for SECONDS, the last one cut short by a pattern break; all four channels play notes of four looped
// instruments, with the effects a song uses (arpeggio, slides, vibrato,
// volume slides), so the player and the card do a real song's work.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/mod_builder.h"

namespace {

constexpr double kPatternSeconds = 64 * 6 * 0.02;
constexpr int kPatterns = 8;
constexpr uint16_t kPeriods[] = {856, 762, 678, 640, 570, 508, 453, 428, 381, 339, 320, 285, 254, 226, 214};

std::vector<uint8_t> Wave(size_t n, uint32_t& seed, int shape) {
  std::vector<uint8_t> data(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int noise = static_cast<int>(seed >> 27) - 16;
    const int saw = static_cast<int>(i * (shape + 1) * 256 / n) % 256 - 128;
    const int value = shape == 3 ? noise * 6 : saw / 2 + noise;
    data[i] = static_cast<uint8_t>(static_cast<int8_t>(value));
  }
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sammalkuu-bench-song SECONDS OUT.mod [SEED]\n");
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  uint32_t seed = argc > 3 ? static_cast<uint32_t>(std::atoi(argv[3])) : 1;
  // Whole rows of 0.12 s; the last order breaks to order 0 after the last
  // row, which ends a renderer's one pass there.
  const int rows = static_cast<int>(seconds / (kPatternSeconds / 64) + 0.5);
  const int orders = (rows + 63) / 64;
  if (rows < 1 || orders > 127) {
    std::fprintf(stderr, "sammalkuu-bench-song: SECONDS must be above 0 and at most 975\n");
    return 2;
  }

  test::ModBuilder song("M.K.");
  const size_t lengths[] = {2048, 4096, 3000, 6000};
  for (int n = 1; n <= 4; ++n) {
    const size_t length = lengths[n - 1];
    song.Instrument(n, {.data = Wave(length, seed, n - 1),
                        .loopStartWords = static_cast<uint16_t>(length / 8),
                        .loopLengthWords = static_cast<uint16_t>(length / 2 - length / 8),
                        .volume = static_cast<uint8_t>(40 + 6 * n)});
  }
  for (int p = 0; p < kPatterns; ++p) {
    for (int row = 0; row < 64; ++row) {
      for (int channel = 0; channel < 4; ++channel) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = seed >> 8;
        test::ModCell cell;
        if ((row + channel) % 2 == 0 || r % 5 == 0) {
          cell.period = kPeriods[(r >> 4) % std::size(kPeriods)];
          cell.instrument = static_cast<uint8_t>(1 + (channel + (r >> 9)) % 4);
        }
        static constexpr uint8_t kEffects[] = {0x0, 0x1, 0x2, 0x4, 0xA, 0x3, 0x0, 0xC};
        cell.effect = kEffects[(r >> 12) % std::size(kEffects)];
        cell.param = cell.effect == 0xC ? static_cast<uint8_t>(r % 65)
                     : cell.effect == 0x0 ? static_cast<uint8_t>((r & 1) != 0 ? 0x37 : 0)
                                          : static_cast<uint8_t>(0x11 + (r >> 20) % 0x33);
        song.Cell(p, row, channel, cell);
      }
    }
  }
  for (int k = 0; k + 1 < orders; ++k) song.Order(k, static_cast<uint8_t>((k * 3) % kPatterns));
  // The last order: a copy of the pattern it would have had, with the break.
  const int lastPattern = kPatterns;
  for (int row = 0; row < 64; ++row) {
    for (int channel = 0; channel < 4; ++channel) {
      seed = seed * 1103515245u + 12345u;
      test::ModCell cell;
      if ((row + channel) % 2 == 0) {
        cell.period = kPeriods[(seed >> 12) % std::size(kPeriods)];
        cell.instrument = static_cast<uint8_t>(1 + channel);
      }
      song.Cell(lastPattern, row, channel, cell);
    }
  }
  song.Cell(lastPattern, (rows - 1) % 64, 3, {.effect = 0xD, .param = 0});
  song.Order(orders - 1, static_cast<uint8_t>(lastPattern));
  song.SongLength(static_cast<uint8_t>(orders));

  const std::vector<uint8_t> bytes = song.Build();
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "sammalkuu-bench-song: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
