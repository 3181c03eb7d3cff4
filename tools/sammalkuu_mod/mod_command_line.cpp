/*
 * Turns the program's words into a ModCommandLine that either asks for a run or carries finished
 * text and an exit code; nothing is printed here. The first word picks the command, which then
 * decides which options are accepted and which usage text is shown. The readers of option values
 * throw UsageError, and ParseModCommandLine catches it in one place, so every refusal ends alike:
 * the message, then the usage of the command recognised so far.
 */
#include "tools/sammalkuu_mod/mod_command_line.h"

#include <charconv>
#include <optional>

#include "host/core/song_session.h"

namespace modtool {

namespace {

// The limits and defaults stand here as plain text, apart from the code that applies them: a
// change to kMaxMasterVolume, the accepted memory sizes or the defaults in ModOptions needs the
// same change here.
constexpr std::string_view kUsage =
    "usage: sammalkuu-mod COMMAND [OPTIONS]\n"
    "Hear a MOD song exactly as the presentation's player and sound card play it.\n"
    "\n"
    "commands:\n"
    "  info FILE              the song's variant, channels, orders, patterns and instruments\n"
    "  render FILE -o OUT.wav render one pass through the song to a WAV file\n"
    "  play FILE              play it through the speakers in real time\n"
    "\n"
    "options of render and play:\n"
    "  --seconds S            stop after S seconds of song time (default: one pass, at most 30 min)\n"
    "  --gus-memory-kb N      the card's memory: 256, 512, 768 or 1024 (default 1024)\n"
    "  --master-volume N      the player's master volume, 0..18 (default 16, as the presentation)\n"
    "  --trace                one line per row on stdout: time, order, pattern, row, speed,\n"
    "                         tempo, and per channel the note, instrument and effect started\n"
    "\n"
    "  --help                 this text (also after a command)\n"
    "  --version              the program's version\n";

constexpr std::string_view kInfoUsage =
    "usage: sammalkuu-mod info FILE\n"
    "Prints the song's variant (its tag, or the untagged 15-instrument format), channels,\n"
    "song length, order list, pattern count, instrument table, and the file's size\n"
    "against the player's limit of 65535 bytes.\n";

constexpr std::string_view kRenderUsage =
    "usage: sammalkuu-mod render FILE -o OUT.wav [--seconds S] [--gus-memory-kb N]\n"
    "                            [--master-volume N] [--trace]\n"
    "Renders the song through the presentation's player on the emulated card, from\n"
    "StartPlayback until the song returns to a row it has played (or --seconds),\n"
    "to a 16-bit stereo WAV at the card's rate of 44100 Hz.\n";

constexpr std::string_view kPlayUsage =
    "usage: sammalkuu-mod play FILE [--seconds S] [--gus-memory-kb N] [--master-volume N]\n"
    "                          [--trace]\n"
    "Plays the song through the speakers in real time, showing the order, row and speed\n"
    "on one terminal line. Ctrl+C stops it.\n";

// Carries the bare message; the catch in ParseModCommandLine puts the program name before it and
// the usage after it.
struct UsageError {
  std::string message;
};

// Accepts decimal digits only: for an unsigned type from_chars takes no sign or leading space, and
// the check of the end refuses trailing text such as 12x. A value beyond 64 bits sets ec and is
// refused, not wrapped.
std::optional<uint64_t> Unsigned(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Whole or decimal seconds, to the nanosecond, in integers only.
machine::VirtualTime Seconds(std::string_view text) {
  // 12.5 splits into whole 12 and fraction 5. Without a dot the whole is the entire text and the
  // fraction stays empty.
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  // An empty whole part counts as 0 only when a fraction follows: .5 is half a second, while 5.
  // and a lone dot are refused below.
  const std::optional<uint64_t> w = whole.empty() && !fraction.empty() ? 0 : Unsigned(whole);
  // Nine digits reach down to one nanosecond; a longer fraction is refused, not rounded.
  const bool fractionOk = fraction.size() <= 9 && (fraction.empty() || Unsigned(fraction));
  if (!w || !fractionOk || (dot != std::string_view::npos && fraction.empty())) {
    throw UsageError{"--seconds takes a number of seconds, such as 30 or 12.5: '" + std::string(text) + "'"};
  }
  uint64_t nanoseconds = 0;
  // Pads the fraction with zeros on the right to nine digits: 5 becomes 500000000 and 05 becomes
  // 050000000. The check above has left only digits, so subtracting '0' gives their values.
  for (size_t i = 0; i < 9; ++i) {
    nanoseconds = nanoseconds * 10 + (i < fraction.size() ? uint64_t(fraction[i] - '0') : 0);
  }
  // The range is checked before the multiplication below, so a huge whole part cannot overflow it.
  // Exactly the limit passes, one nanosecond more does not, and zero is refused.
  const uint64_t limitSeconds = host::kMaxSongTime / machine::kNanosecondsPerSecond;
  if (*w > limitSeconds || (*w == limitSeconds && nanoseconds > 0) || (*w == 0 && nanoseconds == 0)) {
    throw UsageError{"--seconds must be above 0 and at most 1800 (30 minutes): '" + std::string(text) + "'"};
  }
  return *w * machine::kNanosecondsPerSecond + nanoseconds;
}

uint32_t GusMemoryKb(std::string_view text) {
  const std::optional<uint64_t> kb = Unsigned(text);
  if (!kb || (*kb != 256 && *kb != 512 && *kb != 768 && *kb != 1024)) {
    throw UsageError{"--gus-memory-kb takes 256, 512, 768 or 1024: '" + std::string(text) + "'"};
  }
  return static_cast<uint32_t>(*kb);
}

uint8_t MasterVolume(std::string_view text) {
  const std::optional<uint64_t> volume = Unsigned(text);
  if (!volume || *volume > kMaxMasterVolume) {
    throw UsageError{"--master-volume takes 0 to 18: '" + std::string(text) + "'"};
  }
  return static_cast<uint8_t>(*volume);
}

// kNone gets the general text, which is what --help without a command and an unknown command show.
std::string_view CommandUsage(ModCommand command) {
  switch (command) {
    case ModCommand::kInfo:
      return kInfoUsage;
    case ModCommand::kRender:
      return kRenderUsage;
    case ModCommand::kPlay:
      return kPlayUsage;
    case ModCommand::kNone:
      break;
  }
  return kUsage;
}

}  // namespace

// On success run is true and both texts are empty. Otherwise run stays false and the caller prints
// the texts and ends with exitCode.
ModCommandLine ParseModCommandLine(std::span<const std::string_view> args) {
  ModCommandLine line;
  ModOptions& options = line.options;
  try {
    size_t i = 0;
    // A leading option leaves the command at kNone, so that --help and --version work on their
    // own.
    if (i < args.size() && !args[i].starts_with("-")) {
      const std::string_view name = args[i++];
      if (name == "info") options.command = ModCommand::kInfo;
      else if (name == "render") options.command = ModCommand::kRender;
      else if (name == "play") options.command = ModCommand::kPlay;
      else throw UsageError{"unknown command '" + std::string(name) + "'"};
    }
    const bool playing = options.command == ModCommand::kRender || options.command == ModCommand::kPlay;
    for (; i < args.size(); ++i) {
      const std::string_view arg = args[i];
      // Moves i onto the next word and returns it, so that the loop does not read it again as an
      // option. The word is taken as it stands, even when it begins with a dash.
      const auto value = [&]() -> std::string_view {
        if (i + 1 >= args.size()) throw UsageError{std::string(arg) + " needs a value"};
        return args[++i];
      };
      // Returns before the checks for a song and an output file, so render --help needs neither. A
      // bad option that stands earlier has already thrown.
      if (arg == "--help" || arg == "-h") {
        line.stdoutText = std::string(CommandUsage(options.command));
        return line;
      }
      if (arg == "--version") {
        line.stdoutText = std::string(kModProgramName) + " " + SAMMALKUU_VERSION + "\n";
        return line;
      }
      if (options.command == ModCommand::kNone) {
        throw UsageError{arg.starts_with("-") ? "unknown option '" + std::string(arg) + "'"
                                              : "unknown command '" + std::string(arg) + "'"};
      }
      // The playing test sends info --trace on to the unknown option error. An option given twice
      // keeps its last value.
      if (playing && arg == "--trace") {
        options.trace = true;
      } else if (playing && arg == "--seconds") {
        options.seconds = Seconds(value());
        options.limitSeconds = true;
      } else if (playing && arg == "--gus-memory-kb") {
        options.gusMemoryKb = GusMemoryKb(value());
      } else if (playing && arg == "--master-volume") {
        options.masterVolume = MasterVolume(value());
      } else if (options.command == ModCommand::kRender && (arg == "-o" || arg == "--output")) {
        options.outputPath = std::string(value());
      } else if (arg.starts_with("-") && arg.size() > 1) {
        // A lone dash is not treated as an option: it goes on to become the song path.
        throw UsageError{"unknown option '" + std::string(arg) + "'"};
      } else if (options.songPath.empty()) {
        options.songPath = std::string(arg);
      } else {
        throw UsageError{"one song at a time: '" + std::string(arg) + "'"};
      }
    }
    if (options.command == ModCommand::kNone) throw UsageError{"a command is needed"};
    if (options.songPath.empty()) throw UsageError{"a song file is needed"};
    if (options.command == ModCommand::kRender) {
      if (options.outputPath.empty()) throw UsageError{"render needs -o OUT.wav"};
      const std::string& out = options.outputPath;
      // Five characters leave at least one before the ending, so a.wav passes and .wav alone does
      // not. The comparison is case-sensitive: song.WAV is refused.
      if (out.size() < 5 || out.substr(out.size() - 4) != ".wav") {
        throw UsageError{"render writes a .wav file: '" + out + "'"};
      }
    }
  } catch (const UsageError& error) {
    // options.command was set before anything later could throw, so the usage shown fits the
    // command; it is the general one when the command itself was unknown.
    line.exitCode = kExitUsage;
    line.stderrText = std::string(kModProgramName) + ": " + error.message + "\n" +
                      std::string(CommandUsage(options.command));
    return line;
  }
  line.run = true;
  return line;
}

}  // namespace modtool
