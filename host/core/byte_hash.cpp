#include "host/core/byte_hash.h"

#include <cstring>

namespace host {

uint64_t HashBytes(const void* data, size_t bytes, uint64_t seed) {
  // Every frame of a run is hashed: a word at a time keeps that cheap.
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t hash = seed ^ (bytes * kMultiplier);
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  for (; i < bytes; ++i) {
    hash = (hash ^ p[i]) * kMultiplier;
    hash ^= hash >> 29;
  }
  return hash;
}

}  // namespace host
