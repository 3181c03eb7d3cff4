#include "host/record/frame_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/record/frame_picture.h"
#include "host/record/record_readers.h"

namespace {

namespace fs = std::filesystem;
using host::record::FrameFiles;

// Runs of unchanged frames (one longer than a writer's share of a stretch),
// a palette that changes under the same pixels and a text frame: every file
// holds its own frame's bytes, and no temporary name is left.
TEST(FrameFiles, EveryFrameUnderItsNumberAsItsOwnPng) {
  const test::ScratchDir scratch("frame-files");
  std::vector<uint8_t> pixels(64000, 1), palette(768, 0), recoloured(768, 0);
  std::vector<uint8_t> text(720 * 400, 2);
  palette[3] = 63;
  recoloured[4] = 63;
  recoloured[8] = 40;
  std::vector<machine::VgaFrame> frames;
  for (uint64_t n = 0; n < 200; ++n) {
    const bool isText = n >= 150 && n < 160;
    const bool recolour = n == 100 || n == 120;
    frames.push_back({n, n * 14'000'000, !isText, isText ? 720 : 320, isText ? 400 : 200,
                      isText ? text.data() : pixels.data(), recolour ? recoloured.data() : palette.data()});
  }
  std::string error;
  {
    FrameFiles files(scratch.path.string());
    ASSERT_TRUE(files.Start(error)) << error;
    for (const machine::VgaFrame& frame : frames) ASSERT_TRUE(files.Add(frame, error)) << error;
    ASSERT_TRUE(files.Finish(error)) << error;
  }
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(scratch.path)) {
    ASSERT_EQ(entry.path().extension(), ".png") << entry.path();
    ++count;
  }
  EXPECT_EQ(count, frames.size());
  std::vector<uint8_t> expected;
  for (const machine::VgaFrame& frame : frames) {
    ASSERT_TRUE(host::record::EncodePng(frame, expected, error));
    char name[16];
    std::snprintf(name, sizeof name, "%06d.png", static_cast<int>(frame.number));
    const std::string bytes = test::ReadBytes((scratch.path / name).string());
    ASSERT_TRUE(bytes == std::string(expected.begin(), expected.end())) << name;
  }
}

// A directory that went away during the run: one line naming the file.
TEST(FrameFiles, AFailedWriteIsReportedOnce) {
  const test::ScratchDir scratch("frame-files-gone");
  std::vector<uint8_t> pixels(64000, 0), palette(768, 0);
  FrameFiles files((scratch.path / "gone").string());
  std::string error;
  ASSERT_TRUE(files.Start(error)) << error;
  bool added = true;
  for (uint64_t n = 0; n < 100 && added; ++n) {
    pixels[n] = 1;
    added = files.Add({n, n * 14'000'000, true, 320, 200, pixels.data(), palette.data()}, error);
  }
  EXPECT_FALSE(files.Finish(error));
  EXPECT_NE(error.find("/gone/0000"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

}  // namespace
