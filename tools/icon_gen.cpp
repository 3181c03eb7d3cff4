// Writes the program's icon: the heart emblem of the pictures, cut with its
// own sprite rectangle and shown in the first picture's colours, as the
// scene shows it.
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets/rix_format.h"
#include "assets/sprite_layout.h"
#include "platform/machine/vga_dac.h"
#include "tools/asset_checks.h"
#include "tools/icon_scaler.h"
#include "tools/png_writer.h"
#include "tools/tool_support.h"

namespace {

constexpr int kEmblem = 4;  // kSpriteLayout's heart of moss and moon
constexpr int kLargestIcon = 1024;

}  // namespace

int main(int argc, char** argv) {
  const tools::ToolInfo info{"sammalkuu-icongen", "FIRST.rix SECOND.rix SIZE OUT.png",
                             "Writes the heart emblem as a SIZE x SIZE RGBA PNG icon, sharply scaled in the\n"
                             "shape the 4:3 monitor gave it, on a transparent square."};
  const std::vector<std::string> args = tools::ParseCommandLine(info, argc, argv, 4, 4);
  const std::vector<uint8_t> first = tools::ReadBinaryFile(args[0]);
  const std::vector<uint8_t> second = tools::ReadBinaryFile(args[1]);
  for (const auto* picture : {&first, &second}) {
    const std::string problem = tools::CheckRixPicture(*picture);
    if (!problem.empty()) tools::Fail(problem);
  }
  const int size = std::atoi(args[2].c_str());
  if (size < 16 || size > kLargestIcon) tools::Fail("SIZE is 16 to 1024 pixels, not '" + args[2] + "'");

  static_assert(std::string_view(kSpriteLayout[kEmblem].role).starts_with("heart"));
  const SpriteLayout& emblem = kSpriteLayout[kEmblem];
  const std::vector<uint8_t>& source = emblem.picture == SourcePicture::kFirst ? first : second;
  uint8_t rgb[256 * 3];
  for (int i = 0; i < 256 * 3; ++i) rgb[i] = machine::WidenDacComponent(first[kRixPaletteOffset + i]);
  tools::WriteRgbaPng(args[3], size, size, tools::SpriteIcon(&source[kRixPixelOffset], rgb, emblem.rect, size));
  return 0;
}
