/*
 * Each load runs the modules' own reset functions and picks the song again, while the replacement
 * set here survives from load to load.
 */
#include "demo/program_image.h"

#include "assets/embedded_assets.h"
#include "demo/demo_sequence.h"
#include "demo/screen.h"
#include "demo/tick_hook.h"
#include "gus/gf1.h"
#include "gus/sample_memory.h"
#include "modload/loader.h"
#include "modload/module_header.h"
#include "modload/pattern_conversion.h"
#include "player/player_state.h"

const uint8_t* programSong = songBlob;
uint16_t programSongSize = songBlobSize;

namespace {
const uint8_t* replacementSong = nullptr;
uint16_t replacementSongSize = 0;
}  // namespace

void ReplaceProgramSong(const uint8_t* song, uint16_t size) {
  replacementSong = song;
  // Only the next LoadProgramImage acts on this; programSong keeps its current value until then.
  replacementSongSize = song != nullptr ? size : 0;
}

void LoadProgramImage() {
  RestoreEmbeddedAssets();
  // The pointer alone decides, here and for the size, so a non-null song of size 0 still displaces
  // the built-in one.
  programSong = replacementSong != nullptr ? replacementSong : songBlob;
  programSongSize = replacementSong != nullptr ? replacementSongSize : songBlobSize;
  ResetScreenData();
  ResetTickHookData();
  ResetDemoSequenceData();
  ResetGf1Data();
  ResetSampleMemoryData();
  ResetModuleHeaderData();
  ResetPatternData();
  ResetLoaderData();
  ResetPlayerStateData();
}
