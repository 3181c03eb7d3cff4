#include "platform/bios.h"

#include "platform/machine/bios_font.h"
#include "platform/machine/machine_impl.h"

namespace {
constexpr uint8_t kKeepMemoryBit = 0x80;  // AL bit 7: set the mode without clearing memory
}  // namespace

// Only modes 03h and 13h exist here; another mode number leaves the display
// as it is. A mode set costs no virtual time.
void BiosSetVideoMode(uint8_t mode) {
  const auto number = static_cast<uint8_t>(mode & ~kKeepMemoryBit);
  const bool keepMemory = (mode & kKeepMemoryBit) != 0;
  machine::Machine::Impl& state = machine::CurrentState();
  if (number == kVideoMode320x200x256) {
    state.SetVideoMode(machine::VgaMode::kGraphics320x200, keepMemory);
  } else if (number == kVideoModeText80x25) {
    state.SetVideoMode(machine::VgaMode::kText80x25, keepMemory);
  }
}

// The font is the machine's ROM; the service only points at it.
const uint8_t* BiosGetFont8x8() { return machine::biosFont8x8; }
