#include "host/web/voice_levels.h"

#include <gtest/gtest.h>

#include "platform/machine/gf1_card.h"
#include "platform/ports.h"

namespace host {
namespace {

using namespace machine;

constexpr uint16_t kFullVolume = 0xFFF0;
constexpr uint16_t kHalfGainVolume = 0xF000;  // 6 dB under the full gain

// A bare card driven through its ports as the player drives it.
class VoiceLevelsTest : public ::testing::Test {
 protected:
  void Out8(uint16_t offset, uint8_t value) {
    now += 1000;
    card.WriteByte(offset, value, now);
  }
  void Set8(uint8_t reg, uint8_t value) {
    Out8(kGf1PortRegisterSelect, reg);
    Out8(kGf1PortDataHigh, value);
  }
  void Set16(uint8_t reg, uint16_t value) {
    Out8(kGf1PortRegisterSelect, reg);
    now += 1000;
    card.WriteWord(kGf1PortDataLow, value, now);
  }
  void Voice(uint8_t voice, uint8_t control, uint16_t volume, uint8_t pan) {
    Out8(kGf1PortVoiceSelect, voice);
    Set16(kGf1RegVolume, volume);
    Set8(kGf1RegPan, pan);
    Set8(kGf1RegVoiceControl, control);
  }

  Gf1Card card{1024 * 1024};
  VirtualTime now = 0;
};

TEST_F(VoiceLevelsTest, EachChannelReadsItsOwnVoiceByItsLouderSide) {
  Voice(1, 0, kFullVolume, 0);        // channel 0, hard left
  Voice(2, 0, kFullVolume, 15);       // channel 1, hard right
  Voice(3, 0, kHalfGainVolume, 0);    // channel 2, 6 dB down on the same side
  Voice(4, kGf1ControlStopped | kGf1ControlStop, kFullVolume, 7);  // channel 3 stopped
  Voice(5, 0, 0x4000, 7);             // channel 4, far under the meter's range
  Voice(0, 0, kFullVolume, 7);        // voice 0 carries no channel
  const ChannelLevels levels = VoiceLevels(card);
  EXPECT_GE(levels[0], 250);
  EXPECT_EQ(levels[1], levels[0]);
  // 6 dB of the meter's 48 is an eighth of its height.
  EXPECT_NEAR(levels[0] - levels[2], 255 / 8, 4);
  EXPECT_EQ(levels[3], 0);
  EXPECT_EQ(levels[4], 0);
  for (int c = 5; c < kMeteredChannels; ++c) EXPECT_EQ(levels[static_cast<size_t>(c)], 0) << "channel " << c;
}

}  // namespace
}  // namespace host
