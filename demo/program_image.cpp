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

void LoadProgramImage() {
  RestoreEmbeddedAssets();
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
