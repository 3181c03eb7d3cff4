// The run-time's pseudo-random generator: PCG-XSH-RR with 64 bits of state
// and 32 bits of output (M. O'Neill, "PCG: a family of simple fast
// space-efficient statistically good algorithms for random number
// generation", 2014), with an unbiased draw in [0, n).
#pragma once

#include <cstdint>

namespace machine {

class Pcg32 {
 public:
  Pcg32() { Seed(0); }

  void Seed(uint64_t seed) {
    state_ = 0;
    Next();
    state_ += seed;
    Next();
  }

  uint32_t Next() {
    const uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rotation = static_cast<uint32_t>(old >> 59);
    return (xorshifted >> rotation) | (xorshifted << ((32 - rotation) & 31));
  }

  // Uniform in [0, n): outputs below 2^32 mod n are drawn again, so that
  // every residue has the same number of outputs behind it. n = 0 gives 0.
  uint32_t Below(uint32_t n) {
    if (n == 0) return 0;
    const uint32_t threshold = (0u - n) % n;
    for (;;) {
      const uint32_t r = Next();
      if (r >= threshold) return r % n;
    }
  }

  uint64_t State() const { return state_; }

 private:
  static constexpr uint64_t kMultiplier = 6364136223846793005ull;
  static constexpr uint64_t kIncrement = 1442695040888963407ull;  // stream constant (odd)

  uint64_t state_;  // the LCG state
};

}  // namespace machine
