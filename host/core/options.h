// The command line of the sammalkuu program: which PC to emulate, where its
// picture and sound go, and what to record. Parsing is pure (no wall clock,
// no I/O), so that every error path can be checked by a test; the program
// prints what the parse hands back.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/core/config_file.h"
#include "host/core/recording_request.h"
#include "host/core/window_settings.h"
#include "platform/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/profiles.h"

namespace host {

inline constexpr std::string_view kProgramName = "sammalkuu";

// The program's own exit codes, beside the presentation's (0, 101, 203).
inline constexpr int kExitHostError = 1;
inline constexpr int kExitUsage = 2;
// A run that nobody watches had not ended after --max-seconds.
inline constexpr int kExitTimeLimit = 4;

inline constexpr uint32_t kMaxHeapKb = 640;  // all of conventional memory
inline constexpr uint16_t kLowestGusPort = 0x210;
inline constexpr uint16_t kHighestGusPort = 0x270;
inline constexpr uint64_t kDefaultLingerSeconds = 5;
inline constexpr uint64_t kMaxLingerSeconds = 3600;
// How long a headless run or a recording may last before it is stopped: a
// song that never lets the scene end would otherwise run for ever, or fill
// the disk. Ten minutes are many times the presentation's own 42 seconds.
inline constexpr uint64_t kDefaultMaxSeconds = 600;

// What standard output gets of the DOS bytes: the text as UTF-8 (code page
// 437 mapped, LF line ends; terminal_text.h), or the bytes themselves.
enum class Charset {
  kAuto,   // text on a terminal, the bytes into a file or a pipe
  kCp437,  // the bytes, even on a terminal
  kUtf8,   // the text, even into a file or a pipe
};

struct Options {
  bool headless = false;
  bool fullscreen = false;
  WindowSettings window;
  const machine::Profile* profile = &machine::kProfile486;
  uint32_t heapKb = 512;
  std::optional<DosTime> clock;     // none: the local time when the run starts
  std::optional<uint16_t> gusPort = 0x220;  // none: no card installed
  uint32_t gusMemoryKb = 1024;
  RecordingRequest recording;
  RecordingPreset preset = RecordingPreset::kNone;  // already applied to recording
  std::optional<machine::VirtualTime> linger;  // none: the default
  machine::VirtualTime start = 0;              // --start: the moment the window or a recording begins at
  std::optional<machine::VirtualTime> duration;  // --duration: a recording's length; none: to the end
  std::optional<machine::VirtualTime> maxRun;  // --max-seconds; none: the default, 0: no limit
  std::string songPath;  // a MOD song in place of the built-in one; empty: the built-in song
  Charset charset = Charset::kAuto;

  // Recording runs without a window and without pacing.
  bool Recording() const;
  bool Windowed() const { return !headless && !Recording(); }
  // How long the final screen stands after the program: in the window and
  // in recordings, never headless.
  machine::VirtualTime LingerNs() const;
  // How long the program may run on the virtual clock before a headless run
  // or a recording stops it (the final screen after its end not counted);
  // 0: no limit, as in the window, where the viewer ends the run.
  machine::VirtualTime MaxRunNs() const;

  // The PC to build; wallClock stands in when no --clock was given.
  machine::MachineConfig MachineConfig(const DosTime& wallClock) const;
  // Whether standard output gets the text rather than the bytes;
  // outIsTerminal: what it is, for --charset auto.
  bool StdoutAsText(bool outIsTerminal) const;
};

// What the command line asks for: a run with these options, or an
// immediate exit with a code and the texts to print first.
struct CommandLine {
  bool run = false;
  Options options;
  int exitCode = 0;     // when !run: 0 after --help or --version, 2 after a usage error
  std::string stdoutText;
  std::string stderrText;
};

// args: the words after the program name. config: the settings file
// (config_file.h), which the command line overrides; nullptr for none. The
// command line's own errors, --help and --version come before the file's.
CommandLine ParseCommandLine(std::span<const std::string_view> args, const ConfigText* config = nullptr);

// False when args ask to leave the settings file unread (--no-config).
bool ConfigWanted(std::span<const std::string_view> args);

std::string UsageText();
std::string VersionText();

}  // namespace host
