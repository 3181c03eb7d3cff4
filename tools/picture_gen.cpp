// Draws the two pictures from their script (assets/pictures/scene.txt) and
// writes them as RIX3 files.
#include "tools/picture_script.h"
#include "tools/rix_encoder.h"
#include "tools/tool_support.h"

// The script has run to its end before the first file is written, so an error in it leaves both
// output files untouched. Both pictures are encoded with the one palette, since the script fills a
// single set of entries.
int main(int argc, char** argv) {
  const tools::ToolInfo info{
      "sammalkuu-picgen", "SCENE.txt FIRST.rix SECOND.rix",
      "Runs the drawing script SCENE.txt and writes the two 320 x 200 pictures\n"
      "it paints, with their shared palette, as ColoRIX RIX3 files."};
  std::vector<std::string> args = tools::ParseCommandLine(info, argc, argv, 3, 3);
  tools::PictureSet pictures = tools::RunPictureScript(args[0]);
  tools::WriteBinaryFile(args[1], tools::EncodeRix(pictures.palette, pictures.pixels[0]));
  tools::WriteBinaryFile(args[2], tools::EncodeRix(pictures.palette, pictures.pixels[1]));
  return 0;
}
