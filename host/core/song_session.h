// One song on a fresh PC, exactly as the presentation plays it: mode 13h,
// the card found and reset, PlayerInit, LoadModule, StartPlayback, and the
// PIT driving the ticks at the song's tempo; then StopPlayback and
// UnloadModule.
// The session watches the player from a timer handler of its own in front of
// the player's, so nothing of the player, the loader or the card is changed
// for it. sammalkuu-mod plays and renders through it, the song fuzzer and the
// tests run hostile songs through it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "modload/module_header.h"
#include "modload/pattern_conversion.h"
#include "platform/machine/machine.h"

namespace host {

inline constexpr machine::VirtualTime kMaxSongTime = 30ull * 60 * machine::kNanosecondsPerSecond;

struct SessionOutcome;

// A row as the sequencer started it.
struct RowStart {
  machine::VirtualTime songTime;  // since the song's first tick
  uint8_t order;
  uint8_t pattern;
  uint8_t row;
  uint8_t speed;
  uint8_t tempo;
  uint8_t channels;
  bool cellsHeld;  // the pattern block is loaded (always, after a good load)
  PatternCell cells[kPatternChannels];
};

struct SessionSettings {
  const std::vector<uint8_t>* song = nullptr;
  uint8_t masterVolume = 16;
  bool loadOnly = false;                          // stop after LoadModule (info)
  machine::VirtualTime maxSongTime = kMaxSongTime;  // --seconds, at most kMaxSongTime
  bool stopAfterOnePass = true;  // stop when a row starts that was played before, or the song halts
  // With stopAfterOnePass: the passes to play. A pass ends where a row
  // starts again that it played; the next pass begins with that row.
  uint32_t passes = 1;
  // The order entry the song starts from, in place of entry 0; below the
  // song length (RunSongSession does not test it).
  uint8_t startOrder = 0;
  uint32_t maxTicks = 0;         // stop after this many player ticks; 0: no limit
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
  std::function<bool(const SessionOutcome&)> onLoaded;
};

// kHalted: a speed of 0 (F00) stopped the sequencer; the pass ends one tick
// after the row that halted it, as no row can follow.
enum class StopReason { kNotStarted, kOnePass, kHalted, kTimeLimit, kTickLimit, kHost };

// What the load left and how the playback ended.
struct SessionOutcome {
  uint16_t loadError = 0;
  uint32_t cardBytes = 0;        // installed card memory
  int32_t cardBytesNeeded = 0;   // gusMemoryPointer after the load
  bool cardFound = false;
  uint8_t instrumentCount = 0;
  uint8_t channelCount = 0;
  uint8_t songLength = 0;
  uint8_t orders[128] = {};
  uint16_t patternCount = 0;
  Instrument instruments[kInstrumentRecords] = {};
  uint8_t tag[4] = {};  // bytes 1080..1083 of the file as they stand
  bool started = false;                // the song's first tick has come
  StopReason stop = StopReason::kNotStarted;
  machine::VirtualTime startTime = 0;  // virtual time of the song's first tick
  machine::VirtualTime stopTime = 0;   // virtual time at which the song was stopped
  uint32_t rowsPlayed = 0;
  uint32_t passesPlayed = 0;  // passes that came to their end
  uint32_t ticksPlayed = 0;
  // After the unload: heap bytes still held beyond the frame buffers (0 when
  // all came back), and whether INT 8 holds the BIOS handler again.
  uint32_t heapBytesHeldAfterUnload = 0;
  bool timerVectorRestored = false;

  bool Playable() const {
    return loadError == 0 && cardFound && cardBytesNeeded <= static_cast<int32_t>(cardBytes);
  }
};

// Runs the session on the machine (its host receives the output); the
// outcome fills in as the run goes, so a host can follow it. The machine's
// configuration decides the card and its memory.
void RunSongSession(machine::Machine& pc, const SessionSettings& settings, SessionOutcome& outcome);

// The session on a PC like config's but without its card, and with nothing
// to hear: the rows keep the PIT's time whether or not a card mixes their
// notes, and without the mixing the run is many times faster. How long a
// song lasts, for sammalkuu-mod's info and play and the browser's player.
SessionOutcome RunUnheard(machine::MachineConfig config, SessionSettings settings);

// A host in front of another that passes on only the song's own sound: the
// card's output from the song's first tick until the song was stopped, timed
// from its first sample.
class SongAudioSink final : public machine::HostSink {
 public:
  SongAudioSink(machine::HostSink& next, const SessionOutcome& outcome)
      : next_(next), outcome_(outcome) {}
  void OnFrame(const machine::VgaFrame& frame) override { next_.OnFrame(frame); }
  void OnAudio(const machine::AudioBlock& block) override;
  bool OnStdout(const uint8_t* bytes, size_t count) override { return next_.OnStdout(bytes, count); }
  void OnPortAccess(const machine::PortAccess& access) override { next_.OnPortAccess(access); }
  bool StopRequested() override { return next_.StopRequested(); }

 private:
  machine::HostSink& next_;
  const SessionOutcome& outcome_;
  bool originSet_ = false;
  machine::VirtualTime origin_ = 0;
};

}  // namespace host
