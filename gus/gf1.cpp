#include "gus/gf1.h"

#include "platform/ports.h"

uint16_t gusBasePort;
uint16_t gusVoiceSelectPort;
uint16_t gusRegisterSelectPort;
uint16_t gusDataLowPort;
uint16_t gusDataHighPort;
uint16_t gusDramPort;

namespace {

constexpr uint16_t kProbeBases[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260, 0x270};
constexpr int kDelayReads = 7;
constexpr uint8_t kProbePattern = 0xAA;
constexpr uint8_t kProbeComplement = 0x55;
constexpr int32_t kProbeComplementAddress = 0x100;

constexpr uint8_t kMixLineOff = 3;    // line input and line output off
constexpr uint8_t kMixLineOutOn = 1;  // line input off, line output on
constexpr uint8_t kResetHold = 0;
constexpr uint8_t kResetRun = 1;
constexpr uint8_t kResetRunDacIrq = 7;
constexpr uint8_t kActiveVoices14 = 0xC0 | (14 - 1);
constexpr uint8_t kVoiceStop = 2;
constexpr uint8_t kRampStop = 2;

// The routines of this file form each port afresh from gusBasePort, so that
// the probe can point the base at a candidate without touching the port
// variables.
uint16_t Port(uint16_t offset) { return static_cast<uint16_t>(gusBasePort + offset); }

uint16_t RegisterSelectPort() { return Port(kGusRegisterSelect); }

void LoadDramAddress(int32_t address) {
  const auto a = static_cast<uint32_t>(address);
  GusWriteRegister16(RegisterSelectPort(), kGf1DramAddressLow, static_cast<uint16_t>(a & 0xFFFF));
  GusWriteRegister8(RegisterSelectPort(), kGf1DramAddressHigh,
                    static_cast<uint8_t>((a >> 16) & 0xFF));
}

}  // namespace

void GusWriteRegister8(uint16_t registerSelectPort, uint8_t reg, uint8_t value) {
  OutPortByte(registerSelectPort, reg);
  OutPortByte(static_cast<uint16_t>(registerSelectPort + (kGusDataHigh - kGusRegisterSelect)),
              value);
}

void GusWriteRegister16(uint16_t registerSelectPort, uint8_t reg, uint16_t value) {
  OutPortByte(registerSelectPort, reg);
  OutPortWord(static_cast<uint16_t>(registerSelectPort + (kGusDataLow - kGusRegisterSelect)),
              value);
}

void ResetGf1Data() {
  gusBasePort = kGusNoCard;
  gusVoiceSelectPort = kGusVoiceSelect;
  gusRegisterSelectPort = kGusRegisterSelect;
  gusDataLowPort = kGusDataLow;
  gusDataHighPort = kGusDataHigh;
  gusDramPort = kGusDram;
}

void GusDelay() {
  for (int i = 0; i < kDelayReads; ++i) {
    static_cast<void>(InPortByte(Port(kGusMidiStatus)));
  }
}

uint8_t GusPeek(int32_t address) {
  LoadDramAddress(address);
  return InPortByte(Port(kGusDram));
}

void GusPoke(int32_t address, uint8_t value) {
  LoadDramAddress(address);
  OutPortByte(Port(kGusDram), value);
}

bool GusProbe(uint16_t port) {
  const uint16_t saved = gusBasePort;
  gusBasePort = port;
  GusWriteRegister8(RegisterSelectPort(), kGf1Reset, kResetHold);
  GusDelay();
  GusDelay();
  GusWriteRegister8(RegisterSelectPort(), kGf1Reset, kResetRun);
  GusPoke(0, kProbePattern);
  // The complement at another address drives the bus, so that the byte read
  // back at 0 comes from card memory and not from the last value left there.
  GusPoke(kProbeComplementAddress, kProbeComplement);
  const uint8_t read = GusPeek(0);
  gusBasePort = saved;
  return read == kProbePattern;
}

void GusDetect() {
  if (gusBasePort == kGusNoCard) {
    for (const uint16_t base : kProbeBases) {
      if (GusProbe(base)) {
        gusBasePort = base;
        break;
      }
    }
  }
  // Without a card the port variables keep their start values, and later
  // card accesses go to ports where, in the usual PC, nothing answers.
  if (gusBasePort != kGusNoCard) {
    gusVoiceSelectPort = Port(kGusVoiceSelect);
    gusRegisterSelectPort = Port(kGusRegisterSelect);
    gusDataLowPort = Port(kGusDataLow);
    gusDataHighPort = Port(kGusDataHigh);
    gusDramPort = Port(kGusDram);
  }
}

void GusInit() {
  OutPortByte(Port(kGusMixControl), kMixLineOff);
  GusWriteRegister8(RegisterSelectPort(), kGf1Reset, kResetRun);
  GusDelay();
  GusWriteRegister8(RegisterSelectPort(), kGf1Reset, kResetHold);
  GusDelay();
  GusWriteRegister8(RegisterSelectPort(), kGf1Reset, kResetRun);
  GusDelay();
  GusWriteRegister8(RegisterSelectPort(), kGf1Reset, kResetRunDacIrq);
  GusWriteRegister8(RegisterSelectPort(), kGf1ActiveVoices, kActiveVoices14);
  GusDelay();
  OutPortByte(Port(kGusMixControl), kMixLineOutOn);
  GusWriteRegister8(RegisterSelectPort(), kGf1Reset, kResetRunDacIrq);
  for (uint8_t voice = kFirstVoice; voice <= kLastVoice; ++voice) {
    OutPortByte(Port(kGusVoiceSelect), voice);
    GusWriteRegister8(RegisterSelectPort(), kGf1VoiceControl, kVoiceStop);
    GusWriteRegister8(RegisterSelectPort(), kGf1VolumeRampControl, kRampStop);
    GusWriteRegister16(RegisterSelectPort(), kGf1CurrentAddressHigh, 0);
    GusWriteRegister16(RegisterSelectPort(), kGf1CurrentAddressLow, 0);
    GusWriteRegister16(RegisterSelectPort(), kGf1CurrentVolume, 0);
  }
}
