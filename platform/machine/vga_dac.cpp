#include "platform/machine/vga_dac.h"

#include <algorithm>

namespace machine {

namespace {

constexpr uint8_t kComponentMask = 0x3F;

// The 16 colours of the CGA/EGA set, as the BIOS loads them.
constexpr uint8_t kSixteenColours[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
    {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
    {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
    {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F}};

// Entries 16..31 of the 256-colour default: a grey ramp.
constexpr uint8_t kGreyRamp[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                   0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};

// Entries 32..247: nine rings of 24 hues, at three brightnesses (high, medium,
// low) and three saturations each. A ring is given by its five component
// levels, from the lowest (the colour's weakest component) to the highest.
constexpr uint8_t kRingLevels[9][5] = {
    {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};

/*
 * One ring runs blue, magenta, red, yellow, green, cyan and back towards
 * blue; each of the 24 steps moves one component by one level. The table
 * gives the level (0..4) of red, green and blue at each step.
 */
constexpr uint8_t kRingSteps[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};

}  // namespace

void VgaDac::Reset() {
  pelMask_ = 0xFF;
  LoadTextPalette();
}

void VgaDac::RestartSequences() {
  readIndex_ = 0;
  readComponent_ = 0;
  writeIndex_ = 0;
  writeComponent_ = 0;
  writeLatch_[0] = writeLatch_[1] = writeLatch_[2] = 0;
  lastIndexWasRead_ = false;
}

/*
 * The text modes' 64 entries are the EGA's colours, which the attribute
 * controller's palette registers pick from. Entry bits:
 *   0 blue 2/3, 1 green 2/3, 2 red 2/3, 3 blue 1/3, 4 green 1/3, 5 red 1/3
 * so entry 14h is brown (2/3 red, 1/3 green) and 38h..3Fh the bright colours.
 */
void VgaDac::LoadTextPalette() {
  entries_.fill(0);  // 64..255 stay black
  constexpr uint8_t kTwoThirds = 0x2A;
  constexpr uint8_t kOneThird = 0x15;
  for (size_t entry = 0; entry < 64; ++entry) {
    for (size_t component = 0; component < 3; ++component) {
      const size_t highBit = 2 - component;  // red is bit 2 (and 5), blue bit 0 (and 3)
      entries_[3 * entry + component] =
          static_cast<uint8_t>(((entry >> highBit) & 1) * kTwoThirds + ((entry >> (highBit + 3)) & 1) * kOneThird);
    }
  }
  RestartSequences();
}

void VgaDac::LoadGraphicsPalette() {
  entries_.fill(0);  // 248..255 stay black
  size_t entry = 0;
  for (const auto& colour : kSixteenColours) {
    std::copy(std::begin(colour), std::end(colour), &entries_[3 * entry++]);
  }
  for (uint8_t grey : kGreyRamp) {
    entries_[3 * entry] = entries_[3 * entry + 1] = entries_[3 * entry + 2] = grey;
    ++entry;
  }
  for (const auto& levels : kRingLevels) {
    for (const auto& step : kRingSteps) {
      for (int c = 0; c < 3; ++c) entries_[3 * entry + c] = levels[step[c]];
      ++entry;
    }
  }
  RestartSequences();
}

uint8_t VgaDac::PeekByte(uint16_t offset) const {
  switch (offset) {
    case kPelMaskOffset:
      return pelMask_;
    case kReadIndexOffset:
      return lastIndexWasRead_ ? 0x03 : 0x00;  // DAC state: 11b read mode, 00b write mode
    case kWriteIndexOffset:
      return writeIndex_;
    case kDataOffset:
      return entries_[3 * readIndex_ + readComponent_];
    default:
      return 0xFF;
  }
}

uint8_t VgaDac::ReadByte(uint16_t offset) {
  const uint8_t value = PeekByte(offset);
  if (offset == kDataOffset && ++readComponent_ == 3) {
    readComponent_ = 0;
    ++readIndex_;  // wraps from 255 to 0
  }
  return value;
}

void VgaDac::WriteByte(uint16_t offset, uint8_t value) {
  switch (offset) {
    case kPelMaskOffset:
      pelMask_ = value;
      return;
    case kReadIndexOffset:
      readIndex_ = value;
      readComponent_ = 0;
      lastIndexWasRead_ = true;
      return;
    case kWriteIndexOffset:
      writeIndex_ = value;
      writeComponent_ = 0;
      lastIndexWasRead_ = false;
      return;
    case kDataOffset:
      writeLatch_[writeComponent_] = static_cast<uint8_t>(value & kComponentMask);
      if (++writeComponent_ == 3) {
        std::copy(std::begin(writeLatch_), std::end(writeLatch_), &entries_[3 * writeIndex_]);
        writeComponent_ = 0;
        ++writeIndex_;
      }
      return;
    default:
      return;
  }
}

const uint8_t* VgaDac::DisplayedPalette() {
  if (pelMask_ == 0xFF) return entries_.data();
  for (size_t i = 0; i < 256; ++i) {
    const size_t source = 3 * (i & pelMask_);
    std::copy(&entries_[source], &entries_[source] + 3, &displayed_[3 * i]);
  }
  return displayed_.data();
}

}  // namespace machine
