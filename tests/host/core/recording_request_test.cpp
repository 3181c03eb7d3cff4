// The rules a recording request keeps, as both the command line and the
// recorder apply them.
#include "host/core/recording_request.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// A name must stand before the extension, so ".mkv" and "dir/.wav" are unknown. An empty path is
// no request at all, which differs from an unknown kind.
TEST(RecordingRequest, MediaKindByExtensionInAnyCase) {
  const struct {
    const char* path;
    MediaKind kind;
  } cases[] = {
      {"", MediaKind::kNone},           {"run.mkv", MediaKind::kMatroska}, {"out/RUN.MP4", MediaKind::kMp4},
      {"a.b.Wav", MediaKind::kWav},     {".mkv", MediaKind::kUnknown},     {"dir/.wav", MediaKind::kUnknown},
      {"run.mkv/", MediaKind::kUnknown}, {"run.avi", MediaKind::kUnknown}, {"runmkv", MediaKind::kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(MediaKindOf(c.path), c.kind) << c.path;
}

TEST(RecordingRequest, SizeEvenFrom64To8kUhd) {
  EXPECT_TRUE(RecordSizeFits(64, 64));
  EXPECT_TRUE(RecordSizeFits(kMaxRecordWidth, kMaxRecordHeight));
  // 62 is even, so only the lower limit of 64 can refuse it.
  EXPECT_FALSE(RecordSizeFits(62, 64));
  EXPECT_FALSE(RecordSizeFits(640, 481));
  // Adding 2 keeps the width even, so the refusal comes from the limit and not from the rule
  // against odd sizes.
  EXPECT_FALSE(RecordSizeFits(kMaxRecordWidth + 2, 480));
  EXPECT_FALSE(RecordSizeFits(640, kMaxRecordHeight + 2));
  EXPECT_FALSE(RecordSizeFits(8192, 4320));
}

}  // namespace
}  // namespace host
