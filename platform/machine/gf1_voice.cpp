#include "platform/machine/gf1_voice.h"

namespace machine {

Gf1Voice PowerOnVoice() {
  Gf1Voice voice{};
  voice.control = kGf1ControlStopped | kGf1ControlStop;
  voice.rampControl = kGf1ControlStopped | kGf1ControlStop;
  voice.pan = 7;
  voice.gainLeft = 0;
  voice.gainRight = 0;
  return voice;
}

bool Gf1VoiceRunning(const Gf1Voice& voice) {
  return (voice.control & (kGf1ControlStopped | kGf1ControlStop)) == 0;
}

void Gf1UpdateGains(Gf1Voice& voice, const Gf1Tables& tables) {
  const uint32_t pan = voice.pan & (kGf1PanPositions - 1);
  voice.gainLeft = Gf1SideGain(tables, voice.volume, tables.panAttenuation[pan]);
  voice.gainRight =
      Gf1SideGain(tables, voice.volume, tables.panAttenuation[kGf1PanPositions - 1 - pan]);
}

namespace {

// The sample at a 20.9 address, linearly between the byte there and the next
// one, times 512: s0 x 512 + (s1 - s0) x fraction.
inline int32_t Interpolate(const uint8_t* memory, uint32_t address) {
  const uint32_t byte = address >> kGf1AddressFractionBits;
  const int32_t s0 = static_cast<int8_t>(memory[byte & kGf1MemoryAddressMask]);
  const int32_t s1 = static_cast<int8_t>(memory[(byte + 1) & kGf1MemoryAddressMask]);
  const int32_t fraction = static_cast<int32_t>(address & kGf1AddressFractionMask);
  return s0 * static_cast<int32_t>(kGf1AddressFractionScale) + (s1 - s0) * fraction;
}

}  // namespace

void MixGf1Voice(Gf1Voice& voice, const uint8_t* memory, uint32_t frames, int64_t* left,
                 int64_t* right) {
  const int64_t gainLeft = voice.gainLeft;
  const int64_t gainRight = voice.gainRight;

  if (!Gf1VoiceRunning(voice)) {
    // A stopped voice holds its address and still puts out the sample there:
    // the chip does not silence it, the driver's volume write does.
    const int64_t value = Interpolate(memory, voice.position);
    if (value == 0 || (gainLeft == 0 && gainRight == 0)) return;
    for (uint32_t i = 0; i < frames; ++i) {
      left[i] += value * gainLeft;
      right[i] += value * gainRight;
    }
    return;
  }

  // Stepping is done at the frequency word's own resolution, 1/1024 byte: the
  // addresses with one bit more, the word as the step.
  const uint32_t step = voice.frequency;
  const uint32_t loopStart = voice.loopStart << 1;
  const uint32_t loopEnd = voice.loopEnd << 1;
  const bool looping = (voice.control & kGf1ControlLoop) != 0;
  uint32_t position = (voice.position << 1) | (voice.positionLowBit & 1u);
  const bool audible = gainLeft != 0 || gainRight != 0;

  for (uint32_t i = 0; i < frames; ++i) {
    if (audible) {
      const int64_t value = Interpolate(memory, position >> 1);
      left[i] += value * gainLeft;
      right[i] += value * gainRight;
    }
    position += step;
    // The end test, after each step (the chip's documentation speaks of the
    // address equal to the end; with a step above one byte it is passed, not
    // met, so reached-or-passed is the test):
    //   below the end                 plays on
    //   at or past it, loop bit set   loop start plus the overshoot (taken
    //                                 modulo the loop's length)
    //   at or past it, loop bit clear stops: control bits 0 and 1 set, the
    //                                 address held at the end
    // A loop whose end is not above its start restarts at its start at
    // every step.
    if (position >= loopEnd) {
      if (looping) {
        const uint32_t overshoot = position - loopEnd;
        const uint32_t length = loopEnd > loopStart ? loopEnd - loopStart : 0;
        position = loopStart + (length != 0 ? overshoot % length : 0);
      } else {
        voice.control |= kGf1ControlStopped | kGf1ControlStop;
        voice.position = voice.loopEnd;
        voice.positionLowBit = 0;
        // The rest of the block: a stopped voice at its end.
        MixGf1Voice(voice, memory, frames - i - 1, left + i + 1, right + i + 1);
        return;
      }
    }
  }
  voice.position = position >> 1;
  voice.positionLowBit = static_cast<uint8_t>(position & 1u);
}

}  // namespace machine
