// One song on a fresh PC, exactly as the presentation plays it: the song
// player's guest program (modplay/modplay.h) run on a machine, its sound and
// its rows collected. sammalkuu-mod plays and renders through it, the page
// plays songs through it, the song fuzzer and the tests run hostile songs
// through it.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/core/seek.h"
#include "modplay/modplay.h"
#include "platform/machine/machine.h"

namespace host {

// Runs the song player on the machine (its host receives the output); the
// outcome fills in as the run goes, so a host can follow it. The machine's
// configuration decides the card and its memory.
void RunSongSession(machine::Machine& pc, const ModPlaySettings& settings, ModPlayOutcome& outcome);

// The session on a PC like config's but without its card, and with nothing
// to hear: the rows keep the PIT's time whether or not a card mixes their
// notes, and without the mixing the run is many times faster. How long a
// song lasts, for sammalkuu-mod's info and play and the browser's player.
// stop (a signal) ends the run at the next retrace; nullptr: never.
ModPlayOutcome RunUnheard(machine::MachineConfig config, ModPlaySettings settings,
                          const std::atomic<bool>* stop = nullptr);

// In front of a session's host: the song from fromNs of song time on (the
// last retrace at or before it), through the seek (seek.h). The song's time
// begins with its first tick, known only as the run goes, so the point is
// aimed at once that tick has come. From 0 it passes everything on.
class SongSeek final : public machine::HostSink {
 public:
  SongSeek(machine::HostSink& live, const ModPlayOutcome& outcome, machine::VirtualTime fromNs);

  void OnFrame(const machine::VgaFrame& frame) override;
  void OnAudio(const machine::AudioBlock& block) override { seek_.OnAudio(block); }
  bool HearsAudio() const override { return seek_.HearsAudio(); }
  bool SeesPictures() const override { return seek_.SeesPictures(); }
  bool OnStdout(const uint8_t* bytes, size_t count) override { return seek_.OnStdout(bytes, count); }
  void OnStderr(const uint8_t* bytes, size_t count) override { seek_.OnStderr(bytes, count); }
  void OnPortAccess(const machine::PortAccess& access) override { seek_.OnPortAccess(access); }
  bool StopRequested() override { return seek_.StopRequested(); }
  uint32_t TakeKeyPresses() override { return seek_.TakeKeyPresses(); }
  void OnLinger() override { seek_.OnLinger(); }

  // The live host has the song.
  bool Live() const { return seek_.Live(); }

 private:
  const ModPlayOutcome& outcome_;
  machine::VirtualTime fromNs_;
  bool aimed_;
  SeekSink seek_;
};

// A host in front of another that passes on only the song's own sound: the
// card's output from the song's first tick until the song was stopped, timed
// from its first sample.
class SongAudioSink final : public machine::HostSink {
 public:
  SongAudioSink(machine::HostSink& next, const ModPlayOutcome& outcome)
      : next_(next), outcome_(outcome) {}
  void OnFrame(const machine::VgaFrame& frame) override { next_.OnFrame(frame); }
  void OnAudio(const machine::AudioBlock& block) override;
  bool HearsAudio() const override { return next_.HearsAudio(); }
  bool SeesPictures() const override { return next_.SeesPictures(); }
  bool OnStdout(const uint8_t* bytes, size_t count) override { return next_.OnStdout(bytes, count); }
  void OnPortAccess(const machine::PortAccess& access) override { next_.OnPortAccess(access); }
  bool StopRequested() override { return next_.StopRequested(); }

 private:
  machine::HostSink& next_;
  const ModPlayOutcome& outcome_;
  bool originSet_ = false;
  machine::VirtualTime origin_ = 0;
};

}  // namespace host
