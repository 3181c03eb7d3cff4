// Programming single GF1 voices. Each operation disables interrupts before its
// first write and enables them unconditionally at its end.
#pragma once

#include <cstdint>

inline constexpr uint8_t kVoiceModeLooping = 8;
inline constexpr uint8_t kVoiceModeOneShot = 0;

// The GF1's two 16-bit register values for a card address.
uint16_t GusAddressHigh(int32_t address);  // bits 7..19 in bits 0..12
uint16_t GusAddressLow(int32_t address);   // bits 0..6 in bits 9..15

void GusSetFrequency(uint8_t voice, uint16_t frequency);
void GusSetPan(uint8_t voice, uint8_t pan);
void GusSetVolume(uint8_t voice, uint16_t volume);
void GusStopVoice(uint8_t voice);
void GusStartVoice(uint8_t voice, uint8_t mode, int32_t start, int32_t loopStart,
                   int32_t loopEnd, uint16_t frequency, uint16_t volume);
void GusSetPosition(uint8_t voice, int32_t position);
void GusStopAllVoices();
