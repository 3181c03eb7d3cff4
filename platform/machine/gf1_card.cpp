/*
 * Plays the part of the sound card: it turns port accesses into register and memory changes, and
 * voices into timed 16-bit stereo blocks for the host. A port access first renders the samples due
 * before it, then acts, so a change affects only later samples. Register writes go through a
 * selected voice and a selected register; a 16-bit register is put together from two byte writes
 * or taken from one word. Rendering works in chunks, appends to a sample buffer and a list of
 * constant-rate segments that must stay in step, and a flush hands both over and empties them.
 */
#include "platform/machine/gf1_card.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace machine {

namespace {

// Time is kept in units of 1 / 617400 ns, in which one output sample lasts
// exactly voices x 10^9.
constexpr uint64_t kScaledPerNs = kGf1VoiceClockHz;
// Gaps longer than this are rendered in several passes, so that the scaled
// arithmetic cannot overflow (2^40 ns x 617400 < 2^60).
constexpr uint64_t kMaxGapNs = uint64_t{1} << 40;

constexpr uint8_t kPowerOnActiveVoices = 0xC0 | (kGf1MinVoices - 1);  // 0xCD
constexpr uint8_t kPowerOnMixControl = 0x03;  // line input and output off
constexpr uint8_t kIrqSourceNonePending = 0xC0;
constexpr int32_t kOutputShift = 1 + static_cast<int32_t>(kGf1GainBits);  // values x 2^25

// The mixed sums (values x 2^25) as 16-bit samples, rounded to nearest (a
// half up) and saturated, left and right interleaved. Every step is exact:
// the sums are integers, the scaling a power of two.
constexpr double kRoundingHalf = double(int64_t{1} << (kOutputShift - 1));
constexpr double kOutputScale = 1.0 / double(int64_t{1} << kOutputShift);

// Clamping comes before the cast because a double outside the int16_t range has no defined
// conversion. A half goes up on both sides of zero: sums standing for 1.5 and -1.5 become 2 and
// -1.
inline int16_t Saturate(double sum) {
  const double sample = std::clamp((sum + kRoundingHalf) * kOutputScale, double{INT16_MIN}, double{INT16_MAX});
  return static_cast<int16_t>(std::floor(sample));
}

// The vector loop takes two frames at a time, and the plain loop takes an odd last frame, or all
// frames without SSE2. Both paths must round alike, or the output would depend on the build and on
// how the frames were split into chunks.
void PutOut(const Gf1Mix* left, const Gf1Mix* right, uint32_t frames, int16_t* out) {
  uint32_t i = 0;
#if defined(__SSE2__)
  // Shifted to 0 .. 65535 after the clamp, where truncation is the floor.
  const __m128d half = _mm_set1_pd(kRoundingHalf);
  const __m128d scale = _mm_set1_pd(kOutputScale);
  const __m128d lowest = _mm_set1_pd(INT16_MIN);
  const __m128d highest = _mm_set1_pd(INT16_MAX);
  const __m128d offset = _mm_set1_pd(-double{INT16_MIN});
  const __m128i back = _mm_set1_epi32(INT16_MIN);
  // The conversion truncates toward zero, which differs from the floor below zero. With the
  // offset, -0.5 becomes 32767.5, truncates to 32767 and returns to -1 once the offset is taken
  // off; without it the result would be 0.
  const auto shifted = [&](__m128d sums) {
    const __m128d sample = _mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_add_pd(sums, half), scale), lowest), highest);
    return _mm_cvttpd_epi32(_mm_add_pd(sample, offset));
  };
  for (; i + 2 <= frames; i += 2) {
    // Interleaving the two halves gives left 0, right 0, left 1, right 1. The values already fit
    // 16 bits here, so the pack only narrows them.
    const __m128i pairs = _mm_add_epi32(_mm_unpacklo_epi32(shifted(_mm_loadu_pd(left + i)),
                                                           shifted(_mm_loadu_pd(right + i))),
                                        back);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(pairs, pairs));
  }
#endif
  for (; i < frames; ++i) {
    out[2 * i] = Saturate(left[i]);
    out[2 * i + 1] = Saturate(right[i]);
  }
}

}  // namespace

// The size is capped for the write check, while the buffer spans the full address space, so an
// address above the installed memory can still be read. Reset gives the register and timing fields
// their first values.
Gf1Card::Gf1Card(uint32_t memoryBytes)
    : tables_(SharedGf1Tables()),
      memoryBytes_(std::min(memoryBytes, kGf1MaxMemoryBytes)),
      memory_() {
  Reset();
}

// Also starts the output stream again and drops samples not yet flushed. The host's listening
// state and the muted voices are left as they are.
void Gf1Card::Reset() {
  // Clearing would touch every page of the buffer, so it is done only after a write has been
  // stored.
  if (memoryWritten_) std::memset(memory_.bytes, 0, kGf1MaxMemoryBytes);
  memoryWritten_ = false;
  mixControl_ = kPowerOnMixControl;
  voiceSelect_ = 0;
  registerSelect_ = 0;
  dataLowLatch_ = 0;
  reset_ = 0;
  activeVoices_ = kPowerOnActiveVoices;
  dramAddressLow_ = 0;
  dramAddressHigh_ = 0;
  // Inactive voices are set as well, since a later, higher voice count brings them in. The gains
  // have to be brought up to date whenever a voice's volume or pan is replaced.
  for (Gf1Voice& voice : voices_) {
    voice = PowerOnVoice();
    Gf1UpdateGains(voice, tables_);
  }
  nextFrame_ = 0;
  nextFrameNs_ = 0;
  nextFrameRemainder_ = 0;
  pending_.clear();
  segments_.clear();
}

// High 0x12 and low 0x3456 give 0x23456: the upper nibble of the high register is dropped, which
// keeps the result below 1 MB and inside the buffer.
uint32_t Gf1Card::DramAddress() const {
  return ((static_cast<uint32_t>(dramAddressHigh_) & 0x0F) << 16) | dramAddressLow_;
}

// 0xCD gives 13 + 1 = 14 and 0xDF gives 32; 0xC0 would give 1 and is raised to 14. The result is
// thus never zero as a divisor and never runs past the voice array.
uint32_t Gf1Card::ActiveVoices() const {
  return std::max<uint32_t>((activeVoices_ & 0x1F) + 1u, kGf1MinVoices);
}

// 14 voices give 44100, 32 give 19293 from 19293.75. The rounded figure labels the blocks; due
// times come from PeriodScaled, so the rounding does not build up as drift.
uint32_t Gf1Card::OutputRateHz() const {
  return static_cast<uint32_t>(kGf1VoiceClockHz / ActiveVoices());
}

// Decides whether samples are mixed, not whether voices move: with the DAC or line output off, a
// running chip still steps its voices.
bool Gf1Card::Sounding() const {
  return (reset_ & kGf1ResetRun) != 0 && (reset_ & kGf1ResetDacEnable) != 0 &&
         (mixControl_ & kGf1MixLineOutOff) == 0;
}

// ---- Registers -------------------------------------------------------------

namespace {

// A voice register's number, whether given in its write form or its read
// form (number + 0x80); other numbers as they are.
inline uint8_t RegisterNumber(uint8_t reg) {
  // 0x89 becomes 0x09, while 0x90 and 0x43 stay as they are.
  return reg >= kGf1RegRead && reg < kGf1RegRead + 0x10 ? static_cast<uint8_t>(reg - kGf1RegRead)
                                                         : reg;
}

}  // namespace

// The byte and word paths both ask this, for reads and writes alike, so a register missing from
// the list would be treated as 8 bits wide on the high data port.
bool Gf1Card::IsWordRegister(uint8_t reg) {
  switch (RegisterNumber(reg)) {
    case kGf1RegFrequency:
    case kGf1RegStartHigh:
    case kGf1RegStartLow:
    case kGf1RegEndHigh:
    case kGf1RegEndLow:
    case kGf1RegVolume:
    case kGf1RegAddressHigh:
    case kGf1RegAddressLow:
    case kGf1RegDramAddressLow:
      return true;
    default:
      return false;
  }
}

// Registers read back through their read form; the write form of a voice
// register reads the same here.
uint16_t Gf1Card::RegisterValue(uint8_t voiceNumber, uint8_t reg) const {
  const Gf1Voice& voice = voices_[voiceNumber & kVoiceSelectMask];
  switch (RegisterNumber(reg)) {
    case kGf1RegVoiceControl: return voice.control;
    case kGf1RegFrequency: return voice.frequency;
    case kGf1RegStartHigh: return Gf1AddressHighWord(voice.loopStart);
    case kGf1RegStartLow: return Gf1AddressLowWord(voice.loopStart);
    case kGf1RegEndHigh: return Gf1AddressHighWord(voice.loopEnd);
    case kGf1RegEndLow: return Gf1AddressLowWord(voice.loopEnd);
    case kGf1RegRampRate: return voice.rampRate;
    case kGf1RegRampStart: return voice.rampStart;
    case kGf1RegRampEnd: return voice.rampEnd;
    case kGf1RegVolume: return voice.volume;
    case kGf1RegAddressHigh: return Gf1AddressHighWord(voice.position);
    case kGf1RegAddressLow: return Gf1AddressLowWord(voice.position);
    case kGf1RegPan: return voice.pan;
    case kGf1RegRampControl: return voice.rampControl;
    case kGf1RegActiveVoices: return activeVoices_;
    case kGf1RegIrqSource: return kIrqSourceNonePending;
    case kGf1RegDramAddressLow: return dramAddressLow_;
    case kGf1RegDramAddressHigh: return dramAddressHigh_;
    case kGf1RegReset: return reset_;
    default: return 0;
  }
}

uint16_t Gf1Card::PeekRegister(uint8_t voice, uint8_t reg) const {
  return RegisterValue(voice, reg);
}

// Expects an 8-bit register's value in the low byte, and the output already rendered up to the
// time of the write. The number is matched as given, so a write to a read form such as 0x89
// changes nothing.
void Gf1Card::WriteRegister(uint8_t reg, uint16_t value) {
  Gf1Voice& voice = voices_[voiceSelect_ & kVoiceSelectMask];
  const auto byte = static_cast<uint8_t>(value);
  switch (reg) {
    case kGf1RegVoiceControl:
      // Bit 7 (interrupt pending) belongs to the chip.
      voice.control = static_cast<uint8_t>((byte & 0x7F) | (voice.control & 0x80));
      break;
    case kGf1RegFrequency: voice.frequency = value; break;
    case kGf1RegStartHigh: voice.loopStart = Gf1WithHighWord(voice.loopStart, value); break;
    case kGf1RegStartLow: voice.loopStart = Gf1WithLowWord(voice.loopStart, value); break;
    case kGf1RegEndHigh: voice.loopEnd = Gf1WithHighWord(voice.loopEnd, value); break;
    case kGf1RegEndLow: voice.loopEnd = Gf1WithLowWord(voice.loopEnd, value); break;
    case kGf1RegRampRate: voice.rampRate = byte; break;
    case kGf1RegRampStart: voice.rampStart = byte; break;
    case kGf1RegRampEnd: voice.rampEnd = byte; break;
    case kGf1RegVolume:
      voice.volume = value;
      Gf1UpdateGains(voice, tables_);
      break;
    // The extra low bit is not part of either register word. Clearing it on both writes keeps a
    // leftover of the old position out of the new one.
    case kGf1RegAddressHigh:
      voice.position = Gf1WithHighWord(voice.position, value);
      voice.positionLowBit = 0;
      break;
    case kGf1RegAddressLow:
      voice.position = Gf1WithLowWord(voice.position, value);
      voice.positionLowBit = 0;
      break;
    case kGf1RegPan:
      voice.pan = byte & (kGf1PanPositions - 1);
      Gf1UpdateGains(voice, tables_);
      break;
    case kGf1RegRampControl: voice.rampControl = byte; break;
    // The next sample's due time is already fixed, so a new count changes the spacing only after
    // that sample.
    case kGf1RegActiveVoices: activeVoices_ = byte; break;
    case kGf1RegDramAddressLow: dramAddressLow_ = value; break;
    case kGf1RegDramAddressHigh: dramAddressHigh_ = byte; break;
    case kGf1RegReset:
      // Holding the chip in reset also clears its DAC and interrupt enables.
      reset_ = (byte & kGf1ResetRun) != 0
                   ? static_cast<uint8_t>(byte & (kGf1ResetRun | kGf1ResetDacEnable |
                                                  kGf1ResetIrqEnable))
                   : uint8_t{0};
      break;
    default:
      break;  // DMA, timers, sampling, read forms: ignored
  }
}

// ---- Ports -----------------------------------------------------------------

uint8_t Gf1Card::ReadByte(uint16_t offset, VirtualTime now) {
  // Reads must catch up too, since rendering moves the voices and their registers would otherwise
  // show an earlier moment.
  CatchUp(now);
  switch (offset) {
    case kGf1PortIrqStatus:
    case kGf1PortMidiStatus:
      return 0;
    case kGf1PortVoiceSelect: return voiceSelect_;
    case kGf1PortRegisterSelect: return registerSelect_;
    case kGf1PortDataLow:
      return IsWordRegister(registerSelect_)
                 ? static_cast<uint8_t>(RegisterValue(voiceSelect_, registerSelect_))
                 : uint8_t{0};
    // A word register holding 0x1234 gives 0x12 here and 0x34 on data low; an 8-bit register gives
    // its whole value here and 0 on data low.
    case kGf1PortDataHigh: {
      const uint16_t value = RegisterValue(voiceSelect_, registerSelect_);
      return static_cast<uint8_t>(IsWordRegister(registerSelect_) ? value >> 8 : value);
    }
    case kGf1PortDram: return memory_[DramAddress()];
    default: return 0xFF;
  }
}

void Gf1Card::WriteByte(uint16_t offset, uint8_t value, VirtualTime now) {
  CatchUp(now);
  switch (offset) {
    case kGf1PortMixControl: mixControl_ = value; break;
    case kGf1PortVoiceSelect: voiceSelect_ = value; break;
    case kGf1PortRegisterSelect: registerSelect_ = value; break;
    // Only kept for now, so the low byte has to be written before the high one. The latch is not
    // cleared by use: a high byte sent alone is joined with the last low byte.
    case kGf1PortDataLow: dataLowLatch_ = value; break;
    case kGf1PortDataHigh:
      // A 16-bit register takes its value when its high byte arrives.
      WriteRegister(registerSelect_,
                    IsWordRegister(registerSelect_)
                        ? static_cast<uint16_t>(dataLowLatch_ | (value << 8))
                        : uint16_t{value});
      break;
    // The address does not step on by itself. Bytes beyond the installed memory are dropped and
    // read back as 0, which lets a program find the size by writing and reading back.
    case kGf1PortDram: {
      const uint32_t address = DramAddress();
      if (address < memoryBytes_) {
        memory_[address] = value;
        memoryWritten_ = true;
      }
      break;
    }
    default: break;
  }
}

uint16_t Gf1Card::ReadWord(uint16_t offset, VirtualTime now) {
  CatchUp(now);
  if (offset != kGf1PortDataLow) return PortDevice::ReadWord(offset, now);
  const uint16_t value = RegisterValue(voiceSelect_, registerSelect_);
  // An 8-bit register appears in the upper half, where data high lies within the word: 0x0D reads
  // as 0x0D00.
  return IsWordRegister(registerSelect_) ? value : static_cast<uint16_t>((value & 0xFF) << 8);
}

void Gf1Card::WriteWord(uint16_t offset, uint16_t value, VirtualTime now) {
  CatchUp(now);
  if (offset != kGf1PortDataLow) {
    PortDevice::WriteWord(offset, value, now);
    return;
  }
  // One access over data low and data high: an 8-bit register sees the byte
  // that lands on data high.
  dataLowLatch_ = static_cast<uint8_t>(value);
  WriteRegister(registerSelect_, IsWordRegister(registerSelect_) ? value
                                                                 : static_cast<uint16_t>(value >> 8));
}

// ---- Output ----------------------------------------------------------------

uint64_t Gf1Card::PeriodScaled() const { return uint64_t{ActiveVoices()} * kNanosecondsPerSecond; }

// Counts the samples due strictly before now, rounding up. With 14 voices and the next sample due
// at 0, a time of 22675 ns gives 1 and 22676 ns gives 2. Past the first check the gap is at least
// 1 ns and the remainder less than that, so the subtraction cannot wrap.
uint64_t Gf1Card::FramesDueBefore(VirtualTime now) const {
  if (now <= nextFrameNs_) return 0;
  const uint64_t gapNs = std::min(now - nextFrameNs_, kMaxGapNs);
  const uint64_t gapScaled = gapNs * kScaledPerNs - nextFrameRemainder_;
  const uint64_t period = PeriodScaled();
  return (gapScaled + period - 1) / period;
}

void Gf1Card::RenderUntil(VirtualTime now) {
  // The count is taken anew on each pass, because both the gap limit and the chunk size can leave
  // samples over.
  for (uint64_t due = FramesDueBefore(now); due != 0; due = FramesDueBefore(now)) {
    RenderFrames(static_cast<uint32_t>(std::min<uint64_t>(due, kChunkFrames)));
  }
}

void Gf1Card::RenderFrames(uint32_t frames) {
  assert(frames <= kChunkFrames);
  const uint32_t rateHz = OutputRateHz();
  // A segment opens after a flush or a rate change and records its start before the clock moves on
  // below. It counts frames even when no samples are made.
  if (segments_.empty() || segments_.back().rateHz != rateHz) {
    segments_.push_back({nextFrame_, nextFrameNs_, rateHz, 0});
  }
  segments_.back().frames += frames;

  // The chip runs: every active voice steps on, but its samples are made
  // only where they are put out and someone listens.
  const size_t first = pending_.size();
  const bool running = (reset_ & kGf1ResetRun) != 0;
  const bool mixed = running && heard_ && Sounding();
  if (mixed) {
    // The voices are added onto these buffers, so they must start at zero.
    std::fill_n(mixLeft_, frames, Gf1Mix{0});
    std::fill_n(mixRight_, frames, Gf1Mix{0});
  }
  if (running) {
    const uint32_t voices = ActiveVoices();
    // Voices above the active count stay frozen. A mute mask of 0x05 leaves voices 0 and 2 out of
    // the sum, yet they still step if running.
    for (uint32_t v = 0; v < voices; ++v) {
      const bool summed = mixed && (mutedVoices_ >> v & 1) == 0;
      // Unmixed, a stopped voice has nothing to do: it neither steps nor sounds.
      if (!summed && !Gf1VoiceRunning(voices_[v])) continue;
      MixGf1Voice(voices_[v], memory_.bytes, frames, summed ? mixLeft_ : nullptr, summed ? mixRight_ : nullptr);
    }
  }
  if (mixed) {
    pending_.resize(first + 2 * size_t{frames});
    PutOut(mixLeft_, mixRight_, frames, pending_.data() + first);
  } else if (heard_) {
    pending_.resize(first + 2 * size_t{frames}, 0);  // silence
  }

  // The remainder is carried so that no time is lost: one frame at 14 voices adds 22675 ns and
  // leaves 455000 of 617400 parts for the next.
  nextFrame_ += frames;
  nextFrameRemainder_ += uint64_t{frames} * PeriodScaled();
  nextFrameNs_ += nextFrameRemainder_ / kScaledPerNs;
  nextFrameRemainder_ %= kScaledPerNs;
}

// While the host listens, the buffer must hold two samples for each frame in the segments, as
// FlushOutput walks it by their lengths. Switching on therefore fills in silence for the frames
// already counted.
void Gf1Card::SetHeard(bool heard) {
  if (heard == heard_) return;
  heard_ = heard;
  if (!heard) {
    pending_.clear();
    return;
  }
  uint64_t frames = 0;
  for (const Segment& segment : segments_) frames += segment.frames;
  pending_.assign(static_cast<size_t>(2 * frames), 0);
}

void Gf1Card::FlushOutput(HostSink& host) {
  const int16_t* samples = heard_ ? pending_.data() : nullptr;
  for (const Segment& segment : segments_) {
    // The pointer leads into the pending buffer, which is emptied below, so the host has to use or
    // copy the samples during this call.
    host.OnAudio({samples, segment.frames, segment.firstFrame, segment.firstFrameTime,
                  segment.rateHz});
    if (samples != nullptr) samples += 2 * size_t{segment.frames};
  }
  pending_.clear();
  segments_.clear();
}

}  // namespace machine
