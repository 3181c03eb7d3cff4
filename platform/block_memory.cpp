#include "platform/block_memory.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/machine_impl.h"
#include "platform/machine/memory_copy.h"

/*
 * A block operation runs in chunks of the profile's chunk size; after each
 * chunk its cost is charged and there is a delivery point, so an interrupt
 * sees the block partly done. A move whose target lies above an overlapping
 * source runs from the top down (as REP MOVS with the direction flag set),
 * so that every byte is read before it is overwritten.
 */
void BlockMove(void* target, const void* source, uint32_t bytes) {
  machine::Machine::Impl& state = machine::CurrentState();
  const machine::VgaMemory& screen = state.vga.Memory();
  const bool video = screen.Overlaps(target, bytes) || screen.Overlaps(source, bytes);
  const uint32_t chunk = std::max<uint32_t>(state.profile.blockChunkBytes, 1);
  auto* to = static_cast<uint8_t*>(target);
  const auto* from = static_cast<const uint8_t*>(source);
  const auto toAddress = reinterpret_cast<uintptr_t>(to);
  const auto fromAddress = reinterpret_cast<uintptr_t>(from);
  const bool overlap = toAddress < fromAddress + bytes && fromAddress < toAddress + bytes;
  const bool downwards = overlap && toAddress > fromAddress;
  uint32_t done = 0;
  while (done < bytes) {
    const uint32_t n = std::min(chunk, bytes - done);
    const uint32_t at = downwards ? bytes - done - n : done;
    if (overlap) {
      std::memmove(to + at, from + at, n);
    } else {
      machine::CopyChangedLines(to + at, from + at, n);
    }
    done += n;
    state.ChargeMemory(n, video);
    state.DeliveryPoint();
  }
}

void BlockFill(void* target, uint8_t value, uint32_t bytes) {
  machine::Machine::Impl& state = machine::CurrentState();
  const bool video = state.vga.Memory().Overlaps(target, bytes);
  const uint32_t chunk = std::max<uint32_t>(state.profile.blockChunkBytes, 1);
  auto* to = static_cast<uint8_t*>(target);
  uint32_t done = 0;
  while (done < bytes) {
    const uint32_t n = std::min(chunk, bytes - done);
    std::memset(to + done, value, n);
    done += n;
    state.ChargeMemory(n, video);
    state.DeliveryPoint();
  }
}
