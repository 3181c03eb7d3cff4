// Gravis UltraSound: the GF1 wavetable chip and its on-card memory, as the
// driver programs it through the card's I/O ports.
//
// Emulated: the port set (mix control, voice select, register
// select, 16-bit data low, 8-bit data high, the memory byte and its address
// registers 0x43/0x44), the reset register 0x4C, the active-voice count 0x0E
// and the mix control's line output bit; 14 to 32 voices (gf1_voice.h)
// summed to 16-bit stereo with saturation at 617400 / active voices samples a
// second; up to 1 MB of card memory. A looping voice's last byte interpolates
// toward its loop's first, so a loop that ends before its sample does wraps
// without a step; a one-shot's toward the byte behind its end (gf1_voice.h).
// Not emulated: MIDI (base+0x100 reads 0 and serves only as a delay), DMA,
// the timers, sampling, the AdLib ports, IRQ and DMA latches, the line and
// microphone inputs. Writes to their ports and registers are ignored; the
// IRQ status and MIDI status read 0, the registers 0, other ports 0xFF (the
// empty bus). Card memory is readable and writable also while the chip is
// held in reset.
//
// Facts from the GF1's public programmer documentation (port map, register
// numbers and formats, the volume and address formats).
//
// Output timing: sample n since power-on is due at n x voices / 617400 s
// (exactly, the remainder kept); changing the voice count changes the period
// from the next sample on. Every port access first renders each sample due
// before it, so a write lands on the exact output sample at which it happens.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/machine/audio_source.h"
#include "platform/machine/gf1_tables.h"
#include "platform/machine/gf1_voice.h"
#include "platform/machine/port_device.h"
#include "platform/machine/timing.h"

namespace machine {

// Port offsets from the card's base: two ranges, 0x000..0x00F and 0x100..0x10F.
inline constexpr uint16_t kGf1PortMixControl = 0x000;  // write: bit 0 line in off, bit 1 line out off
inline constexpr uint16_t kGf1PortIrqStatus = 0x006;
inline constexpr uint16_t kGf1PortMidiStatus = 0x100;
inline constexpr uint16_t kGf1PortVoiceSelect = 0x102;
inline constexpr uint16_t kGf1PortRegisterSelect = 0x103;
inline constexpr uint16_t kGf1PortDataLow = 0x104;   // takes 16-bit accesses as one
inline constexpr uint16_t kGf1PortDataHigh = 0x105;
inline constexpr uint16_t kGf1PortDram = 0x107;
inline constexpr uint16_t kGf1LowRangeSize = 0x010;
inline constexpr uint16_t kGf1HighRangeOffset = 0x100;
inline constexpr uint16_t kGf1HighRangeSize = 0x010;

// GF1 register numbers; a voice register's read form is its number + 0x80.
inline constexpr uint8_t kGf1RegVoiceControl = 0x00;
inline constexpr uint8_t kGf1RegFrequency = 0x01;
inline constexpr uint8_t kGf1RegStartHigh = 0x02;
inline constexpr uint8_t kGf1RegStartLow = 0x03;
inline constexpr uint8_t kGf1RegEndHigh = 0x04;
inline constexpr uint8_t kGf1RegEndLow = 0x05;
inline constexpr uint8_t kGf1RegRampRate = 0x06;
inline constexpr uint8_t kGf1RegRampStart = 0x07;
inline constexpr uint8_t kGf1RegRampEnd = 0x08;
inline constexpr uint8_t kGf1RegVolume = 0x09;
inline constexpr uint8_t kGf1RegAddressHigh = 0x0A;
inline constexpr uint8_t kGf1RegAddressLow = 0x0B;
inline constexpr uint8_t kGf1RegPan = 0x0C;
inline constexpr uint8_t kGf1RegRampControl = 0x0D;
inline constexpr uint8_t kGf1RegActiveVoices = 0x0E;
inline constexpr uint8_t kGf1RegIrqSource = 0x0F;
inline constexpr uint8_t kGf1RegRead = 0x80;
inline constexpr uint8_t kGf1RegDramAddressLow = 0x43;   // bits 0..15
inline constexpr uint8_t kGf1RegDramAddressHigh = 0x44;  // bits 16..19 in the low nibble
inline constexpr uint8_t kGf1RegReset = 0x4C;

// Reset register bits.
inline constexpr uint8_t kGf1ResetRun = 0x01;  // 0 holds the chip in reset
inline constexpr uint8_t kGf1ResetDacEnable = 0x02;
inline constexpr uint8_t kGf1ResetIrqEnable = 0x04;
// Mix control bits.
inline constexpr uint8_t kGf1MixLineOutOff = 0x02;

class Gf1Card final : public PortDevice, public AudioSource {
 public:
  // memoryBytes: the installed memory, at most 1 MB.
  explicit Gf1Card(uint32_t memoryBytes);

  // Power-on: chip held in reset, line output off, 14 active voices, every
  // voice stopped and silent, memory cleared, output stream at sample 0 at
  // time 0.
  void Reset();

  // PortDevice.
  uint8_t ReadByte(uint16_t offset, VirtualTime now) override;
  void WriteByte(uint16_t offset, uint8_t value, VirtualTime now) override;
  bool TakesWordAt(uint16_t offset) const override { return offset == kGf1PortDataLow; }
  uint16_t ReadWord(uint16_t offset, VirtualTime now) override;
  void WriteWord(uint16_t offset, uint16_t value, VirtualTime now) override;

  // AudioSource.
  void RenderUntil(VirtualTime now) override;
  void FlushOutput(HostSink& host) override;
  // The machine switches between a flush and the next render; output
  // rendered but not yet flushed is handed over as the switch says: without
  // samples once unheard, as silence for the frames that were not mixed.
  void SetHeard(bool heard) override;

  // A mixing desk's mute, not the card's: the voices whose bits are set
  // (bit v for voice v) step on as ever, but are left out of the sum, so
  // the output is the card's with those voices silent. No program can see
  // it; sammalkuu-mod mutes a song's channels with it. Kept over a Reset.
  void SetMutedVoices(uint32_t mask) { mutedVoices_ = mask; }
  uint32_t MutedVoices() const { return mutedVoices_; }

  // Side-effect-free peeks, as of the last access or render.
  uint32_t MemoryBytes() const { return memoryBytes_; }
  uint8_t PeekMemory(uint32_t address) const { return memory_[address & kGf1MemoryAddressMask]; }
  const Gf1Voice& PeekVoice(uint8_t voice) const { return voices_[voice & kVoiceSelectMask]; }
  // A register as the card would read it back: voice registers (0x00..0x0D,
  // or their read forms) of the given voice, or a global one.
  uint16_t PeekRegister(uint8_t voice, uint8_t reg) const;
  uint8_t PeekMixControl() const { return mixControl_; }
  uint8_t PeekReset() const { return reset_; }
  uint8_t PeekSelectedVoice() const { return voiceSelect_; }
  uint32_t DramAddress() const;
  uint32_t ActiveVoices() const;
  uint32_t OutputRateHz() const;  // rounded down
  bool Sounding() const;  // running, DAC enabled, line output on
  uint64_t FramesRendered() const { return nextFrame_; }
  // The exact due time of an output sample at the current voice count,
  // rounded down to a nanosecond (for samples not yet rendered).
  VirtualTime NextFrameTime() const { return nextFrameNs_; }

 private:
  static constexpr uint8_t kVoiceSelectMask = 0x1F;
  static constexpr uint32_t kChunkFrames = 1024;

  struct Segment {
    uint64_t firstFrame;
    VirtualTime firstFrameTime;
    uint32_t rateHz;
    uint32_t frames;
  };

  static bool IsWordRegister(uint8_t reg);
  uint16_t RegisterValue(uint8_t voice, uint8_t reg) const;
  void WriteRegister(uint8_t reg, uint16_t value);
  uint64_t FramesDueBefore(VirtualTime now) const;
  // RenderUntil for a port access: most come between two samples (a sample
  // lasts 22.7 us at 44.1 kHz, an access 1 us), with nothing to render.
  void CatchUp(VirtualTime now) {
    if (now > nextFrameNs_) RenderUntil(now);
  }
  void RenderFrames(uint32_t frames);
  uint64_t PeriodScaled() const;  // one frame in units of 1 / 617400 ns

  const Gf1Tables& tables_;
  uint32_t memoryBytes_;           // installed memory
  // The whole 1 MB address space; 0 above memoryBytes_. From calloc, so that
  // the pages a run never writes are never touched (most songs fill a tenth).
  struct ZeroedMemory {
    ZeroedMemory() : bytes(static_cast<uint8_t*>(std::calloc(kGf1MaxMemoryBytes, 1))) {
      if (bytes == nullptr) throw std::bad_alloc();
    }
    ZeroedMemory(const ZeroedMemory& other) : ZeroedMemory() {
      std::memcpy(bytes, other.bytes, kGf1MaxMemoryBytes);
    }
    ZeroedMemory& operator=(const ZeroedMemory& other) {
      if (this != &other) std::memcpy(bytes, other.bytes, kGf1MaxMemoryBytes);
      return *this;
    }
    ~ZeroedMemory() { std::free(bytes); }
    uint8_t& operator[](uint32_t address) const { return bytes[address]; }
    uint8_t* bytes;
  };
  ZeroedMemory memory_;
  bool memoryWritten_ = false;     // a byte may be other than 0

  // Registers.
  uint8_t mixControl_;      // base+0x000
  uint8_t voiceSelect_;     // base+0x102
  uint8_t registerSelect_;  // base+0x103
  uint8_t dataLowLatch_;    // base+0x104 written as a byte: the low half of a 16-bit register
  uint8_t reset_;           // 0x4C
  uint8_t activeVoices_;    // 0x0E as written: voices = low five bits + 1, at least 14
  uint16_t dramAddressLow_;  // 0x43
  uint8_t dramAddressHigh_;  // 0x44
  Gf1Voice voices_[kGf1MaxVoices];

  // Output timing: the next sample to render and its due time, nextFrameNs_
  // plus nextFrameRemainder_ / 617400 ns.
  uint64_t nextFrame_;
  VirtualTime nextFrameNs_;
  uint64_t nextFrameRemainder_;

  // Rendered output not yet handed to the host: interleaved stereo, in
  // segments of one rate each.
  std::vector<int16_t> pending_;
  std::vector<Segment> segments_;
  Gf1Mix mixLeft_[kChunkFrames];
  Gf1Mix mixRight_[kChunkFrames];
  // False when the host does not listen: the voices only step on, and the
  // blocks handed over carry the frame counts without samples.
  bool heard_ = true;
  uint32_t mutedVoices_ = 0;  // SetMutedVoices
};

}  // namespace machine
