/*
 * Checks how a pair of screenshots, the VGA picture and the window's, is named, written as PNG and
 * kept from replacing files already there. The fixture gives each test an empty directory; the
 * tests save flat-coloured pictures into it and read the files back with libpng itself, so the
 * check doesn't rest on the code that wrote them. Pixels and pixel shape are read by separate
 * helpers, and the failure cases look at the returned error text.
 */
#include "host/window/screenshot_files.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace host {
namespace {

namespace fs = std::filesystem;

RgbPicture Picture(int width, int height, uint8_t shade) {
  RgbPicture p{width, height, {}};
  // The cast comes first so that the whole product is computed as size_t; 320 x 200 gives 192000
  // bytes, three per pixel.
  p.rgb.assign(static_cast<size_t>(width) * height * 3, shade);
  return p;
}

// The size and first pixel of a PNG file, read back with libpng.
RgbPicture ReadPng(const fs::path& path) {
  png_image image;
  // libpng's simplified reader needs the struct zeroed and its version set before the first call.
  // A file that can't be read yields a 0 x 0 picture, which then fails the caller's size checks.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  RgbPicture p;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  // Set between the two read calls, this makes libpng convert to three bytes a pixel, the layout
  // Picture() builds, so the buffers compare directly.
  image.format = PNG_FORMAT_RGB;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) p = {};
  return p;
}

// The pHYs chunk of a PNG file, read back with libpng; false without one.
bool ReadPixelShape(const fs::path& path, uint32_t& across, uint32_t& down, int& unit) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool found = false;
  // With no error handler given, libpng reports an error by jumping back here with a nonzero
  // value; the block is then skipped and the clean-up below still runs.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 x = 0, y = 0;
    found = png_get_pHYs(png, info, &x, &y, &unit) != 0;
    across = x;
    down = y;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return found;
}

class ScreenshotFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory;
    // leftovers under the same id are removed first.
    dir_ = fs::temp_directory_path() / ("sammalkuu-shots-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST(ScreenshotStemTest, SecondsToTheMillisecond) {
  EXPECT_EQ(ScreenshotStem(0), "sammalkuu-000.000");
  // The digits past the millisecond are cut, not rounded: 12.345678901 s gives 012.345.
  EXPECT_EQ(ScreenshotStem(12'345'678'901), "sammalkuu-012.345");
  EXPECT_EQ(ScreenshotStem(1234'000'000'000), "sammalkuu-1234.000");
}

TEST_F(ScreenshotFilesTest, BothPicturesAtTheirSizesAndNothingReplaced) {
  const RgbPicture vga = Picture(320, 200, 0x40);
  const RgbPicture window = Picture(960, 720, 0x80);
  std::string names, error;
  ASSERT_TRUE(SaveScreenshots(dir_.string(), 20'000'000'000, vga, window, names, error)) << error;
  const fs::path first = dir_ / "sammalkuu-020.000.png";
  EXPECT_EQ(names, first.string() + " and " + (dir_ / "sammalkuu-020.000-window.png").string());
  const RgbPicture readVga = ReadPng(first);
  EXPECT_EQ(readVga.width, 320);
  EXPECT_EQ(readVga.height, 200);
  EXPECT_EQ(readVga.rgb, vga.rgb);
  EXPECT_EQ(ReadPng(dir_ / "sammalkuu-020.000-window.png").width, 960);
  // The VGA picture's pixels in the monitor's shape, 5 wide to 6 tall; the
  // window's are square, as drawn.
  uint32_t across = 0, down = 0;
  int unit = -1;
  ASSERT_TRUE(ReadPixelShape(first, across, down, unit));
  // pHYs counts pixels per unit of length, so the numbers are the inverse of the pixel's shape: 6
  // across and 5 down.
  EXPECT_EQ(across, 6u);
  EXPECT_EQ(down, 5u);
  EXPECT_EQ(unit, PNG_RESOLUTION_UNKNOWN);
  EXPECT_FALSE(ReadPixelShape(dir_ / "sammalkuu-020.000-window.png", across, down, unit));

  // The same moment again (paused), and a file of the user's in the way of
  // the third: neither is overwritten.
  ASSERT_TRUE(SaveScreenshots(dir_.string(), 20'000'000'000, vga, window, names, error)) << error;
  EXPECT_TRUE(fs::exists(dir_ / "sammalkuu-020.000-2-window.png"));
  std::ofstream(dir_ / "sammalkuu-020.000-3-window.png") << "mine";
  ASSERT_TRUE(SaveScreenshots(dir_.string(), 20'000'000'000, vga, window, names, error)) << error;
  // Both files of a pair share one number, so a taken window name rules out 3 for the VGA picture
  // too.
  EXPECT_TRUE(fs::exists(dir_ / "sammalkuu-020.000-4.png"));
  EXPECT_FALSE(fs::exists(dir_ / "sammalkuu-020.000-3.png"));
  EXPECT_EQ(fs::file_size(dir_ / "sammalkuu-020.000-3-window.png"), 4u);
}

// --screenshot-dir may name a directory still to be made; one that cannot
// be (a file on the way) is an error that names it.
TEST_F(ScreenshotFilesTest, AMissingDirectoryIsMadeWithItsParents) {
  std::string names, error;
  const fs::path nested = dir_ / "shots" / "today";
  ASSERT_TRUE(SaveScreenshots(nested.string(), 0, Picture(320, 200, 0), Picture(4, 3, 0), names, error)) << error;
  EXPECT_TRUE(fs::is_regular_file(nested / "sammalkuu-000.000.png"));
  EXPECT_TRUE(fs::is_regular_file(nested / "sammalkuu-000.000-window.png"));

  std::ofstream(dir_ / "file") << "x";
  EXPECT_FALSE(SaveScreenshots((dir_ / "file" / "sub").string(), 0, Picture(320, 200, 0), Picture(4, 3, 0), names,
                               error));
  EXPECT_NE(error.find((dir_ / "file").string() + " is not a directory"), std::string::npos) << error;

  fs::create_directories(dir_ / "locked");
  // Without write permission the directory can be entered, but nothing can be made in it.
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() != 0) {  // root writes anywhere
    EXPECT_FALSE(SaveScreenshots((dir_ / "locked" / "sub").string(), 0, Picture(320, 200, 0), Picture(4, 3, 0),
                                 names, error));
    EXPECT_NE(error.find("cannot make the directory " + (dir_ / "locked" / "sub").string()), std::string::npos)
        << error;
  }
  // Write access is restored before TearDown empties the tree; the checks above are EXPECTs, so a
  // failed one still gets here.
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
}

}  // namespace
}  // namespace host
