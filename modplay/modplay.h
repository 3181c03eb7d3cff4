// The song player: a second program for the emulated PC beside the
// presentation, which plays one MOD song exactly as the presentation does
// (mode 13h, the card found and reset, PlayerInit, LoadModule,
// StartPlayback, the PIT driving the ticks at the song's tempo; then
// StopPlayback and UnloadModule) and watches the player from a timer handler
// of its own in front of the player's (pass_watch.h), so nothing of the
// player, the loader or the card is changed for it.
//
// Like any program's entry, ModPlayMain takes no arguments: the host that
// runs it points modPlaySettings and modPlayOutcome at its records first
// (host/core/song_session.h does), and follows the outcome as it fills in.
// The records carry the host's hooks and the song's bytes as standard C++
// types; the program itself keeps to the platform's calls.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "modload/mod_format.h"
#include "modload/pattern_conversion.h"
#include "modload/song_records.h"
#include "platform/clock.h"

// The longest song time a session plays: 30 minutes.
inline constexpr uint64_t kMaxSongTime = 30ull * 60 * kClockNsPerSecond;

struct ModPlayOutcome;

// A row as the sequencer started it.
struct RowStart {
  uint64_t songTime;  // ns since the song's first tick
  uint8_t order;
  uint8_t pattern;
  uint8_t row;
  uint8_t speed;
  uint8_t tempo;
  uint8_t channels;
  bool cellsHeld;  // the pattern block is loaded (always, after a good load)
  PatternCell cells[kPatternChannels];
};

struct ModPlaySettings {
  const std::vector<uint8_t>* song = nullptr;
  uint8_t masterVolume = 16;
  bool loadOnly = false;               // stop after LoadModule (info)
  uint64_t maxSongTime = kMaxSongTime;  // ns; --seconds, at most kMaxSongTime
  bool stopAfterOnePass = true;  // stop when a row starts that was played before, or the song halts
  // With stopAfterOnePass: the passes to play. A pass ends where a row
  // starts again that it played; the next pass begins with that row.
  uint32_t passes = 1;
  // The order entry the song starts from, in place of entry 0; below the
  // song length (ModPlayMain does not test it).
  uint8_t startOrder = 0;
  uint32_t maxTicks = 0;  // stop after this many player ticks; 0: no limit
  // Start playback even after a failed load, to drive the player's paths on
  // what a broken load left behind.
  bool playUnplayable = false;
  // Take the presentation's two frame buffers from the heap before the load,
  // as its Main does, so that a song with many patterns can run out.
  bool takeFrameBuffers = false;
  std::function<void(const RowStart&)> onRow;  // called in the timer interrupt
  // Called once the load is done, before anything plays: false ends the
  // session there. A render checks the song and opens its output here, on
  // the machine that then plays it, rather than loading the song twice.
  std::function<bool(const ModPlayOutcome&)> onLoaded;
};

// kHalted: a speed of 0 (F00) stopped the sequencer; the pass ends one tick
// after the row that halted it, as no row can follow. kHost: the host ended
// the run (set by the host, which sees it end).
enum class StopReason { kNotStarted, kOnePass, kHalted, kTimeLimit, kTickLimit, kHost };

// What the load left and how the playback ended.
struct ModPlayOutcome {
  uint16_t loadError = 0;
  uint32_t cardBytes = 0;       // installed card memory (the host's to say)
  int32_t cardBytesNeeded = 0;  // gusMemoryPointer after the load
  bool cardFound = false;
  uint8_t instrumentCount = 0;
  uint8_t channelCount = 0;
  uint8_t songLength = 0;
  uint8_t orders[kModOrderListEntries] = {};
  uint16_t patternCount = 0;
  Instrument instruments[kInstrumentRecords] = {};
  uint8_t tag[kModTagBytes] = {};  // bytes 1080..1083 of the file as they stand
  bool started = false;  // the song's first tick has come
  StopReason stop = StopReason::kNotStarted;
  uint64_t startTime = 0;  // ns on the machine's clock of the song's first tick
  uint64_t stopTime = 0;   // ns on the machine's clock at which the song was stopped
  uint32_t rowsPlayed = 0;
  uint32_t passesPlayed = 0;  // passes that came to their end
  uint32_t ticksPlayed = 0;
  // After the unload (the host's to measure, once the program has ended):
  // heap bytes still held (0 when all came back), and whether INT 8 holds
  // the BIOS handler again.
  uint32_t heapBytesHeldAfterUnload = 0;
  bool timerVectorRestored = false;

  bool Playable() const {
    return loadError == 0 && cardFound && cardBytesNeeded <= static_cast<int32_t>(cardBytes);
  }
};

extern const ModPlaySettings* modPlaySettings;
extern ModPlayOutcome* modPlayOutcome;

// The program's entry.
void ModPlayMain();
