// The presentation with a song of the user's in place of the built-in one.
#include <gtest/gtest.h>

#include <vector>

#include "demo/demo_sequence/demo_run.h"
#include "modload/song_records.h"
#include "platform/machine/gf1_card.h"
#include "support/mod_builder.h"

namespace {

using namespace test;  // the shared host and readers of these tests

// The built-in song ends in zero bytes, so a load of fewer bytes than the
// file holds would go unseen with it (a read past the end gives zeros): a
// song whose last byte is not 0 shows it.
TEST(ReplacedSong, TheCardHoldsEverySampleToTheFilesLastByte) {
  std::vector<uint8_t> first(300), last(200);
  for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(0x80 + i);
  for (size_t i = 0; i < last.size(); ++i) last[i] = static_cast<uint8_t>(i + 1);
  const std::vector<uint8_t> song = ModBuilder("M.K.")
                                        .Instrument(1, {.data = first})
                                        .Instrument(2, {.data = last})
                                        .Cell(0, 0, 0, {.period = 428, .instrument = 1})
                                        .Build();
  ASSERT_EQ(song.back(), last.back());

  struct PutBack {
    ~PutBack() { ReplaceProgramSong(nullptr, 0); }
  } putBack;
  ReplaceProgramSong(song.data(), static_cast<uint16_t>(song.size()));
  WholeRun run(DefaultTestConfig());
  ASSERT_EQ(RunWithPresetMask(run).exitCode, 0);

  const machine::Gf1Card* card = run.pc.Gf1();
  ASSERT_NE(card, nullptr);
  const std::vector<uint8_t>* samples[] = {nullptr, &first, &last};
  for (int n = 1; n <= 2; ++n) {
    std::vector<uint8_t> held;
    for (size_t i = 0; i < samples[n]->size(); ++i) {
      held.push_back(card->PeekMemory(static_cast<uint32_t>(sampleAddresses[n] + static_cast<int32_t>(i))));
    }
    EXPECT_EQ(held, *samples[n]) << "instrument " << n;
  }
}

}  // namespace
