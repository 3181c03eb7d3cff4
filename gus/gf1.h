// The GF1 chip's ports: access, base port detection and reset.
#pragma once

#include <cstdint>

inline constexpr uint16_t kGusNoCard = 0x200;  // gusBasePort while no card has been found

// Port offsets from the base.
inline constexpr uint16_t kGusMixControl = 0x000;
inline constexpr uint16_t kGusMidiStatus = 0x100;  // read only as a delay
inline constexpr uint16_t kGusVoiceSelect = 0x102;
inline constexpr uint16_t kGusRegisterSelect = 0x103;
inline constexpr uint16_t kGusDataLow = 0x104;
inline constexpr uint16_t kGusDataHigh = 0x105;
inline constexpr uint16_t kGusDram = 0x107;

// GF1 register numbers.
inline constexpr uint8_t kGf1VoiceControl = 0x00;
inline constexpr uint8_t kGf1Frequency = 0x01;
inline constexpr uint8_t kGf1LoopStartHigh = 0x02;
inline constexpr uint8_t kGf1LoopStartLow = 0x03;
inline constexpr uint8_t kGf1LoopEndHigh = 0x04;
inline constexpr uint8_t kGf1LoopEndLow = 0x05;
inline constexpr uint8_t kGf1CurrentVolume = 0x09;
inline constexpr uint8_t kGf1CurrentAddressHigh = 0x0A;
inline constexpr uint8_t kGf1CurrentAddressLow = 0x0B;
inline constexpr uint8_t kGf1PanPosition = 0x0C;
inline constexpr uint8_t kGf1VolumeRampControl = 0x0D;
inline constexpr uint8_t kGf1ActiveVoices = 0x0E;
inline constexpr uint8_t kGf1ReadVoiceControl = 0x80;
inline constexpr uint8_t kGf1DramAddressLow = 0x43;
inline constexpr uint8_t kGf1DramAddressHigh = 0x44;
inline constexpr uint8_t kGf1Reset = 0x4C;

// The voices that the program drives.
inline constexpr uint8_t kFirstVoice = 1;
inline constexpr uint8_t kLastVoice = 14;

extern uint16_t gusBasePort;            // 0x200 until a card is found
extern uint16_t gusVoiceSelectPort;     // base + 0x102
extern uint16_t gusRegisterSelectPort;  // base + 0x103
extern uint16_t gusDataLowPort;         // base + 0x104
extern uint16_t gusDataHighPort;        // base + 0x105
extern uint16_t gusDramPort;            // base + 0x107

// A GF1 register write through a register-select port: the register number
// goes there, the value to the data word just above it (16 bits) or to the
// data high byte above that (8 bits), as the card lays its ports out.
void GusWriteRegister8(uint16_t registerSelectPort, uint8_t reg, uint8_t value);
void GusWriteRegister16(uint16_t registerSelectPort, uint8_t reg, uint16_t value);

void GusDelay();
uint8_t GusPeek(int32_t address);
void GusPoke(int32_t address, uint8_t value);
bool GusProbe(uint16_t port);
void GusDetect();
void GusInit();

// gusBasePort 0x200 (no card found yet) and the other port variables at their
// bare offsets, as a fresh load of the program leaves them.
void ResetGf1Data();
