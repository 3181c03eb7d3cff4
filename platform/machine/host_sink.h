// What the machine hands to its host: a frame at every vertical retrace, the
// sound card's output in blocks, the bytes written to standard output and,
// when tracing, every port access. The devices never know what is behind it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine/timing.h"

namespace machine {

// Mode 13h shows 320 x 200 pixels; text mode 03h 80 x 25 cells of 9 x 16 dots.
inline constexpr int kFrameWidth = 320;
inline constexpr int kFrameHeight = 200;
inline constexpr int kTextFrameWidth = 720;
inline constexpr int kTextFrameHeight = 400;

struct VgaFrame {
  uint64_t number;         // 0 for the first retrace after power-on
  VirtualTime time;        // start of the retrace
  bool graphicsMode;       // mode 13h; otherwise the text mode's picture
  int width;               // kFrameWidth in mode 13h, kTextFrameWidth in text mode
  int height;              // kFrameHeight in mode 13h, kTextFrameHeight in text mode
  // nullptr both for a host that does not see pictures (HostSink::SeesPictures).
  const uint8_t* pixels;   // width x height DAC indices, row by row
  const uint8_t* palette;  // 256 entries of red, green, blue, 6-bit components
};

struct AudioBlock {
  // Interleaved stereo: left, right, left, right, ...; nullptr for a host
  // that does not hear audio (HostSink::HearsAudio).
  const int16_t* samples;
  uint32_t frames;          // stereo sample pairs in the block
  uint64_t firstFrame;      // index of the first pair since the card's power-on
  VirtualTime firstFrameTime;
  uint32_t rateHz;          // 617400 / active voices, rounded down
};

struct PortAccess {
  VirtualTime time;
  uint16_t port;
  uint16_t value;
  uint8_t widthBits;  // 8 or 16
  bool write;
};

class HostSink {
 public:
  virtual ~HostSink() = default;
  virtual void OnFrame(const VgaFrame& /*frame*/) {}
  virtual void OnAudio(const AudioBlock& /*block*/) {}
  // false: the host drops the sound (it may count the blocks' frames), so
  // the card need not make it: the blocks come without samples. Asked when
  // the machine is built and again after every frame, the answer holding
  // from there on: a host that seeks starts to hear at a retrace.
  virtual bool HearsAudio() const { return true; }
  // false: the host only counts or times the frames, so the VGA need not
  // draw them (the text mode's picture): they come without pixels. Asked
  // as HearsAudio is; an answer after a frame holds from the next frame on.
  virtual bool SeesPictures() const { return true; }
  // Returns false when the bytes could not all be written.
  virtual bool OnStdout(const uint8_t* /*bytes*/, size_t /*count*/) { return true; }
  // The program's standard error (DOS handle 2): its few messages before an
  // early exit. Best effort, as on DOS, where nobody checks that write.
  virtual void OnStderr(const uint8_t* /*bytes*/, size_t /*count*/) {}
  virtual void OnPortAccess(const PortAccess& /*access*/) {}
  // Polled at every retrace: true ends the run (a closed window, Ctrl+C).
  virtual bool StopRequested() { return false; }
  // Polled at every retrace: the keys pressed since the last poll. Each one
  // raises IRQ 1; requests that the program has not yet taken merge in the
  // PIC, as they would behind a real keyboard controller.
  virtual uint32_t TakeKeyPresses() { return 0; }
  // The program has ended and its final screen begins to stand
  // (Machine::Linger), which the next key press ends.
  virtual void OnLinger() {}
};

}  // namespace machine
