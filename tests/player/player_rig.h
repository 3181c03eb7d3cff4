// A small song held directly in the player's tables, on a fresh machine with
// the card found and reset, and the card's voice writes read back from the
// port trace as voice operations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "gus/gf1.h"
#include "gus/sample_memory.h"
#include "modload/loader.h"
#include "modload/module_header.h"
#include "modload/pattern_conversion.h"
#include "player/note_trigger.h"
#include "player/player_clock.h"
#include "player/player_state.h"
#include "player/row_effects.h"
#include "player/sequencer.h"
#include "player/tick_effects.h"
#include "support/sound_side.h"
#include "support/test_machine.h"

namespace test {

// One operation of the voice layer, as the GF1 saw it.
struct VoiceOp {
  enum Kind : uint8_t { kFrequency, kPan, kVolume, kStop, kStart, kPosition };
  Kind kind;
  uint8_t voice;
  uint16_t value = 0;      // frequency word, pan or volume word
  uint8_t mode = 0;        // start: the control value that started the voice
  int32_t start = 0;       // start: current address; position: the new address
  int32_t loopStart = 0;
  int32_t loopEnd = 0;
  uint16_t frequency = 0;  // start
  uint16_t volume = 0;     // start

  bool operator==(const VoiceOp&) const = default;
};

inline VoiceOp Frequency(uint8_t voice, uint16_t word) { return {VoiceOp::kFrequency, voice, word}; }
inline VoiceOp Pan(uint8_t voice, uint8_t pan) { return {VoiceOp::kPan, voice, pan}; }
inline VoiceOp Volume(uint8_t voice, uint16_t word) { return {VoiceOp::kVolume, voice, word}; }
inline VoiceOp Stop(uint8_t voice) { return {VoiceOp::kStop, voice}; }
inline VoiceOp Position(uint8_t voice, int32_t address) {
  return {VoiceOp::kPosition, voice, 0, 0, address};
}
inline VoiceOp Start(uint8_t voice, uint8_t mode, int32_t start, int32_t loopStart,
                     int32_t loopEnd, uint16_t frequency, uint16_t volume) {
  return {VoiceOp::kStart, voice, 0, mode, start, loopStart, loopEnd, frequency, volume};
}

inline std::ostream& operator<<(std::ostream& out, const VoiceOp& op) {
  static const char* const kNames[] = {"Frequency", "Pan", "Volume", "Stop", "Start", "Position"};
  out << kNames[op.kind] << "(voice " << int(op.voice);
  switch (op.kind) {
    case VoiceOp::kFrequency:
    case VoiceOp::kPan:
    case VoiceOp::kVolume:
      out << ", " << op.value;
      break;
    case VoiceOp::kStop:
      break;
    case VoiceOp::kStart:
      out << ", mode " << int(op.mode) << ", " << op.start << ", " << op.loopStart << ", "
          << op.loopEnd << ", freq " << op.frequency << ", vol " << op.volume;
      break;
    case VoiceOp::kPosition:
      out << ", " << op.start;
      break;
  }
  return out << ")";
}

// Reads the voice operations back from the GF1 register writes in a port
// trace: voice select, register select, then the data.
inline std::vector<VoiceOp> DecodeVoiceOps(const std::vector<machine::PortAccess>& trace) {
  struct Write {
    uint8_t voice;
    uint8_t reg;
    uint16_t value;
  };
  std::vector<Write> writes;
  uint8_t voice = 0;
  uint8_t reg = 0;
  for (const machine::PortAccess& access : trace) {
    if (!access.write) continue;
    if (access.port == gusVoiceSelectPort) {
      voice = static_cast<uint8_t>(access.value);
    } else if (access.port == gusRegisterSelectPort) {
      reg = static_cast<uint8_t>(access.value);
    } else if ((access.port == gusDataLowPort && access.widthBits == 16) ||
               (access.port == gusDataHighPort && access.widthBits == 8)) {
      writes.push_back({voice, reg, access.value});
    }
  }
  auto address = [](uint16_t high, uint16_t low) {
    return static_cast<int32_t>(((high & 0x1FFF) << 7) | (low >> 9));
  };
  std::vector<VoiceOp> ops;
  for (size_t i = 0; i < writes.size(); ++i) {
    const Write& w = writes[i];
    switch (w.reg) {
      case 0x00:
        if (w.value == 2 && i + 9 < writes.size()) {
          const Write* s = &writes[i];
          ops.push_back(Start(w.voice, static_cast<uint8_t>(s[9].value),
                              address(s[3].value, s[4].value), address(s[5].value, s[6].value),
                              address(s[7].value, s[8].value), s[2].value, s[1].value));
          i += 9;
        } else if ((w.value & 3) == 3) {
          ops.push_back(Stop(w.voice));
          // The second control write and the volume write of 0 belong to the stop.
          i += 2;
        }
        break;
      case 0x01:
        ops.push_back(Frequency(w.voice, w.value));
        break;
      case 0x09:
        ops.push_back(Volume(w.voice, w.value));
        break;
      case 0x0C:
        ops.push_back(Pan(w.voice, static_cast<uint8_t>(w.value)));
        break;
      case 0x0A:
        if (i + 1 < writes.size()) {
          ops.push_back(Position(w.voice, address(w.value, writes[i + 1].value)));
          ++i;
        }
        break;
      default:
        break;
    }
  }
  return ops;
}

inline machine::MachineConfig TracingConfig() {
  machine::MachineConfig config = DefaultTestConfig();
  config.tracePorts = true;
  return config;
}

// Card addresses of the rig's samples.
inline constexpr int32_t kOneShotAddress = 0x1000;  // instrument 1
inline constexpr int32_t kLoopedAddress = 0x4000;   // instrument 2
inline constexpr int32_t kTunedAddress = 0x8000;    // instrument 3
// Where a silenced voice of an empty record (address 0) is left: the byte in
// front of its sample, in the card's 20 address bits.
inline constexpr int32_t kEmptyRecordParking = 0xFFFFF;

// A four-channel song of one pattern held in the test, played from the start
// state: the card found and reset, PlayerInit, the instruments below,
// masterVolume 16, then the channel records as StartPlayback leaves them
// (it is started and stopped at once, so that no timer tick plays the song
// behind the test's back). Instruments:
//   1: one-shot, 1000 bytes, volume 40, finetune 0;
//   2: looping, 2000 bytes, loop 200..1600, volume 50, finetune 0;
//   3: one-shot, 3000 bytes, volume 64, finetune 5.
class PlayerRig : public ::testing::Test {
 protected:
  PlayerRig() : machine(TracingConfig()) {
    test::BringUpSoundSide();
    SetInstrument(1, kOneShotAddress, 1000, 0, 0, 40, 0);
    SetInstrument(2, kLoopedAddress, 2000, 200, 1600, 50, 0);
    SetInstrument(3, kTunedAddress, 3000, 0, 0, 64, 5);
    instrumentCount = 31;
    channelCount = 4;
    songLength = 1;
    patternCount = 1;
    std::memset(&pattern, 0, sizeof(pattern));
    // A test that plays into the second pattern sets only the cells it needs;
    // the player reads the rest, which must be empty, not whatever the
    // fixture's memory held.
    std::memset(&secondPattern, 0, sizeof(secondPattern));
    patterns[0] = &pattern;
    masterVolume = 16;
    StartPlayback();
    StopPlayback();
    machine.host.ClearTrace();
  }

  ~PlayerRig() override {
    for (Pattern*& block : patterns) {
      if (block == &pattern || block == &secondPattern) block = nullptr;
    }
  }

  static void SetInstrument(uint8_t n, int32_t address, uint16_t length, uint16_t loopStart,
                            uint16_t loopEnd, uint8_t volume, uint8_t finetune) {
    Instrument& record = instruments[n];
    record.cardAddress = address;
    record.length = length;
    record.loopStart = loopStart;
    record.loopEnd = loopEnd;
    record.volume = volume;
    record.finetune = finetune;
    sampleAddresses[n] = address;
  }

  // A cell with note n of the finetune-0 table (its period found as the
  // pattern conversion finds it), or with no note for n = 0.
  static PatternCell NoteCell(uint8_t n, uint8_t instrument = 0, uint8_t effect = 0,
                              uint8_t param = 0) {
    const uint16_t period = n == 0 ? 0 : periodTable[0][n - 1];
    return {period, n, instrument, effect, param};
  }
  static PatternCell EffectCell(uint8_t effect, uint8_t param) { return {0, 0, 0, effect, param}; }

  void Put(int row, int channel, const PatternCell& cell) { pattern.cells[row][channel] = cell; }

  // Runs song ticks and gives the voice operations they made.
  std::vector<VoiceOp> Ticks(int count) {
    machine.host.ClearTrace();
    for (int i = 0; i < count; ++i) PlayerTick();
    return Ops();
  }
  std::vector<VoiceOp> Ops() const { return DecodeVoiceOps(machine.host.Trace()); }

  // The operations of one kind on one voice, in order.
  std::vector<uint16_t> Values(const std::vector<VoiceOp>& ops, VoiceOp::Kind kind,
                               uint8_t voice) const {
    std::vector<uint16_t> values;
    for (const VoiceOp& op : ops) {
      if (op.kind == kind && op.voice == voice) values.push_back(op.value);
    }
    return values;
  }

  // One tick at a time: the values of one kind that each tick wrote on a voice
  // (the last one of the tick, or -1 when it wrote none).
  std::vector<int> PerTick(int count, VoiceOp::Kind kind, uint8_t voice) {
    std::vector<int> result;
    for (int i = 0; i < count; ++i) {
      const std::vector<uint16_t> values = Values(Ticks(1), kind, voice);
      result.push_back(values.empty() ? -1 : values.back());
    }
    return result;
  }

  TestMachine machine;
  Pattern pattern;
  Pattern secondPattern;
};

}  // namespace test
