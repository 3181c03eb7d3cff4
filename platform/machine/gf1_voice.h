// One GF1 voice: its registers and how it steps through card memory.
//
// Emulated: 8-bit signed samples played forward with linear interpolation,
// looping and one-shot ends, the current volume and the pan position.
//
// Interpolation at the end address (the chip's documentation leaves it open):
//   looping   the last byte before the end interpolates toward the byte at
//             the loop's start, the sample that plays next: the loop is the
//             bytes start..end - 1 and nothing else, so the byte that stands
//             at the end (a sample byte, when the loop ends before the
//             sample does) neither sounds nor bends the wrap, and the
//             loop's period stays end - start bytes
//   one-shot  the last byte interpolates toward the byte at the end address,
//             which the driver's sample placement filled (the next sample's
//             zero bytes), and the voice stops there
// Not emulated (stored and read back only): 16-bit samples (control bit 2),
// bidirectional loops and backward play (bits 4 and 6), the volume ramp
// (registers 0x06..0x08 and 0x0D) and every voice interrupt (bits 5 and 7).
#pragma once

#include <cstdint>

#include "platform/machine/gf1_tables.h"

namespace machine {

// Voice addresses: 20 integer bits (a byte of card memory) and a 9-bit
// fraction, as the chip holds them.
inline constexpr uint32_t kGf1AddressFractionBits = 9;
inline constexpr uint32_t kGf1AddressFractionScale = 1u << kGf1AddressFractionBits;
inline constexpr uint32_t kGf1AddressFractionMask = kGf1AddressFractionScale - 1;
inline constexpr uint32_t kGf1MemoryAddressBits = 20;
inline constexpr uint32_t kGf1MemoryAddressMask = (1u << kGf1MemoryAddressBits) - 1;
inline constexpr uint32_t kGf1MaxMemoryBytes = 1u << kGf1MemoryAddressBits;

// Voice control (register 0x00, read as 0x80).
inline constexpr uint8_t kGf1ControlStopped = 0x01;  // the chip's "voice stopped"
inline constexpr uint8_t kGf1ControlStop = 0x02;     // "stop voice"
inline constexpr uint8_t kGf1ControlLoop = 0x08;     // loop enable

struct Gf1Voice {
  uint8_t control;      // 0x00 voice control
  uint16_t frequency;   // 0x01 frequency control: frequency / 1024 bytes a sample
  uint32_t loopStart;   // 0x02/0x03 start address, 20.9 fixed point
  uint32_t loopEnd;     // 0x04/0x05 end address, 20.9 fixed point
  uint8_t rampRate;     // 0x06 volume ramp rate (stored only)
  uint8_t rampStart;    // 0x07 volume ramp start (stored only)
  uint8_t rampEnd;      // 0x08 volume ramp end (stored only)
  uint16_t volume;      // 0x09 current volume: level in bits 4..15
  uint32_t position;    // 0x0A/0x0B current address, 20.9 fixed point
  // The frequency word steps the voice by frequency / 1024 bytes, one bit finer
  // than the address fraction: that bit is kept here, below what the address
  // registers show, so every word plays its own pitch. 0 on an address write.
  uint8_t positionLowBit;
  uint8_t pan;          // 0x0C pan position, 0 (left) .. 15 (right)
  uint8_t rampControl;  // 0x0D volume ramp control (stored only)
  // Derived from volume and pan whenever either is written.
  int32_t gainLeft;   // x 2^24
  int32_t gainRight;  // x 2^24
};

// Power-on values: stopped, silent, at address 0, pan 7.
Gf1Voice PowerOnVoice();

bool Gf1VoiceRunning(const Gf1Voice& voice);
void Gf1UpdateGains(Gf1Voice& voice, const Gf1Tables& tables);

// An address as the two 16-bit register words: address bits 19..7 (integer
// bits 19..7) in bits 12..0 of the high word, integer bits 6..0 and the
// 9-bit fraction in the low word.
inline uint16_t Gf1AddressHighWord(uint32_t address) {
  return static_cast<uint16_t>((address >> 16) & 0x1FFF);
}
inline uint16_t Gf1AddressLowWord(uint32_t address) { return static_cast<uint16_t>(address); }
inline uint32_t Gf1WithHighWord(uint32_t address, uint16_t high) {
  return (static_cast<uint32_t>(high & 0x1FFF) << 16) | (address & 0xFFFF);
}
inline uint32_t Gf1WithLowWord(uint32_t address, uint16_t low) {
  return (address & 0x1FFF0000u) | low;
}

// The sums a voice adds to: the 16-bit sample, x 2 from the interpolation,
// times the 2^24 gain, so an exact integer below 2^41 for each voice and 2^46
// for all 32; a double holds every such integer and every sum of them
// exactly, whatever the order of the additions, and its vector arithmetic
// is wider than that of 64-bit integers.
using Gf1Mix = double;

// Adds `frames` output samples of the voice to left and right and steps it on
// through card memory when it runs. With left and right null the voice only
// steps on (a host that does not listen): its state ends the same.
void MixGf1Voice(Gf1Voice& voice, const uint8_t* memory, uint32_t frames, Gf1Mix* left,
                 Gf1Mix* right);

// The mixing loops: plain C++, SSE2 (every x86-64 has it), and AVX2 with
// fused multiply-adds where the processor has them. The best one is taken
// at start; each gives the same sums.
enum class Gf1MixCode { kPlain, kSse2, kAvx2 };
bool Gf1MixCodeAvailable(Gf1MixCode code);
Gf1MixCode BestGf1MixCode();
void UseGf1MixCode(Gf1MixCode code);  // tests and benchmarks; code must be available

}  // namespace machine
