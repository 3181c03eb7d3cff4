// One GF1 voice's mixing, which runs in stretches up to the next loop end
// and several samples a step, against the chip's rule taken one sample at a
// time: the same sums and the same voice state afterwards, in every case of
// the end test and at the top of the address space, with each instruction
// set the processor has; and a voice that only steps on ends where a mixed
// one does.
#include "platform/machine/gf1_voice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using machine::Gf1Voice;

constexpr uint32_t kFraction = machine::kGf1AddressFractionBits;

// The value at a 20.9 address: the byte there and the next one, linearly;
// for a running looped voice the next one after the loop's last byte is the
// byte at its start.
int32_t SampleAt(const std::vector<uint8_t>& memory, uint32_t address, const Gf1Voice& voice) {
  const uint32_t byte = address >> kFraction;
  const uint32_t lastLoopByte = (voice.loopEnd + machine::kGf1AddressFractionMask) / 512 - 1;
  const bool wraps = machine::Gf1VoiceRunning(voice) && (voice.control & machine::kGf1ControlLoop) != 0 &&
                     byte == lastLoopByte;
  const uint32_t next = wraps ? voice.loopStart >> kFraction : byte + 1;
  const int32_t s0 = static_cast<int8_t>(memory[byte & machine::kGf1MemoryAddressMask]);
  const int32_t s1 = static_cast<int8_t>(memory[next & machine::kGf1MemoryAddressMask]);
  return s0 * 512 + (s1 - s0) * static_cast<int32_t>(address & machine::kGf1AddressFractionMask);
}

// The rule, sample by sample, on addresses one bit finer than the 20.9
// registers (the frequency word steps by 1/1024 byte): the value at the
// address, the step, then the end test (loop: start plus the overshoot
// modulo the length; one-shot: stop at the end, holding the sample there).
void MixOneByOne(Gf1Voice& voice, const std::vector<uint8_t>& memory, uint32_t frames, int64_t* left,
                 int64_t* right) {
  const uint32_t start = voice.loopStart << 1;
  const uint32_t end = voice.loopEnd << 1;
  uint32_t fine = (voice.position << 1) | voice.positionLowBit;
  for (uint32_t i = 0; i < frames; ++i) {
    const int64_t value = SampleAt(memory, fine >> 1, voice);
    left[i] += value * voice.gainLeft;
    right[i] += value * voice.gainRight;
    if (!machine::Gf1VoiceRunning(voice)) continue;
    fine += voice.frequency;
    if (fine < end) continue;
    if ((voice.control & machine::kGf1ControlLoop) != 0) {
      const uint32_t length = end > start ? end - start : 0;
      fine = start + (length != 0 ? (fine - end) % length : 0);
    } else {
      fine = end;
      voice.control |= machine::kGf1ControlStopped | machine::kGf1ControlStop;
    }
  }
  voice.position = fine >> 1;
  voice.positionLowBit = static_cast<uint8_t>(fine & 1);
}

struct MixCase {
  const char* what;
  uint16_t frequency;
  uint32_t startByte, endByte, positionByte;
  bool loop;
  int32_t gainLeft, gainRight;
};

std::vector<int64_t> AsIntegers(const std::vector<machine::Gf1Mix>& sums) {
  std::vector<int64_t> integers;
  for (const machine::Gf1Mix sum : sums) integers.push_back(static_cast<int64_t>(sum));
  return integers;
}

TEST(Gf1VoiceMix, RunsAndStepsGiveTheSampleBySampleResult) {
  std::vector<uint8_t> memory(machine::kGf1MaxMemoryBytes);
  uint32_t seed = 99;
  for (uint8_t& byte : memory) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  const uint32_t top = machine::kGf1MaxMemoryBytes - 1;
  const MixCase cases[] = {
      {"long loop, slow", 301, 1000, 9000, 1200, true, 1 << 24, 1 << 20},
      {"long loop, fast", 32767, 1000, 9000, 8990, true, 3 << 20, 1 << 24},
      {"loop shorter than a step", 20000, 5000, 5010, 5000, true, 1 << 23, 1 << 23},
      {"loop end not above its start", 900, 6000, 6000, 5990, true, 1 << 22, 0},
      {"started past its end", 700, 100, 200, 400, true, 1 << 24, 1 << 24},
      {"one-shot ending inside the block", 1500, 0, 20500, 20000, false, 1 << 24, 1 << 21},
      {"silent but stepping", 5000, 0, 60000, 100, true, 0, 0},
      {"step 0", 0, 0, 100, 50, true, 1 << 24, 1 << 24},
      {"the highest frequency word", 65535, 2000, 60000, 2100, true, 1 << 24, 1 << 24},
      {"at the top of the address space", 2200, top - 300, top, top - 290, true, 1 << 24, 1 << 24},
      {"one-shot to the last byte", 999, 0, top, top - 2, false, 1 << 24, 1 << 24},
      // A byte a step from byte 100: the end is reached by the 21st sample,
      // the last of the third block.
      {"end reached by a block's last sample", 2048, 50, 121, 100, true, 1 << 24, 1 << 24},
      {"an odd frequency word", 3001, 1000, 9000, 1200, true, 1 << 24, 1 << 22},
  };
  for (const machine::Gf1MixCode code :
       {machine::Gf1MixCode::kPlain, machine::Gf1MixCode::kSse2, machine::Gf1MixCode::kAvx2}) {
    if (!machine::Gf1MixCodeAvailable(code)) continue;
    machine::UseGf1MixCode(code);
    for (const MixCase& c : cases) {
      const std::string what = std::string(c.what) + ", code " + std::to_string(static_cast<int>(code));
      Gf1Voice voice = machine::PowerOnVoice();
      voice.control = c.loop ? machine::kGf1ControlLoop : 0;
      voice.frequency = c.frequency;
      voice.loopStart = c.startByte << kFraction;
      voice.loopEnd = c.endByte << kFraction;
      voice.position = (c.positionByte << kFraction) | 0x155;
      voice.gainLeft = c.gainLeft;
      voice.gainRight = c.gainRight;
      Gf1Voice reference = voice;
      Gf1Voice stepper = voice;
      std::vector<machine::Gf1Mix> left(2000, 7), right(2000, -7);
      std::vector<int64_t> wantLeft(2000, 7), wantRight(2000, -7);
      // Blocks of odd sizes, so that every step width meets every alignment.
      uint32_t done = 0;
      for (const uint32_t frames : {1u, 3u, 17u, 260u, 700u, 1019u}) {
        machine::MixGf1Voice(voice, memory.data(), frames, left.data() + done, right.data() + done);
        machine::MixGf1Voice(stepper, memory.data(), frames, nullptr, nullptr);
        MixOneByOne(reference, memory, frames, wantLeft.data() + done, wantRight.data() + done);
        done += frames;
      }
      EXPECT_EQ(AsIntegers(left), wantLeft) << what;
      EXPECT_EQ(AsIntegers(right), wantRight) << what;
      for (const Gf1Voice* after : {&voice, &stepper}) {
        EXPECT_EQ(after->position, reference.position) << what;
        EXPECT_EQ(after->positionLowBit, reference.positionLowBit) << what;
        EXPECT_EQ(after->control, reference.control) << what;
      }
    }
  }
  machine::UseGf1MixCode(machine::BestGf1MixCode());
}

}  // namespace
