// Sound alone through the speakers, paced to the wall clock by the audio
// queue: the machine is held while more than a short target is queued, so
// that a status line follows the song without a visible lag. Without a
// sound device it paces by the wall clock alone. sammalkuu-mod's play.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "host/window/audio_out.h"
#include "host/window/fade_in.h"
#include "host/window/speakers.h"
#include "host/window/volume.h"

namespace host {

class SpeakerHost final : public Speakers {
 public:
  // stop: set from outside (Ctrl+C) to end the run at the next retrace.
  // Without a sound device, warning says why.
  SpeakerHost(const std::atomic<bool>& stop, std::string& warning);
  // Lets what is queued play out, unless a stop was asked for.
  ~SpeakerHost() override;

  void OnAudio(const machine::AudioBlock& block) override;
  // Frames pace the run; their pictures are not shown.
  void OnFrame(const machine::VgaFrame& frame) override;
  bool SeesPictures() const override { return false; }
  bool StopRequested() override { return stop_.load(); }

  void Hold(bool held) override;
  void Drop() override;
  void Louder() override { volume_.Louder(); }
  void Softer() override { volume_.Softer(); }
  std::string VolumeText() const override { return volume_.Describe(); }

 private:
  const std::atomic<bool>& stop_;
  AudioOut audio_;
  Volume volume_;
  FadeIn fadeIn_;
  bool fadeNext_ = false;  // the next sound starts after a cut
  std::vector<int16_t> scaled_;
  bool wallStarted_ = false;
  int64_t wallStartNs_ = 0;
  machine::VirtualTime virtualStart_ = 0;
};

}  // namespace host
