// The sound side brought up as the presentation does before it loads its
// song: the program image loaded afresh, the card found and reset, and the
// player initialised. Needs a current machine.
#pragma once

namespace test {

void BringUpSoundSide();

}  // namespace test
