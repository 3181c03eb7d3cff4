// Writes PNG previews of the built pictures for people to look at: each
// picture as the 4:3 monitor showed it (3x wide, 3.6x tall) with the sprite
// rectangles outlined, the scene's final tableau as the presentation composes
// it, and the font.
#include <algorithm>
#include <string>

#include "assets/sprite_layout.h"
#include "assets/rix_format.h"
#include "platform/machine/vga_dac.h"
#include "tools/asset_checks.h"
#include "tools/png_writer.h"
#include "tools/tool_support.h"

namespace {

// Also the enlargement of the font sheets, there in both directions.
constexpr int kScale = 3;
// A picture's rows are 1.2 times as tall as its columns are wide on the
// monitor: 200 rows become 720 (18/5 of a row each) beside 960 columns.
constexpr int kRowScaleNumerator = 18;
constexpr int kRowScaleDenominator = 5;

// Multiplies before dividing, so the fraction is dropped only at the end: row 1 gives 3, row 5
// gives 18 and row 200 gives 720.
int ShownRow(int row) { return row * kRowScaleNumerator / kRowScaleDenominator; }

struct Image {
  int width, height;
  std::vector<uint8_t> rgb;
  Image(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w * h * 3), 0) {}
  // Points outside the image are dropped, so outlines and text may run over the edge.
  void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    size_t at = static_cast<size_t>((y * width + x) * 3);
    rgb[at] = r;
    rgb[at + 1] = g;
    rgb[at + 2] = b;
  }
};

// Pixels are read with a row length of 320 whatever the width, and each palette entry is three DAC
// components that are widened for the PNG.
Image Scaled(const uint8_t* palette, const uint8_t* pixels, int width, int height) {
  Image image(width * kScale, ShownRow(height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      uint8_t index = pixels[(y * kRowScaleDenominator / kRowScaleNumerator) * 320 + x / kScale];
      const uint8_t* rgb = palette + index * 3;
      image.Set(x, y, machine::WidenDacComponent(rgb[0]), machine::WidenDacComponent(rgb[1]),
                machine::WidenDacComponent(rgb[2]));
    }
  }
  return image;
}

// x2 and y2 of the rectangle are exclusive, hence the - 1: columns 10 to 20 are outlined from 30
// to 59.
void Outline(Image& image, const SpriteRect& rect, uint8_t r, uint8_t g, uint8_t b) {
  int x1 = rect.x1 * kScale, y1 = ShownRow(rect.y1);
  int x2 = rect.x2 * kScale - 1, y2 = ShownRow(rect.y2) - 1;
  for (int x = x1; x <= x2; ++x) {
    // Dashes of three pixels with gaps of three, counted from the image's edge and not from the
    // rectangle's corner.
    if ((x / 3) % 2) continue;
    image.Set(x, y1, r, g, b);
    image.Set(x, y2, r, g, b);
  }
  for (int y = y1; y <= y2; ++y) {
    if ((y / 3) % 2) continue;
    image.Set(x1, y, r, g, b);
    image.Set(x2, y, r, g, b);
  }
}

// The last stage of the scene: background, both dancers in front, the heart.
std::vector<uint8_t> Tableau(const uint8_t* first, const uint8_t* second, bool alternate) {
  std::vector<uint8_t> frame(64000, 0);
  for (int y = kBackgroundRect.y1; y < kBackgroundRect.y2; ++y) {
    for (int x = kBackgroundRect.x1; x < kBackgroundRect.x2; ++x) {
      // The background lands 50 columns right and 10 rows down. Unlike blit, this loop does not
      // clip, so the moved rectangle must fit into 320 x 200.
      frame[static_cast<size_t>((y + 10) * 320 + x + 50)] = second[y * 320 + x];
    }
  }
  // Copies a sprite with its top left corner at (tx, ty). Colour 0 is see-through, and pixels that
  // fall outside the frame are skipped.
  auto blit = [&](const uint8_t* source, const SpriteRect& rect, int tx, int ty) {
    for (int y = rect.y1; y < rect.y2; ++y) {
      for (int x = rect.x1; x < rect.x2; ++x) {
        uint8_t c = source[y * 320 + x];
        int px = tx + x - rect.x1, py = ty + y - rect.y1;
        if (c && px >= 0 && px < 320 && py >= 0 && py < 200) frame[static_cast<size_t>(py * 320 + px)] = c;
      }
    }
  };
  // The two forms use different sprites and positions. Each sprite must be cut from the picture it
  // is stored in, and of these four only number 3 is taken from the second.
  if (alternate) {
    blit(second, kSpriteLayout[3].rect, 60, 40);
    blit(first, kSpriteLayout[2].rect, 170, 17);
  } else {
    blit(first, kSpriteLayout[0].rect, 60, 50);
    blit(first, kSpriteLayout[1].rect, 170, 20);
  }
  // Drawn last in both forms, so that it covers the dancers where they overlap.
  blit(first, kSpriteLayout[4].rect, 125, 60);
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  const tools::ToolInfo info{
      "sammalkuu-preview", "FIRST.rix SECOND.rix FONT.bin OUTDIR",
      "Writes PNG previews into OUTDIR: first_picture.png and second_picture.png\n"
      "(960 x 720, as a 4:3 monitor shows them, sprite rectangles outlined),\n"
      "scene_a.png and scene_b.png (the scene's last stage in both forms, 960 x 720),\n"
      "font.png (the 256 glyphs, 3x) and\n"
      "font_text.png (text and box drawing as they join on screen, 3x)."};
  std::vector<std::string> args = tools::ParseCommandLine(info, argc, argv, 4, 4);
  std::vector<uint8_t> first = tools::ReadBinaryFile(args[0]);
  std::vector<uint8_t> second = tools::ReadBinaryFile(args[1]);
  std::vector<uint8_t> font = tools::ReadBinaryFile(args[2]);
  // Both pictures are checked before the palette and pixel offsets below reach into them; an empty
  // answer means no problem.
  for (auto* picture : {&first, &second}) {
    std::string problem = tools::CheckRixPicture(*picture);
    if (!problem.empty()) tools::Fail(problem);
  }
  // 256 glyphs of 8 rows, one byte a row. The highest index used below is 255 * 8 + 7 = 2047.
  if (font.size() != 2048) tools::Fail("the font table is 2048 bytes");
  // Both pictures and both scenes are shown in the first picture's colours; the second one's
  // palette is not used. The pointer reaches into first, which must not be resized from here on.
  const uint8_t* palette = &first[kRixPaletteOffset];
  const std::string dir = args[3] + "/";

  Image one = Scaled(palette, &first[kRixPixelOffset], 320, 200);
  Image two = Scaled(palette, &second[kRixPixelOffset], 320, 200);
  for (const SpriteLayout& sprite : kSpriteLayout) {
    // Every sprite is outlined in yellow on the picture it is cut from, the background in cyan on
    // the second.
    Outline(sprite.picture == SourcePicture::kFirst ? one : two, sprite.rect, 255, 255, 0);
  }
  Outline(two, kBackgroundRect, 0, 255, 255);
  tools::WritePng(dir + "first_picture.png", one.width, one.height, one.rgb);
  tools::WritePng(dir + "second_picture.png", two.width, two.height, two.rgb);
  for (int form = 0; form < 2; ++form) {
    // Form 0 goes to scene_a.png, and form 1, the alternate pair, to scene_b.png.
    std::vector<uint8_t> frame =
        Tableau(&first[kRixPixelOffset], &second[kRixPixelOffset], form == 1);
    Image scene = Scaled(palette, frame.data(), 320, 200);
    tools::WritePng(dir + (form ? "scene_b.png" : "scene_a.png"), scene.width, scene.height,
                    scene.rgb);
  }

  // 16 x 16 glyphs with a one-pixel grid between them.
  Image glyphs(16 * 9 * kScale, 16 * 9 * kScale);
  // This grey remains visible only as the grid: cells are 9 pixels wide and high, and the glyph
  // loop paints 8 of them, unset bits included.
  std::fill(glyphs.rgb.begin(), glyphs.rgb.end(), 40);
  for (int c = 0; c < 256; ++c) {
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        // The highest bit is the leftmost column.
        bool set = font[static_cast<size_t>(c * 8 + row)] & (0x80 >> column);
        uint8_t v = set ? 240 : 0;
        for (int sy = 0; sy < kScale; ++sy) {
          for (int sx = 0; sx < kScale; ++sx) {
            // Glyph 65 sits in column 1 of row 4, so its corner is at (27, 108).
            glyphs.Set(((c % 16) * 9 + column) * kScale + sx, ((c / 16) * 9 + row) * kScale + sy, v,
                       v, v);
          }
        }
      }
    }
  }
  tools::WritePng(dir + "font.png", glyphs.width, glyphs.height, glyphs.rgb);

  // The font as the presentation uses it: text at 1x, and box drawing joined up.
  const std::vector<std::string> kLines = {
      "Sammalkuu vallitta",
      "T\xf9" "E\xf9" "S   L\xf9" "O\xf9" "V\xf9" "E\xf9" "S    K\xf9" "O\xf9" "P\xf9" "U",
      "gr\x84nna ABCDEFGHIJKLMNOPQRSTUVWXYZ",
      "0123456789 abcdefghijklmnopqrstuvwxyz",
      "\xc9\xcd\xcd\xcb\xcd\xcd\xbb \xda\xc4\xc4\xc2\xc4\xc4\xbf \xd5\xcd\xd1\xcd\xb8 \xd6\xc4\xd2\xc4\xb7 \xb0\xb1\xb2\xdb\xdc\xdf\xdd\xde",
      "\xba  \xba  \xba \xb3  \xb3  \xb3 \xb3 \xb3 \xb3 \xba \xba \xba \xb0\xb1\xb2\xdb\xdc\xdf\xdd\xde",
      "\xcc\xcd\xcd\xce\xcd\xcd\xb9 \xc3\xc4\xc4\xc5\xc4\xc4\xb4 \xc6\xcd\xd8\xcd\xb5 \xc7\xc4\xd7\xc4\xb6 \xb0\xb1\xb2\xdb\xdc\xdf\xdd\xde",
      "\xc8\xcd\xcd\xca\xcd\xcd\xbc \xc0\xc4\xc4\xc1\xc4\xc4\xd9 \xd4\xcd\xcf\xcd\xbe \xd3\xc4\xd0\xc4\xbd \xb0\xb1\xb2\xdb\xdc\xdf\xdd\xde",
  };
  // Room for 40 characters a line; Set would cut off anything longer.
  Image text(40 * 8 * kScale, static_cast<int>(kLines.size()) * 8 * kScale);
  for (size_t line = 0; line < kLines.size(); ++line) {
    for (size_t i = 0; i < kLines[line].size(); ++i) {
      // Without the cast, characters from 0x80 up could be negative where char is signed and index
      // before the table.
      uint8_t c = static_cast<uint8_t>(kLines[line][i]);
      for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
          // Unset bits leave the black background. The cells touch, unlike those of the glyph
          // sheet, so box drawing joins up.
          if (!(font[static_cast<size_t>(c * 8 + row)] & (0x80 >> column))) continue;
          for (int sy = 0; sy < kScale; ++sy) {
            for (int sx = 0; sx < kScale; ++sx) {
              text.Set((static_cast<int>(i) * 8 + column) * kScale + sx,
                       (static_cast<int>(line) * 8 + row) * kScale + sy, 252, 200, 120);
            }
          }
        }
      }
    }
  }
  tools::WritePng(dir + "font_text.png", text.width, text.height, text.rgb);
  return 0;
}
