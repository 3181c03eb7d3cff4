// The player on songs that the loader brought in: a MOD image built in the
// test, and what playback does after a load that failed.
#include <gtest/gtest.h>

#include "modload/loader.h"
#include "platform/cpu.h"
#include "platform/ports.h"
#include "player/player_rig.h"
#include "support/sound_side.h"
#include "support/mod_builder.h"

namespace test {
namespace {

uint16_t Vol(uint8_t volume) { return static_cast<uint16_t>(volumeTable[volume] * 16); }

struct LoadedSong {
  explicit LoadedSong(const std::vector<uint8_t>& image, uint32_t heapBytes = 512 * 1024)
      : song(image), machine(Config(heapBytes)) {
    test::BringUpSoundSide();
    LoadModule(song.data(), static_cast<uint16_t>(song.size()));
    masterVolume = 16;
    StartPlayback();
    // The test gives the ticks itself, one interrupt at a time.
    OutPortByte(0x21, static_cast<uint8_t>(InPortByte(0x21) | 1));
    machine.host.ClearTrace();
  }
  ~LoadedSong() {
    StopPlayback();
    UnloadModule();
  }
  static machine::MachineConfig Config(uint32_t heapBytes) {
    machine::MachineConfig config = TracingConfig();
    config.heapBytes = heapBytes;
    return config;
  }
  std::vector<VoiceOp> Ticks(int n) {
    machine.host.ClearTrace();
    for (int i = 0; i < n; ++i) SoftwareInterrupt(0x08);
    return DecodeVoiceOps(machine.host.Trace());
  }

  std::vector<uint8_t> song;
  TestMachine machine;
};

TEST(LoadedSong, NotesStartFromTheLoadedTables) {
  const std::vector<uint8_t> image =
      ModBuilder("M.K.")
          .Instrument(1, {.data = SampleRamp(1000), .loopStartWords = 100, .loopLengthWords = 200})
          .Instrument(2, {.data = SampleRamp(500), .finetune = 0x0F, .volume = 0x50})
          .Orders({0, 1})
          .Cell(0, 0, 0, {.period = 428, .instrument = 1})
          .Cell(0, 0, 1, {.period = 428, .instrument = 2})
          .Cell(0, 0, 2, {.effect = 0xD, .param = 0x00})
          .Cell(1, 0, 3, {.period = 214, .instrument = 1, .effect = 0xC, .param = 0x20})
          .Build();
  LoadedSong s(image);
  ASSERT_EQ(loadError, kLoadErrorNone);
  const int32_t a1 = sampleAddresses[1];
  const int32_t a2 = sampleAddresses[2];
  EXPECT_EQ(s.Ticks(1), (std::vector<VoiceOp>{
                            Pan(1, 3),
                            Start(1, 8, a1 + 2, a1 + 200, a1 + 600, frequencyTable[428], Vol(64)),
                            Pan(2, 11),
                            // finetune -1: row 15's period of note 13
                            Start(2, 0, a2 + 2, a2 + 2, a2 + 500, frequencyTable[431], Vol(64)),
                        }));
  // The break on row 0 goes to entry 1, whose row 0 starts on call 7.
  s.Ticks(5);
  EXPECT_EQ(s.Ticks(1), (std::vector<VoiceOp>{
                            Pan(4, 3),
                            Start(4, 8, a1 + 2, a1 + 200, a1 + 600, frequencyTable[214], Vol(32)),
                            Volume(4, Vol(32)),
                        }));
  EXPECT_EQ(currentOrder, 1);
}

TEST(LoadedSong, PlaybackAfterAFailedLoadReadsNoMissingBlock) {
  const auto builder = [] {
    return ModBuilder("M.K.")
        .Instrument(1, {.data = SampleRamp(100)})
        .Cell(0, 0, 0, {.period = 428, .instrument = 1})
        .Cell(1, 5, 0, {.period = 428, .instrument = 1})
        .Cell(2, 9, 1, {.period = 428, .instrument = 1});
  };
  const struct {
    std::vector<uint8_t> image;
    uint32_t heapBytes;
    uint16_t error;
  } cases[] = {
      {builder().Orders({0, 200, 1}).Build(), 512 * 1024, kLoadErrorBadOrder},
      // Room for one pattern block only.
      {builder().Orders({0, 1, 2}).Build(), 4096, kLoadErrorNoPatternMemory},
  };
  for (const auto& c : cases) {
    LoadedSong s(c.image, c.heapBytes);
    ASSERT_EQ(loadError, c.error);
    speed = 1;
    int starts = 0;
    for (int i = 0; i < 3 * 64; ++i) {
      for (const VoiceOp& op : s.Ticks(1)) starts += op.kind == VoiceOp::kStart;
    }
    // No block is held after either failure: the song plays as silent rows.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(patterns[i], nullptr);
    EXPECT_EQ(starts, 0) << "error " << c.error;
    EXPECT_EQ(currentRow, 63);
  }
}

// A stopped voice still sounds the byte under it at its volume: a note that
// has nothing to play must leave its voice where no later volume effect turns
// that byte into a constant level.
TEST(LoadedSong, ASilentStartStaysSilentThroughLaterVolumeEffects) {
  const struct {
    const char* name;
    ModCell silentStart;  // row 1
    ModCell volumeEffect;  // row 2
  } cases[] = {
      {"2-byte instrument, then C40", {.period = 428, .instrument = 2}, {.effect = 0xC, .param = 0x40}},
      {"9xx past a one-shot's end, then A40", {.period = 428, .instrument = 1, .effect = 9, .param = 0x10},
       {.effect = 0xA, .param = 0x40}},
      {"9xx past the end without a note, then EAF", {.effect = 9, .param = 0x10},
       {.effect = 0xE, .param = 0xAF}},
      {"empty instrument, then its number alone", {.period = 428, .instrument = 3}, {.instrument = 3}},
      {"EC0 with a note, then C40", {.period = 428, .instrument = 1, .effect = 0xE, .param = 0xC0},
       {.effect = 0xC, .param = 0x40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> image =
        ModBuilder("M.K.")
            .Instrument(1, {.data = std::vector<uint8_t>(4000, 0x50), .volume = 32})
            .Instrument(2, {.data = {0, 0}})
            .Instrument(3, {.data = {}, .volume = 64})
            .Cell(0, 0, 0, {.period = 428, .instrument = 1})
            .Cell(0, 1, 0, c.silentStart)
            .Cell(0, 2, 0, c.volumeEffect)
            .Build();
    LoadedSong s(image);
    ASSERT_EQ(loadError, kLoadErrorNone);
    // Row 0's note plays a while, well inside its sample, when row 1 comes.
    s.Ticks(6);
    s.machine.pc.Idle(machine::VirtualTime{20} * 1000000);
    s.Ticks(6);
    s.machine.pc.Idle(machine::VirtualTime{20} * 1000000);
    s.Ticks(6);
    s.machine.pc.Idle(machine::VirtualTime{30} * 1000000);
    const std::vector<int16_t>& audio = s.machine.host.Audio();
    ASSERT_GT(audio.size(), 2u * 441);
    const auto last = std::vector<int16_t>(audio.end() - 2 * 441, audio.end());
    EXPECT_EQ(last, std::vector<int16_t>(2 * 441, 0));
  }
}

}  // namespace
}  // namespace test
