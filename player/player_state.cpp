// The player's channel records, song position and timing, its start-up and
// the one place where the PIT is programmed.
#include "player/player_state.h"

#include <cstring>

#include "gus/gf1.h"
#include "gus/sample_memory.h"
#include "gus/voice.h"
#include "modload/module_header.h"
#include "modload/pattern_conversion.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/ports.h"
#include "player/song_position.h"

namespace {

constexpr uint16_t kPitControlPort = 0x43;
constexpr uint16_t kPitChannel0Port = 0x40;
// Channel 0, low byte then high byte, mode 3 (square wave), binary count.
constexpr uint8_t kPitChannel0Mode3 = 0x36;
constexpr int32_t kClearedCardBytes = 32;

}  // namespace

ChannelState channels[kPlayerChannels];

uint8_t currentOrder;
uint8_t currentRow;
uint8_t nextOrder;
uint8_t nextRow;
bool jumpPending;
uint8_t tick;
uint8_t speed;
uint8_t tempo;
uint8_t masterVolume;
uint8_t panSeparation;
uint16_t timerDivisor;
uint16_t timerAccumulator;
InterruptHandler savedTimerVector;

void ResetPlayerStateData() {
  std::memset(channels, 0, sizeof(channels));
  RewindSongPosition();
  speed = 0;
  tempo = 0;
  masterVolume = 14;
  panSeparation = 4;
  timerDivisor = 0;
  timerAccumulator = 0;
  savedTimerVector = nullptr;
  std::memset(frequencyTable, 0, sizeof(frequencyTable));
}

uint16_t VolumeWord(uint8_t volume) {
  // A default volume above 64 can come with a song from outside; it counts as 64.
  const uint8_t index = volume > 64 ? 64 : volume;
  return static_cast<uint16_t>(volumeTable[index] * masterVolume);
}

uint16_t NotePeriod(uint8_t finetune, uint8_t note) {
  // The table has entries 1..48 only; a finetune byte from outside keeps its
  // low four bits, as the MOD format stores it.
  const uint8_t n = note < 1 ? 1 : (note > kPeriodNotes ? kPeriodNotes : note);
  return periodTable[finetune & 15][n - 1];
}

uint16_t PeriodFrequency(uint16_t period) {
  const uint16_t p = period < kMinPeriod ? kMinPeriod : (period > kMaxPeriod ? kMaxPeriod : period);
  return frequencyTable[p];
}

uint8_t InstrumentRecord(uint8_t instrument) { return instrument & kLastInstrumentRecord; }

uint8_t InstrumentFinetune(uint8_t instrument) {
  return instruments[InstrumentRecord(instrument)].finetune;
}

void PlayerInit() {
  ComputeFrequencyTable();
  std::memset(orders, 0, sizeof(orders));
  std::memset(instruments, 0, sizeof(instruments));
  for (Pattern*& block : patterns) {
    block = nullptr;
  }
  for (uint8_t voice = kFirstVoice; voice <= kLastVoice; ++voice) {
    GusSetVolume(voice, 0);
  }
  for (uint8_t voice = kFirstVoice; voice <= kLastVoice; ++voice) {
    GusStopVoice(voice);
  }
  RewindSongPosition();
  for (int32_t address = 0; address < kClearedCardBytes; ++address) {
    GusPoke(address, 0);
  }
  gusMemoryPointer = kGusFirstSampleAddress;
  gusBankBase = 0;
  savedTimerVector = DosGetVector(kTimerVector);
}

void SetTimerDivisor(uint16_t divisor) {
  DisableInterrupts();
  OutPortByte(kPitControlPort, kPitChannel0Mode3);
  OutPortByte(kPitChannel0Port, static_cast<uint8_t>(divisor & 0xFF));
  OutPortByte(kPitChannel0Port, static_cast<uint8_t>(divisor >> 8));
  EnableInterrupts();
}
