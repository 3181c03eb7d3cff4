// The build-time generators: reproducible output, and clear refusals of bad sources.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/asset_build_paths.h"

namespace {

// Held as std::string so that the commands below can be joined with +; the tool macros are wrapped
// at each use for the same reason.
const std::string kSources = SAMMALKUU_ASSET_SOURCE_DIR;
const std::string kBuilt = SAMMALKUU_ASSET_BUILD_DIR;

// A file that cannot be opened reads as an empty vector, not as an error, so a caller that needs
// the file must test for empty itself.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// ctest runs each test in its own process, side by side, and other builds of
// the project may run them at the same time: every process keeps its files
// in a directory of its own, or one test reads another's tool log.
const std::string& ScratchDir() {
  // The directory is made on the first call and the same path is returned from then on. It ends in
  // a slash, so file names are appended directly.
  static const std::string dir = [] {
    std::string path = testing::TempDir() + "sammalkuu_assets_" + std::to_string(getpid()) + "/";
    std::system(("mkdir -p " + path).c_str());
    return path;
  }();
  return dir;
}

// The temporary stream closes at the end of the statement, so the text is written out before a
// tool is started on it.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct Outcome {
  int exitCode;
  std::string output;  // stdout and stderr
};

// Runs one command through the shell and reads back what it printed. Each run overwrites the same
// log, so the output is copied into the Outcome before the next run.
Outcome RunTool(const std::string& command) {
  std::string log = ScratchDir() + "tool.log";
  // stdout is redirected first and stderr then follows it; the other way round, error messages
  // would miss the log.
  int status = std::system((command + " >" + log + " 2>&1").c_str());
  std::vector<uint8_t> bytes = ReadFile(log);
  // An exit status is 0..255, so -1 matches none of the codes the tests expect.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(bytes.begin(), bytes.end())};
}

TEST(AssetGeneratorsTest, EveryOutputIsTheSameOnEveryRun) {
  struct Case {
    std::string command;  // writes the listed outputs into the directory given as %
    std::vector<std::string> outputs;
    // The picture and song cases leave this out and get kBuilt.
    std::string builtDir = kBuilt;  // where the build keeps its own copy
  };
  const std::vector<Case> kCases = {
      {std::string(SAMMALKUU_FONTGEN) + " " + kSources + "/font8x8.txt %/bios_font.cpp %/font8x8.bin",
       {"bios_font.cpp", "font8x8.bin"},
       std::filesystem::path(SAMMALKUU_ROM_FONT_FILE).parent_path().string()},
      {std::string(SAMMALKUU_FONTGEN) + " " + kSources + "/font8x16.txt %/vga_font.cpp %/font8x16.bin",
       {"vga_font.cpp", "font8x16.bin"},
       std::filesystem::path(SAMMALKUU_ROM_FONT_FILE).parent_path().string()},
      {std::string(SAMMALKUU_PICGEN) + " " + kSources +
           "/pictures/scene.txt %/sammalkuu_first.rix %/sammalkuu_second.rix",
       {"sammalkuu_first.rix", "sammalkuu_second.rix"}},
      {std::string(SAMMALKUU_SONGGEN) + " " + kSources + "/song/score.txt " + kSources +
           "/song/instruments.txt %/sammalkuu.mod",
       {"sammalkuu.mod"}},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> dirs;
    // Each run writes into a directory of its own, run0 or run1, so the second cannot overwrite
    // what it is compared with.
    for (int run = 0; run < 2; ++run) {
      std::string dir = ScratchDir() + "run" + std::to_string(run);
      ASSERT_EQ(RunTool("mkdir -p " + dir).exitCode, 0);
      std::string command = c.command;
      // Fills in every %, of which a command may hold several. The search restarts at the front
      // each time, so the directory's own path must contain no %, or the loop would not end.
      for (size_t at; (at = command.find('%')) != std::string::npos;) command.replace(at, 1, dir);
      Outcome outcome = RunTool(command);
      ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
      dirs.push_back(dir);
    }
    for (const std::string& name : c.outputs) {
      std::vector<uint8_t> first = ReadFile(dirs[0] + "/" + name);
      // Two missing files would both read as empty and compare equal.
      ASSERT_FALSE(first.empty()) << name;
      EXPECT_EQ(first, ReadFile(dirs[1] + "/" + name)) << name << " differs between runs";
      std::vector<uint8_t> built = ReadFile(c.builtDir + "/" + name);
      // Where the build directory holds no such file the read is empty, and only the two runs are
      // compared.
      if (!built.empty()) {
        EXPECT_EQ(first, built) << name << " differs from the build's";
      }
    }
  }
}

TEST(AssetGeneratorsTest, BadSourcesStopTheBuildWithAClearMessage) {
  const std::string dir = ScratchDir();
  // A complete glyph of 8 rows, but not glyph 00, which is the one the tool asks for.
  WriteFile(dir + "one_glyph.txt", "glyph 41 A\n..#.....\n.#.#....\n#...#...\n#####...\n"
                                   "#...#...\n#...#...\n#...#...\n........\n");
  WriteFile(dir + "cut_figure.txt", "ramp fur 101 4 0,10,0 20,60,20\npicture first\n"
                                    "figure 0\n  circle 3,40 6 ramp=fur\nendfigure\n");
  WriteFile(dir + "flat_pixels.txt", "colour 1 63,63,63\naspect 0\n");
  WriteFile(dir + "wide_dither.txt", "ramp g 40 2 0,0,0 9,9,9\npicture second\nfigure background\n"
                                     "  rect 0,0 9,9 ramp=g dither=2\nendfigure\n");
  WriteFile(dir + "bad_note.txt", "channels 6\norder 0\npattern 0\n"
                                  "00 | H-2 01 ... | | | | | |\n");
  // The song tool takes an instrument file beside the score. The expected message names
  // bad_note.txt, so the refusal has to come from the score.
  WriteFile(dir + "kick.txt", "instrument 1 kick\n  length 200\n  osc sine freq 60\nend\n");
  // Four bytes, against the 64778 of a whole picture: 10 of header, 768 of palette and 320 x 200
  // pixels.
  WriteFile(dir + "short.rix", "RIX3");
  std::string shortGlyph = "cell 8x16\nglyph 00 null\n";
  for (int row = 0; row < 8; ++row) shortGlyph += "........\n";
  WriteFile(dir + "short_glyph.txt", shortGlyph + "glyph 01 face\n");
  struct Case {
    std::string command;
    std::string message;
  };
  const std::vector<Case> kCases = {
      {std::string(SAMMALKUU_FONTGEN) + " " + dir + "one_glyph.txt " + dir + "f.cpp " + dir + "f.bin",
       "glyph 00 is missing"},
      {std::string(SAMMALKUU_FONTGEN) + " " + dir + "short_glyph.txt " + dir + "f.cpp " + dir + "f.bin",
       "short_glyph.txt:11: a glyph is 16 rows"},
      {std::string(SAMMALKUU_PICGEN) + " " + dir + "cut_figure.txt " + dir + "a.rix " + dir + "b.rix",
       "cut_figure.txt:4: figure 0 is cut by its rectangle"},
      {std::string(SAMMALKUU_PICGEN) + " " + dir + "flat_pixels.txt " + dir + "a.rix " + dir + "b.rix",
       "flat_pixels.txt:2: a pixel's aspect is 0.25..4"},
      {std::string(SAMMALKUU_PICGEN) + " " + dir + "wide_dither.txt " + dir + "a.rix " + dir + "b.rix",
       "wide_dither.txt:4: dither= is on, off or a share 0..1"},
      {std::string(SAMMALKUU_SONGGEN) + " " + dir + "bad_note.txt " + dir + "kick.txt " + dir + "s.mod",
       "bad_note.txt:4: 'H-2' is no note"},
      {std::string(SAMMALKUU_PICGEN) + " " + dir + "missing.txt " + dir + "a.rix " + dir + "b.rix",
       "cannot open"},
      {std::string(SAMMALKUU_EMBEDGEN) + " " + dir + "short.rix " + dir + "short.rix " + dir +
           "s.mod " + dir + "e.cpp",
       "is 64778 bytes, this one is 4"},
  };
  for (const Case& c : kCases) {
    Outcome outcome = RunTool(c.command);
    // A refused source ends with 1, which keeps it apart from the 2 of an unknown option.
    EXPECT_EQ(outcome.exitCode, 1) << c.command;
    EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
  }
}

// With tall pixels a circle is drawn 1.2 times wider than it is tall in
// pixels, around a centre that stays a pixel: from the figure's origin, a
// point's y is measured on the screen, too.
TEST(AssetGeneratorsTest, AspectDrawsShapesRoundOnTheScreen) {
  const std::string dir = ScratchDir();
  // The radius of 30 gives 60 columns and 60 / 1.2 = 50 rows. The centre lies 36 / 1.2 = 30 rows
  // below the origin's row 20, at row 50.
  WriteFile(dir + "round.txt",
            "ramp disc 40 2 10,10,10 60,60,60\npicture second\nfigure background\n"
            "  aspect 1.2\n  origin 100,20\n  circle 0,36 30 ramp=disc shade=flat\nendfigure\n");
  Outcome outcome = RunTool(std::string(SAMMALKUU_PICGEN) + " " + dir + "round.txt " + dir +
                            "a.rix " + dir + "b.rix");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  std::vector<uint8_t> picture = ReadFile(dir + "b.rix");
  ASSERT_EQ(picture.size(), 64778u);
  // The bounds start outside the picture, so the first painted pixel sets all four; with nothing
  // painted the width comes out negative and the checks fail.
  int left = 320, right = -1, top = 200, bottom = -1;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The pixels begin after 10 + 768 bytes, row by row; entry 0 counts as unpainted.
      if (picture[778 + static_cast<size_t>(y * 320 + x)] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_EQ(right - left + 1, 60);
  EXPECT_EQ(bottom - top + 1, 50);
  // With 50 rows the disc covers rows 25 to 74, and (25 + 74 + 1) / 2 is 50.
  EXPECT_EQ((top + bottom + 1) / 2, 50) << "the centre is 36 / 1.2 rows below the origin";
}

// A gradient across two entries: by default each column takes the nearer
// entry, so it bands once; a seam dithers only the middle share of the step;
// dither=on mixes the entries all the way across.
TEST(AssetGeneratorsTest, DitherIsOnlyWhereAShapeAsksForIt) {
  const std::string dir = ScratchDir();
  // Three strips of 160 x 24 pixels that differ only in their dither setting, 40 rows apart.
  WriteFile(dir + "seams.txt",
            "ramp g 40 2 10,10,10 60,60,60\npicture second\nfigure background\n"
            "  rect 0,0 160,24 ramp=g shade=horizontal\n"
            "  rect 0,40 160,64 ramp=g shade=horizontal dither=0.5\n"
            "  rect 0,80 160,104 ramp=g shade=horizontal dither=on\nendfigure\n");
  Outcome outcome = RunTool(std::string(SAMMALKUU_PICGEN) + " " + dir + "seams.txt " + dir + "a.rix " + dir +
                            "b.rix");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  std::vector<uint8_t> picture = ReadFile(dir + "b.rix");
  ASSERT_EQ(picture.size(), 64778u);
  auto at = [&](int x, int y) { return picture[778 + static_cast<size_t>(y * 320 + x)]; };
  // The pattern repeats every 4 x 4 pixels: a block of it holds both entries
  // wherever the step is dithered.
  struct Band {
    // Four rows below the strip's upper edge, so the 16 rows examined stay inside its 24.
    int top;
    int mixedAtLeast, mixedAtMost;  // of the 40 blocks across
  };
  // Without dither the one edge can fall inside a single block at most. A share of 0.5 should mix
  // about half of the 40 blocks, and dither=on nearly all of them.
  const Band kBands[] = {{4, 0, 1}, {44, 16, 21}, {84, 36, 40}};
  for (const Band& band : kBands) {
    SCOPED_TRACE(testing::Message() << "band from row " << band.top);
    int mixed = 0, switches = 0;
    for (int block = 0; block < 40; ++block) {
      bool low = false, high = false;
      for (int y = band.top; y < band.top + 16; ++y) {
        for (int x = block * 4; x < block * 4 + 4; ++x) {
          // The ramp starts at entry 40 and has 2 entries, so any other value means a pixel the
          // strip did not paint.
          ASSERT_TRUE(at(x, y) == 40 || at(x, y) == 41) << x << "," << y;
          low |= at(x, y) == 40;
          high |= at(x, y) == 41;
        }
      }
      mixed += low && high;
    }
    // Counts the colour changes along one row; a single change means the strip goes from one entry
    // to the other and never back.
    for (int x = 1; x < 160; ++x) switches += at(x, band.top) != at(x - 1, band.top);
    EXPECT_GE(mixed, band.mixedAtLeast);
    EXPECT_LE(mixed, band.mixedAtMost);
    // Only the strip without dither has so low a limit; the others change colour many times along
    // a row.
    if (band.mixedAtMost <= 1) {
      EXPECT_EQ(switches, 1) << "one clean band edge";
    }
  }
}

TEST(AssetGeneratorsTest, EveryToolAnswersHelpAndVersion) {
  for (const char* tool : {SAMMALKUU_FONTGEN, SAMMALKUU_PICGEN, SAMMALKUU_SONGGEN, SAMMALKUU_EMBEDGEN}) {
    Outcome help = RunTool(std::string(tool) + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("Usage:"), std::string::npos);
    Outcome version = RunTool(std::string(tool) + " --version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.output.find("sammalkuu"), std::string::npos);
    EXPECT_EQ(RunTool(std::string(tool) + " --bogus").exitCode, 2);
  }
}

}  // namespace
