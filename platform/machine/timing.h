// The clocks of the emulated PC, stated once.
//
// Virtual time is a 64-bit count of nanoseconds since power-on. Devices whose
// periods are not whole nanoseconds keep the remainder of every division, so
// that their rates are exact on average and never drift.
#pragma once

#include <cstdint>

namespace machine {

using VirtualTime = uint64_t;  // nanoseconds since power-on
inline constexpr VirtualTime kNeverNs = UINT64_MAX;  // later than any event

inline constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;

// Intel 8253/8254 input clock (the PC's 14.31818 MHz crystal divided by 12).
inline constexpr uint64_t kPitInputHz = 1'193'182;
inline constexpr uint32_t kPitFullCount = 65536;  // a divisor of 0

// VGA mode 13h (and the 400-line text mode): 25.175 MHz dot clock,
// 800 dots a line, 449 lines a frame: 70.086 frames a second.
inline constexpr uint64_t kVgaDotClockHz = 25'175'000;
inline constexpr uint64_t kVgaDotsPerLine = 800;
inline constexpr uint64_t kVgaLinesPerFrame = 449;
inline constexpr uint64_t kVgaDotsPerFrame = kVgaDotsPerLine * kVgaLinesPerFrame;
// The vertical retrace pulse: lines 412 and 413 of the frame.
inline constexpr uint64_t kVgaRetraceStartLine = 412;
inline constexpr uint64_t kVgaRetraceLines = 2;

// Text mode blinking, counted in frames by the VGA's own divider of the
// vertical sync: the cursor at 1/16 of the frame rate, blinking characters at
// 1/32, each shown for the first half of its period.
inline constexpr uint64_t kVgaCursorBlinkFrames = 16;
inline constexpr uint64_t kVgaCharacterBlinkFrames = 32;

// GF1 voice clock: the chip puts out 617400 / active voices samples a second.
inline constexpr uint64_t kGf1VoiceClockHz = 617'400;
inline constexpr uint32_t kGf1MinVoices = 14;
inline constexpr uint32_t kGf1MaxVoices = 32;

// The BIOS time of day: one tick per full PIT count, 1573040 ticks a day
// (0x1800B0, the count at which the BIOS rolls over midnight).
inline constexpr uint32_t kBiosTicksPerDay = 0x1800B0;

static_assert(kGf1VoiceClockHz / kGf1MinVoices == 44'100, "14 voices give 44.1 kHz");
static_assert(kVgaDotClockHz * 1000 / kVgaDotsPerFrame == 70'086, "mode 13h runs at 70.086 Hz");

}  // namespace machine
