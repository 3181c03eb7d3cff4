// Machine profiles: every cost figure of the emulated PC, stated once.
//
// Plain C++ computation in the system's code costs nothing; time passes only
// in platform calls: a port access costs one bus cycle, a block move or fill
// costs its bytes at the speed of the memory it touches (video memory when the
// source or the target lies in the Screen, main memory otherwise).
#pragma once

#include <cstdint>
#include <string_view>

namespace machine {

struct Profile {
  std::string_view name;
  std::string_view description;
  uint32_t portAccessNs;           // one ISA I/O cycle
  uint32_t mainMemoryBytesPerUs;   // REP MOVSD / STOSD in main memory
  uint32_t videoMemoryBytesPerUs;  // the same into or out of the VGA's memory
  uint32_t blockChunkBytes;        // a block move is charged, and interruptible, per chunk
};

// A 486DX2-66 with a local-bus VGA card.
inline constexpr Profile kProfile486 = {
    "486", "486DX2-66, VESA local-bus VGA", 1000, 40, 25, 4096};
// A 386DX-33 with a 16-bit ISA VGA card.
inline constexpr Profile kProfile386 = {
    "386", "386DX-33, 16-bit ISA VGA", 1000, 12, 4, 4096};

inline constexpr const Profile* kProfiles[] = {&kProfile486, &kProfile386};

// The profile of that name, or nullptr.
const Profile* FindProfile(std::string_view name);

}  // namespace machine
