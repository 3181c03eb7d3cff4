#include "modplay/pass_watch.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "modload/module_header.h"
#include "modload/pattern_conversion.h"
#include "modplay/modplay.h"
#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "player/player_state.h"

namespace {

InterruptHandler playerHandler = nullptr;
bool songDone = false;
bool songHalted = false;  // the last row started set speed 0
std::bitset<256 * kPatternRows> rowsSeen;

void ObserveTick(uint64_t tickTime) {
  const ModPlaySettings& settings = *modPlaySettings;
  ModPlayOutcome& outcome = *modPlayOutcome;
  // The player has just run its tick; tick 1 means the tick started a row.
  // A halted song stays on tick 1 without starting rows: only the tick that
  // ran the halting row counts.
  if (songHalted || tick != 1) return;
  const uint32_t key = uint32_t{currentOrder} * kPatternRows + (currentRow % kPatternRows);
  if (settings.stopAfterOnePass && rowsSeen.test(key) && ++outcome.passesPlayed < settings.passes) {
    rowsSeen.reset();
  }
  if (settings.stopAfterOnePass && rowsSeen.test(key)) {
    songDone = true;
    outcome.stop = StopReason::kOnePass;
    // The song stops where this tick began: nothing of the repeated row.
    outcome.stopTime = tickTime;
    return;
  }
  rowsSeen.set(key);
  ++outcome.rowsPlayed;
  songHalted = speed == 0;
  if (!settings.onRow) return;

  RowStart start{};
  start.songTime = tickTime - outcome.startTime;
  start.order = currentOrder;
  start.pattern = orders[currentOrder];
  start.row = currentRow;
  start.speed = speed;
  start.tempo = tempo;
  start.channels = std::min<uint8_t>(channelCount, kPatternChannels);
  const Pattern* block = start.pattern < kMaxPatterns ? patterns[start.pattern] : nullptr;
  start.cellsHeld = block != nullptr && currentRow < kPatternRows;
  if (start.cellsHeld) {
    std::memcpy(start.cells, block->cells[currentRow], sizeof start.cells);
  }
  settings.onRow(start);
}

void PassWatchHandler() {
  const ModPlaySettings& settings = *modPlaySettings;
  ModPlayOutcome& outcome = *modPlayOutcome;
  const uint64_t tickTime = ClockNs();
  // The song's time begins with its first tick, not with StartPlayback:
  // the PIT takes the new rate only once its running count is out, so the
  // wait before the first row is the timer's, not the song's.
  if (!outcome.started) {
    outcome.startTime = tickTime;
    outcome.started = true;
  }
  if (songHalted && !songDone && settings.stopAfterOnePass) {
    // The halting row has had its tick; nothing will ever start again.
    songDone = true;
    outcome.stop = StopReason::kHalted;
    outcome.stopTime = tickTime;
  }
  CallAsInterrupt(playerHandler);
  if (songDone) return;
  ++outcome.ticksPlayed;
  ObserveTick(tickTime);
  if (!songDone && settings.maxTicks != 0 && outcome.ticksPlayed >= settings.maxTicks) {
    songDone = true;
    outcome.stop = StopReason::kTickLimit;
    outcome.stopTime = ClockNs();
  }
}

}  // namespace

void PassWatchInstall() {
  songDone = false;
  songHalted = false;
  rowsSeen.reset();
  playerHandler = DosGetVector(kTimerVector);
  DosSetVector(kTimerVector, PassWatchHandler);
}

void PassWatchRemove() { DosSetVector(kTimerVector, playerHandler); }

bool PassWatchDone() { return songDone; }
