// The song position, advanced once per timer tick.
#include "player/sequencer.h"

#include "modload/module_header.h"
#include "modload/pattern_conversion.h"
#include "player/note_trigger.h"
#include "player/player_state.h"
#include "player/row_effects.h"
#include "player/tick_effects.h"

namespace {

constexpr uint8_t kLastRow = kPatternRows - 1;

}  // namespace

void PlayerTick() {
  // Tested on the position of the previous tick, so a jump past the song's
  // end is turned into entry 0 one tick after it was taken.
  if (currentOrder >= songLength) {
    nextOrder = 0;
  }
  currentOrder = nextOrder;
  currentRow = nextRow;

  if (speed > 0 && tick >= speed) {
    tick = 0;
    // A pending jump has already put the target row in place.
    if (!jumpPending) {
      ++currentRow;
    }
    if (currentRow > kLastRow) {
      ++currentOrder;
      currentRow = 0;
      if (currentOrder >= songLength) {
        currentOrder = 0;
      }
    }
  }
  nextOrder = currentOrder;
  nextRow = currentRow;

  if (speed == 0) {
    return;
  }
  ++tick;
  if (tick == 1) {
    TriggerRow();
    ProcessRowEffects();
  }
  ProcessTickEffects();
}
