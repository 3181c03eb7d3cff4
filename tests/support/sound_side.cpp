/*
 * Brings the sound side up in fixed order, the player last.
 */
#include "support/sound_side.h"

#include "demo/program_image.h"
#include "gus/gf1.h"
#include "player/player_state.h"

namespace test {

void BringUpSoundSide() {
  LoadProgramImage();
  GusDetect();
  GusInit();
  PlayerInit();
}

}  // namespace test
