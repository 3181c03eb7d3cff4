// The command line of sammalkuu-mod. Parsing is pure, so that every error
// path can be checked by a test; the program prints what it hands back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/machine/timing.h"

namespace modtool {

inline constexpr std::string_view kModProgramName = "sammalkuu-mod";
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// The player's volume word is a 16-bit product of its table (at most 3580)
// and the master volume: above 18 it would wrap to a quiet, wrong level.
inline constexpr unsigned kMaxMasterVolume = 18;

enum class ModCommand { kNone, kInfo, kRender, kPlay };

struct ModOptions {
  ModCommand command = ModCommand::kNone;
  std::string songPath;
  std::string outputPath;  // render: the WAV file
  bool trace = false;
  bool limitSeconds = false;
  machine::VirtualTime seconds = 0;  // --seconds, as virtual time
  uint32_t gusMemoryKb = 1024;
  uint8_t masterVolume = 16;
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
