/*
 * Checks a small reader over a block of memory with 16-bit sizes and positions. Each test opens a
 * stream on a blob, seeks or reads, then compares the copied bytes, the position and the atEnd
 * flag. Running past the end stops the position at the size and sets the flag, which stays set
 * until the next open.
 */
#include "modload/memory_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The bytes count up from 0x40, so in the short blobs none equals the zero fill or the 0xEE guard
// value.
std::vector<uint8_t> Blob(size_t n) {
  std::vector<uint8_t> blob(n);
  for (size_t i = 0; i < n; ++i) blob[i] = static_cast<uint8_t>(0x40 + i);
  return blob;
}

TEST(MemoryStreamTest, OpenStartsAtZeroWhateverTheSize) {
  const std::vector<uint8_t> blob = Blob(8);
  // The blob has 8 bytes even where the size says 65535, which works because opening only stores
  // the values.
  for (uint16_t size : {uint16_t{0}, uint16_t{8}, uint16_t{65535}}) {
    MemoryStream stream{nullptr, 1, true, 1};
    StreamOpen(stream, blob.data(), size);
    EXPECT_EQ(stream.base, blob.data());
    EXPECT_EQ(stream.size, size);
    EXPECT_EQ(stream.position, 0);
    EXPECT_FALSE(stream.atEnd);
  }
}

// In each case position is start + copied, and atEnd is set exactly when count exceeds copied.
// With 4 bytes left and 10 wanted, 4 are copied, the position goes from 6 to 10 and the flag is
// set.
struct ReadCase {
  const char* what;
  uint16_t size;
  uint16_t start;  // position seeked to before the read
  uint16_t count;
  uint16_t copied;  // bytes that come from the blob
  uint16_t position;
  bool atEnd;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class StreamReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(StreamReadTest, CopiesWhatRemainsAndStopsAtTheEnd) {
  const ReadCase& c = GetParam();
  SCOPED_TRACE(c.what);
  const std::vector<uint8_t> blob = Blob(c.size);
  MemoryStream stream;
  StreamOpen(stream, blob.data(), c.size);
  StreamSeek(stream, c.start);
  // Four guard bytes behind the requested count show any write beyond it.
  std::vector<uint8_t> out(size_t{c.count} + 4, 0xEE);
  StreamRead(stream, out.data(), c.count);
  for (uint16_t i = 0; i < c.copied; ++i) ASSERT_EQ(out[i], blob[c.start + i]) << i;
  // Beyond the bytes that remain, the destination is cleared; beyond count
  // it is never touched.
  for (uint32_t i = c.copied; i < c.count; ++i) ASSERT_EQ(out[i], 0) << i;
  for (uint32_t i = c.count; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
  EXPECT_EQ(stream.position, c.position);
  EXPECT_EQ(stream.atEnd, c.atEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamReadTest,
    testing::Values(ReadCase{"exact remaining", 10, 3, 7, 7, 10, false},
                    ReadCase{"within", 10, 0, 4, 4, 4, false},
                    ReadCase{"ten with four remaining", 10, 6, 10, 4, 10, true},
                    ReadCase{"one at the end", 10, 10, 1, 0, 10, true},
                    ReadCase{"zero bytes", 10, 5, 0, 0, 5, false},
                    ReadCase{"zero bytes at the end", 10, 10, 0, 0, 10, false},
                    ReadCase{"empty blob", 0, 0, 3, 0, 0, true},
                    // 65530 + 4096 wraps to 4090 in 16 bits, below the size.
                    ReadCase{"sum beyond 65535", 65535, 65530, 4096, 5, 65535, true},
                    ReadCase{"sum exactly 65535", 65535, 65530, 5, 5, 65535, false}),
    [](const testing::TestParamInfo<ReadCase>& param) {
      // Test names may not contain spaces, so they become underscores.
      std::string name = param.param.what;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

TEST(MemoryStreamTest, ReadAfterExactEndSetsAtEndAndCopiesNothing) {
  const std::vector<uint8_t> blob = Blob(6);
  MemoryStream stream;
  StreamOpen(stream, blob.data(), 6);
  std::array<uint8_t, 8> out{};
  StreamRead(stream, out.data(), 6);
  // Reading up to the exact end is not yet running past it; only the next read of at least one
  // byte sets the flag.
  EXPECT_FALSE(stream.atEnd);
  out.fill(0xEE);
  StreamRead(stream, out.data(), 2);
  EXPECT_TRUE(stream.atEnd);
  EXPECT_EQ(stream.position, 6);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 0xEE);
}

TEST(MemoryStreamTest, SeekToSizeKeepsAtEndAndOneBeyondSetsIt) {
  const std::vector<uint8_t> blob = Blob(20);
  MemoryStream stream;
  StreamOpen(stream, blob.data(), 20);
  StreamSeek(stream, 20);
  EXPECT_EQ(stream.position, 20);
  EXPECT_FALSE(stream.atEnd);
  // A seek past the end is limited to the size instead of being refused.
  StreamSeek(stream, 21);
  EXPECT_EQ(stream.position, 20);
  EXPECT_TRUE(stream.atEnd);
}

TEST(MemoryStreamTest, SeekBackAfterAtEndReadsFromTheStartAndKeepsAtEnd) {
  const std::vector<uint8_t> blob = Blob(5);
  MemoryStream stream;
  StreamOpen(stream, blob.data(), 5);
  StreamSeek(stream, 65535);
  ASSERT_TRUE(stream.atEnd);
  StreamSeek(stream, 0);
  EXPECT_EQ(stream.position, 0);
  EXPECT_TRUE(stream.atEnd);
  // The flag does not block reading: after seeking back, the bytes arrive as usual although atEnd
  // is still set.
  std::array<uint8_t, 3> out{};
  StreamRead(stream, out.data(), 3);
  EXPECT_EQ(out, (std::array<uint8_t, 3>{blob[0], blob[1], blob[2]}));
  EXPECT_EQ(stream.position, 3);
  EXPECT_TRUE(stream.atEnd);
  // Only a new open clears it.
  StreamOpen(stream, blob.data(), 5);
  EXPECT_FALSE(stream.atEnd);
}

}  // namespace
