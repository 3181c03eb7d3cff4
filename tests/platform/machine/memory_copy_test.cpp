#include "platform/machine/memory_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 128;

// Every size around the line and step boundaries, at every alignment of the
// target and some of the source, with the target differing from the source
// nowhere, everywhere, or in one byte at a line's edges: the target ends
// equal to the source and nothing beside it is written.
TEST(MemoryCopyTest, TargetEndsEqualToSourceAndNothingBesideItIsWritten) {
  const uint32_t sizes[] = {0, 1, 63, 64, 65, 127, 128, 129, 191, 192, 255, 256, 257, 4096, 4097, 64000};
  enum class Difference { kNone, kEverywhere, kFirstByte, kByte63, kByte64, kLastByte, kEveryThirdLine };
  const Difference differences[] = {Difference::kNone,   Difference::kEverywhere, Difference::kFirstByte,
                                    Difference::kByte63, Difference::kByte64,     Difference::kLastByte,
                                    Difference::kEveryThirdLine};
  for (const uint32_t size : sizes) {
    for (uint32_t targetShift = 0; targetShift < 64; targetShift += (size > 4096 ? 13 : 1)) {
      for (const uint32_t sourceShift : {0u, 1u, 32u, 63u}) {
        for (const Difference difference : differences) {
          std::vector<uint8_t> source(size + 64);
          std::vector<uint8_t> target(kGuardBytes + 64 + size + kGuardBytes, kGuard);
          uint8_t* from = source.data() + sourceShift;
          // targetShift bytes past the first line boundary after the guard.
          const auto afterGuard = reinterpret_cast<uintptr_t>(target.data() + kGuardBytes);
          uint8_t* to = target.data() + kGuardBytes + (64 - afterGuard % 64) % 64 + targetShift;
          for (uint32_t i = 0; i < size; ++i) {
            from[i] = static_cast<uint8_t>(i * 7 + 3);
            to[i] = from[i];
          }
          auto flip = [&](uint32_t i) {
            if (i < size) to[i] = static_cast<uint8_t>(~from[i]);
          };
          switch (difference) {
            case Difference::kNone: break;
            case Difference::kEverywhere:
              for (uint32_t i = 0; i < size; ++i) flip(i);
              break;
            case Difference::kFirstByte: flip(0); break;
            case Difference::kByte63: flip(63); break;
            case Difference::kByte64: flip(64); break;
            case Difference::kLastByte:
              if (size > 0) flip(size - 1);
              break;
            case Difference::kEveryThirdLine:
              for (uint32_t i = 5; i < size; i += 3 * 64) flip(i);
              break;
          }
          machine::CopyChangedLines(to, from, size);
          SCOPED_TRACE(testing::Message() << "size " << size << " target shift " << targetShift
                                          << " source shift " << sourceShift << " difference "
                                          << static_cast<int>(difference));
          for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(to[i], from[i]) << "byte " << i;
          for (const uint8_t* p = target.data(); p < to; ++p) ASSERT_EQ(*p, kGuard);
          for (const uint8_t* p = to + size; p < target.data() + target.size(); ++p) ASSERT_EQ(*p, kGuard);
        }
      }
    }
  }
}

}  // namespace
