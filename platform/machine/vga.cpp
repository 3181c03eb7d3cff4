#include "platform/machine/vga.h"

namespace machine {

namespace {
// A text mode frame: the pixels all 0 and the palette black.
constexpr std::array<uint8_t, kScreenBytes> kBlackPixels{};
constexpr std::array<uint8_t, VgaDac::kPaletteBytes> kBlackPalette{};

bool IsDacOffset(uint16_t offset) {
  return offset >= Vga::kDacOffset && offset < Vga::kDacOffset + 4;
}
}  // namespace

void Vga::Reset() {
  dac_.Reset();
  timing_.Reset();
  memory_.Reset();
  mode_ = VgaMode::kText80x25;
}

uint8_t Vga::PeekByte(uint16_t offset, VirtualTime now) const {
  if (IsDacOffset(offset)) return dac_.PeekByte(static_cast<uint16_t>(offset - kDacOffset));
  if (offset == kInputStatusOffset) return VgaTiming::InputStatus(now);
  return 0xFF;
}

uint8_t Vga::ReadByte(uint16_t offset, VirtualTime now) {
  if (offset == kInputStatusOffset) return timing_.PolledInputStatus(now);
  if (IsDacOffset(offset)) return dac_.ReadByte(static_cast<uint16_t>(offset - kDacOffset));
  return 0xFF;
}

void Vga::WriteByte(uint16_t offset, uint8_t value, VirtualTime /*now*/) {
  if (IsDacOffset(offset)) dac_.WriteByte(static_cast<uint16_t>(offset - kDacOffset), value);
  // Input status register 1 is read-only; a write there reaches the feature
  // control register, which is not emulated.
}

void Vga::SetMode(VgaMode mode, bool keepMemory) {
  mode_ = mode;
  if (mode == VgaMode::kGraphics320x200) {
    dac_.LoadGraphicsPalette();
  } else {
    dac_.LoadTextPalette();
  }
  if (!keepMemory) memory_.Clear();
}

VgaFrame Vga::Frame(uint64_t number, VirtualTime time) {
  const bool graphics = mode_ == VgaMode::kGraphics320x200;
  return VgaFrame{number, time, graphics, kFrameWidth, kFrameHeight, graphics ? memory_.Data() : kBlackPixels.data(),
                  graphics ? dac_.DisplayedPalette() : kBlackPalette.data()};
}

}  // namespace machine
