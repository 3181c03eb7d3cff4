// The command line of sammalkuu-mod. Parsing is pure, so that every error
// path can be checked by a test; the program prints what it hands back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/timing.h"

namespace modtool {

inline constexpr std::string_view kModProgramName = "sammalkuu-mod";
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// The player's volume word is a 16-bit product of its table (at most 3580)
// and the master volume: above 18 it would wrap to a quiet, wrong level.
inline constexpr unsigned kMaxMasterVolume = 18;

// A render's whole length, however many loops it plays.
inline constexpr uint32_t kMaxLoops = 100;

enum class ModCommand { kNone, kCheck, kInfo, kRender, kPlay };

// What render writes: a file by its extension (in any case), WAV on
// standard output for "-o -", or one file per song into a directory for an
// output that ends in "/".
enum class SoundFormat { kWav, kFlac };

struct ModOptions {
  ModCommand command = ModCommand::kNone;
  std::vector<std::string> songPaths;  // one or more
  std::string outputPath;              // render: the file, "-", or DIR/
  bool toStdout = false;
  bool toDirectory = false;
  SoundFormat format = SoundFormat::kWav;  // of the file, or of each file in DIR/
  uint32_t loops = 1;                      // render and play: passes through the song
  uint8_t startOrder = 0;
  bool startOrderGiven = false;
  // render: the fade at the end. Not given: a fade of at most 20 ms, only
  // where the song stops on a sounding sample, so that it never ends on a click.
  bool fadeGiven = false;
  machine::VirtualTime fadeOut = 0;
  bool trace = false;
  // check: also the rows one pass never plays (--all); only the summary
  // (--quiet); every vibrato place (--verbose).
  bool checkAll = false;
  bool quiet = false;
  bool verbose = false;
  bool limitSeconds = false;
  machine::VirtualTime seconds = 0;  // --seconds, as virtual time
  uint32_t gusMemoryKb = 1024;
  uint8_t masterVolume = 16;
  machine::VirtualTime start = 0;  // --start: song time to begin at
  uint8_t mutedChannels = 0;       // --mute: bit c for channel c + 1
};

struct ModCommandLine {
  bool run = false;
  ModOptions options;
  int exitCode = 0;  // when !run: 0 after --help or --version, 2 after a usage error
  std::string stdoutText;
  std::string stderrText;
};

// args: the words after the program name.
ModCommandLine ParseModCommandLine(std::span<const std::string_view> args);

}  // namespace modtool
