// What the tests of the running order share: a host that keeps a narrow
// record of a whole run, the machines the tests run on, and small readers of
// the machine's state.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "demo/demo_sequence.h"
#include "demo/program_image.h"
#include "demo/screen.h"
#include "demo/tick_hook.h"
#include "host/memory/memory_host.h"
#include "platform/machine/pic8259.h"
#include "platform/machine/vga.h"
#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/ports.h"
#include "platform/random.h"
#include "platform/video.h"
#include "player/player_state.h"
#include "support/test_machine.h"

namespace test {

using machine::PortAccess;
using machine::VirtualTime;

inline constexpr uint8_t kPresetPicMask = 0xB8;  // keyboard (bit 1) and timer (bit 0) open

using Rgb = std::array<uint8_t, 3>;
using Colours = std::array<uint8_t, 768>;

inline Rgb Entry(const Colours& palette, int i) {
  return {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
}

// The in-memory host keeps the run's standard output and sound; beside it
// this sink keeps a narrower record, so that a whole run can be checked
// without holding every retrace poll or hashing every pixel: the palette of
// each frame, the accesses to the PIC, PIT and DAC ports with their place
// among all accesses, and each end of a retrace that the status polls saw
// (one per WaitRetrace) with the frame it ended.
class RecordingHost final : public machine::HostSink {
 public:
  struct Frame {
    uint64_t number;
    VirtualTime time;
    bool graphics;
    Colours palette;
  };
  struct Access {
    uint64_t index;  // among all port accesses of the machine
    PortAccess access;
  };

  void OnFrame(const machine::VgaFrame& frame) override {
    Frame f{frame.number, frame.time, frame.graphicsMode, {}};
    std::memcpy(f.palette.data(), frame.palette, 768);
    frames.push_back(f);
    lastPixels_.assign(frame.pixels, frame.pixels + kFrameBufferBytes);
    if (keepEveryFrame != 0 && (frames.size() - 1) % keepEveryFrame == 0) {
      keptFrames[frames.size() - 1] = lastPixels_;
    }
  }
  void OnAudio(const machine::AudioBlock& block) override { memory.OnAudio(block); }
  void OnStderr(const uint8_t* bytes, size_t count) override { memory.OnStderr(bytes, count); }
  bool OnStdout(const uint8_t* bytes, size_t count) override {
    return memory.OnStdout(bytes, count);
  }
  void OnPortAccess(const PortAccess& a) override {
    const uint64_t index = accessCount++;
    if (a.port == 0x3DA && !a.write) {
      const bool inRetrace = (a.value & 0x08) != 0;
      if (inRetrace != inRetrace_ && !inRetrace) {
        waitFrames.push_back(frames.size() - 1);
        if (keepWaitPixels.count(waitFrames.size() - 1) != 0) {
          keptPixels[waitFrames.size() - 1] = lastPixels_;
        }
      }
      inRetrace_ = inRetrace;
      return;
    }
    // The GF1 at 0x220: voice selects, and the volume words of register 0x09.
    if (a.write && a.port == 0x322) gf1Voices.push_back({index, a});
    if (a.write && a.port == 0x323) gf1Register_ = static_cast<uint8_t>(a.value);
    if (a.write && a.port == 0x324 && a.widthBits == 16 && gf1Register_ == 0x09) {
      gf1VolumeWords.push_back(a.value);
    }
    const bool kept = a.port == 0x20 || a.port == 0x21 || a.port == 0x40 || a.port == 0x43 ||
                      (a.port >= 0x3C7 && a.port <= 0x3C9);
    if (kept) accesses.push_back({index, a});
  }

  host::MemoryHost memory;
  std::vector<Frame> frames;
  std::vector<Access> accesses;
  std::vector<Access> gf1Voices;        // voice select writes
  std::vector<uint16_t> gf1VolumeWords;  // every volume word written
  uint64_t accessCount = 0;
  std::vector<size_t> waitFrames;                     // for each WaitRetrace, its retrace's frame
  std::set<size_t> keepWaitPixels;                    // wait numbers whose frame to keep
  std::map<size_t, std::vector<uint8_t>> keptPixels;  // by wait number
  size_t keepEveryFrame = 0;                          // also keep every n-th frame
  std::map<size_t, std::vector<uint8_t>> keptFrames;  // by frame number

 private:
  bool inRetrace_ = false;
  uint8_t gf1Register_ = 0;
  std::vector<uint8_t> lastPixels_;
};

inline void DumpFrame(const char* name, const std::vector<uint8_t>& pixels, const Colours& palette) {
  const char* dir = std::getenv("SAMMALKUU_DEMO_FRAMES");
  const std::string path = std::string(dir) + "/" + name + ".ppm";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6\n320 200\n255\n");
  for (uint8_t p : pixels) {
    for (int c = 0; c < 3; ++c) std::fputc(palette[3 * p + c] * 255 / 63, f);
  }
  std::fclose(f);
}

struct WholeRun {
  explicit WholeRun(const machine::MachineConfig& config) : pc(config, host) {}
  RecordingHost host;
  machine::Machine pc;
};

inline machine::MachineConfig TracedConfig() {
  machine::MachineConfig config = test::DefaultTestConfig();
  config.tracePorts = true;
  return config;
}

// Sets the PIC mask the program finds, then runs the program afresh.
inline machine::RunResult RunWithPresetMask(WholeRun& run) {
  {
    machine::CurrentMachine current(run.pc);
    OutPortByte(0x21, kPresetPicMask);
  }
  run.host.accesses.clear();
  run.host.accessCount = 0;
  return machine::RunProgram(run.pc, LoadProgramImage, Main);
}

inline uint8_t PicMask(machine::Machine& pc) { return pc.Pic().Imr(); }
inline bool InTextMode(machine::Machine& pc) { return pc.Video().Mode() == machine::VgaMode::kText80x25; }

// The keyboard is masked by the run's first two port accesses and unmasked
// by its last one, and stays masked in between.
inline void ExpectKeyboardMaskedForTheWholeRun(const RecordingHost& host) {
  ASSERT_GE(host.accesses.size(), 3u);
  const auto& first = host.accesses[0];
  const auto& second = host.accesses[1];
  const auto& last = host.accesses.back();
  EXPECT_EQ(first.index, 0u);
  EXPECT_EQ(first.access.port, 0x21);
  EXPECT_FALSE(first.access.write);
  EXPECT_EQ(second.index, 1u);
  EXPECT_EQ(second.access.port, 0x21);
  EXPECT_TRUE(second.access.write);
  EXPECT_EQ(second.access.value, kPresetPicMask | 0x02);
  EXPECT_EQ(last.index, host.accessCount - 1);
  EXPECT_EQ(last.access.port, 0x21);
  EXPECT_TRUE(last.access.write);
  EXPECT_EQ(last.access.value, kPresetPicMask);
  for (size_t i = 2; i + 1 < host.accesses.size(); ++i) {
    const PortAccess& a = host.accesses[i].access;
    if (a.port == 0x21 && a.write) {
      EXPECT_NE(a.value & 0x02, 0) << "unmasked at access " << i;
    }
  }
}

inline Colours PristineTargetPalette() {
  RestoreEmbeddedAssets();
  Colours c;
  std::memcpy(c.data(), firstPicture + kRixPaletteOffset, 768);
  return c;
}

inline uint8_t Half(uint8_t v) { return static_cast<uint8_t>(v >> 1); }

// A machine for the scene's own tests, whose frames are only counted.
// Set up as the running order leaves things for the scene: its data and the
// player's at their start values, both frame buffers in place, mode 13h.
struct SceneMachine {
  explicit SceneMachine(const machine::MachineConfig& config = test::DefaultTestConfig())
      : pc(config, host), current(pc) {
    ResetDemoSequenceData();
    ResetTickHookData();
    ResetPlayerStateData();
    workBuffer = work.data();
    backgroundBuffer = background.data();
    BiosSetVideoMode(0x13);
  }
  RecordingHost host;
  machine::Machine pc;
  machine::CurrentMachine current;
  std::vector<uint8_t> work = std::vector<uint8_t>(kFrameBufferBytes, 0);
  std::vector<uint8_t> background = std::vector<uint8_t>(kFrameBufferBytes, 0);
};

// The scene loop against a scripted song: a timer handler in the player's
// place sets currentRow from the tick count, at the player's 50 ticks a second.
inline uint8_t (*rowScript)(uint16_t tick) = nullptr;
inline void ScriptedPlayerHandler() {
  currentRow = rowScript(totalTicks);
  OutPortByte(0x20, 0x20);
}

inline void StartScriptedScene(uint8_t (*script)(uint16_t)) {
  rowScript = script;
  currentRow = script(0);
  OutPortByte(0x43, 0x36);
  OutPortByte(0x40, 23863 & 0xFF);
  OutPortByte(0x40, 23863 >> 8);
  DosSetVector(0x08, ScriptedPlayerHandler);
  RandomSeedFromClock();
  TickHookInstall(CountTick);
  firstSpriteX = 110;
}

}  // namespace test
