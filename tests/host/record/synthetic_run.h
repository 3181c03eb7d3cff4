// A run made up for the recorder's tests: retraces at the VGA's times and the
// card's output at 44100 Hz in between, the way the machine hands them over.
// Frames are black until frame `lightFrame`, then white; the sound is
// silent until that frame's retrace, then a square wave.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/host_sink.h"
#include "platform/machine/timing.h"

namespace test {

inline machine::VirtualTime RetraceTime(uint64_t frame) {
  const uint64_t start = frame * machine::kVgaDotsPerFrame +
                         machine::kVgaRetraceStartLine * machine::kVgaDotsPerLine;
  return start * machine::kNanosecondsPerSecond / machine::kVgaDotClockHz;
}

inline uint64_t CardFrameAt(machine::VirtualTime t, uint32_t rateHz = 44100) {
  return t * rateHz / machine::kNanosecondsPerSecond;
}

struct SyntheticRun {
  uint64_t frames = 100;
  uint64_t lightFrame = 40;
  bool card = true;
  bool textModeFirst = false;  // the first 10 frames come in text mode, 720 x 400

  std::vector<uint8_t> pixels = std::vector<uint8_t>(720 * 400, 0);
  std::vector<uint8_t> palette = std::vector<uint8_t>(768, 0);
  std::vector<int16_t> audio;  // everything handed out, from card frame 0

  void Feed(machine::HostSink& sink) {
    // Colour 1 is white (63, 63, 63); a band of colour 2 marks the frame.
    for (int i = 0; i < 3; ++i) palette[3 + i] = 63;
    palette[6] = 10;
    palette[7] = 20;
    palette[8] = 30;
    uint64_t cardFrame = 0;
    const uint64_t soundStart = CardFrameAt(RetraceTime(lightFrame));
    for (uint64_t n = 0; n < frames; ++n) {
      const machine::VirtualTime now = RetraceTime(n);
      const uint64_t due = CardFrameAt(now);
      if (card && due > cardFrame) {
        std::vector<int16_t> block;
        for (uint64_t i = cardFrame; i < due; ++i) {
          const int16_t value = i < soundStart ? 0 : ((i / 50) % 2 ? 8000 : -8000);
          block.push_back(value);
          block.push_back(static_cast<int16_t>(-value));
        }
        audio.insert(audio.end(), block.begin(), block.end());
        machine::AudioBlock b{block.data(), static_cast<uint32_t>(due - cardFrame), cardFrame,
                              cardFrame * machine::kNanosecondsPerSecond / 44100, 44100};
        sink.OnAudio(b);
        cardFrame = due;
      }
      const bool graphics = !(textModeFirst && n < 10);
      const int width = graphics ? machine::kFrameWidth : machine::kTextFrameWidth;
      const int height = graphics ? machine::kFrameHeight : machine::kTextFrameHeight;
      std::fill(pixels.begin(), pixels.end(), static_cast<uint8_t>(n >= lightFrame ? 1 : 0));
      // Row 0 holds the frame number in colour 2 from the left: n pixels.
      for (uint64_t x = 0; x < std::min<uint64_t>(n, 320); ++x) pixels[x] = 2;
      machine::VgaFrame frame{n, now, graphics, width, height, pixels.data(), palette.data()};
      sink.OnFrame(frame);
    }
  }
};

}  // namespace test
