/*
 * Programs one GF1 voice at a time: a write to the voice-select port, then register writes that
 * act on the selected voice. That selection is state held in the card, so each register sequence
 * runs with interrupts off from the selection to its last write; a handler selecting another voice
 * in between would redirect the rest. Interrupts come back on unconditionally, so these functions
 * must not be called inside a section that needs them to stay off.
 */
#include "gus/voice.h"

#include "gus/gf1.h"
#include "platform/cpu.h"
#include "platform/ports.h"

namespace {

constexpr uint8_t kControlStop = 2;
// A stop keeps every bit of the control value but the voice's interrupt
// enable (bit 5), and sets stopped and stop (bits 0 and 1).
constexpr uint8_t kStopKeepMask = 0xDF;
constexpr uint8_t kStopSetBits = 0x03;
// Clears bit 0, the stopped bit, from the caller's mode, so that the final write of GusStartVoice
// lets the voice run.
constexpr uint8_t kStartModeMask = 0xFE;

void SelectVoice(uint8_t voice) { OutPortByte(gusVoiceSelectPort, voice); }

void WriteAddress(uint8_t highReg, uint8_t lowReg, int32_t address) {
  GusWriteRegister16(gusRegisterSelectPort, highReg, GusAddressHigh(address));
  GusWriteRegister16(gusRegisterSelectPort, lowReg, GusAddressLow(address));
}

}  // namespace

// Address 0x12345 gives 0x12345 >> 7 = 0x246 here, and its low seven bits, 0x45, shifted left by 9
// give 0x8A00 in GusAddressLow.
uint16_t GusAddressHigh(int32_t address) {
  return static_cast<uint16_t>((static_cast<uint32_t>(address) >> 7) & 0x1FFF);
}

uint16_t GusAddressLow(int32_t address) {
  return static_cast<uint16_t>((static_cast<uint32_t>(address) & 0x7F) << 9);
}

void GusSetFrequency(uint8_t voice, uint16_t frequency) {
  DisableInterrupts();
  SelectVoice(voice);
  GusWriteRegister16(gusRegisterSelectPort, kGf1Frequency, frequency);
  EnableInterrupts();
}

void GusSetPan(uint8_t voice, uint8_t pan) {
  DisableInterrupts();
  SelectVoice(voice);
  GusWriteRegister8(gusRegisterSelectPort, kGf1PanPosition, pan);
  EnableInterrupts();
}

void GusSetVolume(uint8_t voice, uint16_t volume) {
  DisableInterrupts();
  SelectVoice(voice);
  GusWriteRegister16(gusRegisterSelectPort, kGf1CurrentVolume, volume);
  EnableInterrupts();
}

void GusStopVoice(uint8_t voice) {
  DisableInterrupts();
  SelectVoice(voice);
  SelectVoice(voice);
  OutPortByte(gusRegisterSelectPort, kGf1ReadVoiceControl);
  const uint8_t control = InPortByte(gusDataHighPort);
  // A control value of 0x28 becomes 0x08 under the mask and 0x0B with the stop bits: the looping
  // bit survives.
  const auto stop = static_cast<uint8_t>((control & kStopKeepMask) | kStopSetBits);
  GusWriteRegister8(gusRegisterSelectPort, kGf1VoiceControl, stop);
  GusDelay();
  GusWriteRegister8(gusRegisterSelectPort, kGf1VoiceControl, stop);
  EnableInterrupts();
  // The stopped voice still puts out the sample it rests on; silence it.
  GusSetVolume(voice, 0);
}

void GusStartVoice(uint8_t voice, uint8_t mode, int32_t start, int32_t loopStart, int32_t loopEnd,
                   uint16_t frequency, uint16_t volume) {
  DisableInterrupts();
  SelectVoice(voice);
  // The voice is halted before its addresses change, and the mode is written last, when volume,
  // frequency and addresses are all in place.
  GusWriteRegister8(gusRegisterSelectPort, kGf1VoiceControl, kControlStop);
  GusWriteRegister16(gusRegisterSelectPort, kGf1CurrentVolume, volume);
  GusWriteRegister16(gusRegisterSelectPort, kGf1Frequency, frequency);
  WriteAddress(kGf1CurrentAddressHigh, kGf1CurrentAddressLow, start);
  WriteAddress(kGf1LoopStartHigh, kGf1LoopStartLow, loopStart);
  WriteAddress(kGf1LoopEndHigh, kGf1LoopEndLow, loopEnd);
  GusWriteRegister8(gusRegisterSelectPort, kGf1VoiceControl,
                    static_cast<uint8_t>(mode & kStartModeMask));
  EnableInterrupts();
}

void GusSetPosition(uint8_t voice, int32_t position) {
  DisableInterrupts();
  SelectVoice(voice);
  SelectVoice(voice);
  WriteAddress(kGf1CurrentAddressHigh, kGf1CurrentAddressLow, position);
  EnableInterrupts();
}

void GusStopAllVoices() {
  for (uint8_t voice = kFirstVoice; voice <= kLastVoice; ++voice) GusStopVoice(voice);
}
