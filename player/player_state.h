// The player's channel records, song position, timing and lookup tables.
#pragma once

#include <cstdint>

#include "modload/period_table.h"
#include "platform/cpu.h"

inline constexpr int kPlayerChannels = 8;
inline constexpr uint16_t kMinPeriod = 20;
inline constexpr uint16_t kMaxPeriod = 1000;
inline constexpr uint16_t kFirstFrequencyPeriod = 10;
inline constexpr uint16_t kLastFrequencyPeriod = 1050;
inline constexpr uint8_t kNoEffect = 255;
inline constexpr uint16_t kStartTimerDivisor = 23863;

struct ChannelState {
  uint8_t volume;           // 0..64
  uint8_t note;             // 1..48, 0 until a note with a table period played
  uint16_t period;          // 20..1000
  uint16_t targetPeriod;    // tone portamento target, 20..1000
  uint8_t instrument;
  uint8_t pan;              // 0..15
  uint8_t effect;           // 0..15, 255 none
  uint8_t param;
  uint8_t portaSpeed;
  uint8_t vibratoParam;     // rate in bits 4..7, depth in 0..3
  uint8_t vibratoWaveform;  // 0..15
  uint8_t vibratoPosition;  // 0..63
  uint8_t retrigCounter;
  uint8_t arpeggio1;
  uint8_t arpeggio2;
  uint8_t arpeggioStep;
  uint8_t effectDelay;
  bool offsetApplied;
};

extern ChannelState channels[kPlayerChannels];

extern uint8_t currentOrder;
extern uint8_t currentRow;
extern uint8_t nextOrder;
extern uint8_t nextRow;
extern bool jumpPending;
extern uint8_t tick;
extern uint8_t speed;
extern uint8_t tempo;
extern uint8_t masterVolume;   // 14 at program start
extern uint8_t panSeparation;  // 4
extern uint16_t timerDivisor;
extern uint16_t timerAccumulator;
extern InterruptHandler savedTimerVector;

// Indexed by period; entries 10..1050 computed by PlayerInit.
extern uint16_t frequencyTable[kLastFrequencyPeriod + 1];
extern const uint16_t volumeTable[65];
extern const int8_t vibratoWaveforms[3][64];

void PlayerInit();
void SetTimerDivisor(uint16_t divisor);

// Fills frequencyTable for the periods 10..1050 (PlayerInit's first step).
void ComputeFrequencyTable();
// Entry p of the frequency table, as ComputeFrequencyTable works it out.
uint16_t FrequencyWordOfPeriod(int32_t period);

// The lookups of the play path. Each keeps its index inside its table, so a
// song from outside can never make the player read past one.
// The volume word for the card: volumeTable[volume] x masterVolume, low 16 bits.
uint16_t VolumeWord(uint8_t volume);
// Period of note 1..48 at a finetune (its low four bits).
uint16_t NotePeriod(uint8_t finetune, uint8_t note);
// GF1 frequency word of a period, the period limited to 20..1000.
uint16_t PeriodFrequency(uint16_t period);
// The record of instrument numbers 0..255 (their low five bits).
uint8_t InstrumentRecord(uint8_t instrument);
// The finetune of an instrument record.
uint8_t InstrumentFinetune(uint8_t instrument);

// masterVolume 14, panSeparation 4, the song position rewound and the rest
// of the player's data 0, as a fresh load of the program leaves them.
void ResetPlayerStateData();
