/*
 * Turns the words of a command line into a ModCommandLine: options to run with, or the text and
 * exit code to end on. ParseModCommandLine walks the words once, with the command first, since it
 * decides which options are known. Small converters turn each value into a checked number, mask or
 * format and throw UsageError when it does not fit; a single catch in the parser makes the message
 * for stderr. Checks that involve several options wait until the walk is over, because options may
 * come in any order.
 */
#include "host/sammalkuu_mod/mod_command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

#include "host/core/printable_text.h"
#include "host/core/seconds_text.h"
#include "host/core/song_session.h"

namespace modtool {

namespace {

// Shown when help is asked for before any command. The limits here are plain text, not built from
// the constants that the converters test, so a change to kMaxLoops or kMaxMasterVolume has to be
// made here too.
constexpr std::string_view kUsage =
    "usage: sammalkuu-mod COMMAND [OPTIONS]\n"
    "Hear a MOD song exactly as the presentation's player and sound card play it.\n"
    "\n"
    "commands:\n"
    "  check FILE...          every place where the player differs from a ProTracker-style\n"
    "                         tracker; exit status 3 when there is one (vibrato depth aside)\n"
    "                         (--all: also rows one pass never plays; --quiet, --verbose)\n"
    "  info FILE...           the song's title, variant, length, orders, patterns and samples\n"
    "  render FILE... -o OUT  render the song to OUT.wav, OUT.flac, - (WAV on stdout) or DIR/\n"
    "  play FILE...           play them through the speakers in real time, with\n"
    "                         keys to pause, seek, mute and skip (play --help)\n"
    "\n"
    "options of render and play:\n"
    "  --loops N              play the song N times (default 1, at most 100)\n"
    "  --start-order N        start at order entry N (default 0)\n"
    "  --seconds S            stop after S seconds of song time (default: the passes, at most 30 min)\n"
    "  --start S              begin at S seconds of song time (at the retrace before)\n"
    "  --mute LIST            leave channels out of the sound (1 to 8: 2 or 1,3);\n"
    "                         their effects still act, as a tracker's mute\n"
    "  --gus-memory-kb N      the card's memory: 256, 512, 768 or 1024 (default 1024; also check, info)\n"
    "  --master-volume N      the player's master volume, 0..18 (default 16, as the presentation)\n"
    "  --trace                one line per row on stdout: time, order, pattern, row, speed,\n"
    "                         tempo, and per channel the note, instrument and effect started\n"
    "options of render:\n"
    "  -o, --output OUT       OUT.wav, OUT.flac, - (WAV on stdout), DIR/ or a device such\n"
    "                         as /dev/null (WAV)\n"
    "  --fade-out S           fade out over the last S seconds (default: at most 20 ms, only\n"
    "                         where the song stops on a sounding note)\n"
    "  --format wav|flac      the files written into -o DIR/ (default wav)\n"
    "\n"
    "Options take their value as the next word or after '=' (--loops=2).\n"
    "  -h, --help             this text (also after a command)\n"
    "  -V, --version          the program's version\n";

constexpr std::string_view kCheckUsage =
    "usage: sammalkuu-mod check FILE... [--all] [--quiet | --verbose] [--gus-memory-kb N]\n"
    "Lists, with order, pattern, row and channel (from 1), every place where the\n"
    "presentation's player plays the song otherwise than a ProTracker-style tracker,\n"
    "in one pass from order 0 as the player walks it: ignored or different effects,\n"
    "tempos whose tick rate is rounded, an instrument number without a note, a foreign\n"
    "tag, samples cut short by the end of the file, a card too small for the samples,\n"
    "a song that never lets the presentation's scene end. Exit status: 0 when nothing\n"
    "differs, 3 when something does, 1 when a file cannot be read, 2 for a bad command\n"
    "line. Vibrato (4xy, 6xy), which swings half as far here, is counted in the summary\n"
    "but leaves the status at 0.\n"
    "  --all        also the rows one pass never plays, marked \"(not reached)\";\n"
    "               they leave the status as it is\n"
    "  --quiet      the summary line of each file only\n"
    "  --verbose    also every vibrato place\n";

constexpr std::string_view kInfoUsage =
    "usage: sammalkuu-mod info FILE... [--gus-memory-kb N]\n"
    "Prints the song's title, its tag and what it means, channels, one-pass duration,\n"
    "order list, pattern count, card memory, the samples (name, length, loop,\n"
    "finetune -8..7, volume), the file's size against the player's limit of 65535\n"
    "bytes, and a summary of what check finds.\n";

constexpr std::string_view kRenderUsage =
    "usage: sammalkuu-mod render FILE -o OUT.wav|OUT.flac|- [OPTIONS]\n"
    "       sammalkuu-mod render FILE... -o DIR/ [--format wav|flac] [OPTIONS]\n"
    "Renders the song through the presentation's player on the emulated card, from its\n"
    "first row until it comes back to a row it has played (one pass; --loops N plays N),\n"
    "or --seconds, as 16-bit stereo at the card's rate of 44100 Hz. -o - writes WAV to\n"
    "standard output; -o DIR/ writes one file per song, named after it; a device such\n"
    "as /dev/null gets WAV. Where the song\n"
    "stops on a sounding note, its last 20 ms fade out (--fade-out 0: none), so that it\n"
    "does not end on a click.\n"
    "options: --loops N, --start-order N, --seconds S, --start S, --mute LIST,\n"
    "         --fade-out S, --gus-memory-kb N, --master-volume N (warns when the level\n"
    "         clips), --trace\n"
    "--start S begins the render at S seconds of song time; --mute 2 leaves channel 2\n"
    "out (its notes are not heard, its effects still act).\n";

// Has no -o, --fade-out or --format: the parser knows those for render alone and calls them
// unknown options after play.
constexpr std::string_view kPlayUsage =
    "usage: sammalkuu-mod play FILE... [--loops N] [--start-order N] [--seconds S]\n"
    "                          [--start S] [--mute LIST] [--gus-memory-kb N]\n"
    "                          [--master-volume N] [--trace]\n"
    "Plays the songs one after the other through the speakers in real time, showing\n"
    "the time and the whole length, the order and row, and the muted channels on one\n"
    "terminal line. Keys, on a terminal:\n"
    "  Space                  pause and resume\n"
    "  Left, Right            5 s back or on (the song played afresh from there)\n"
    "  Home                   from the song's start\n"
    "  1 to 8                 mute or unmute that channel\n"
    "  s and a digit          that channel alone (again: all channels)\n"
    "  +, -                   louder, softer (3 dB steps)\n"
    "  n, p                   the next or the previous song\n"
    "  q, Esc                 stop (exit status 0)\n"
    "Ctrl+C stops it too (exit status 130).\n";

// Carries the bare reason, with the user's text unescaped in it. The program's name, the escaping
// and the hint about --help are added where ParseModCommandLine catches it.
struct UsageError {
  std::string message;
};

// Accepts decimal digits and nothing else: from_chars skips no spaces and takes no sign for an
// unsigned type. A number too large for 64 bits comes back as an error in ec, not as a wrapped
// value.
std::optional<uint64_t> Unsigned(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end must be the text's end, or "12x" would pass as 12.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Seconds as both programs take them (seconds_text.h), at most the longest
// song time.
machine::VirtualTime Seconds(std::string_view option, std::string_view text, bool zeroAllowed) {
  const std::optional<machine::VirtualTime> time = host::ParseSeconds(text);
  if (!time) {
    throw UsageError{std::string(option) + " takes a number of seconds, such as 30 or 12.5: '" +
                     std::string(text) + "'"};
  }
  // Zero is refused for --seconds but has a meaning for --start and --fade-out, so the caller
  // chooses. The texts spell out 1800 apart from kMaxSongTime; the two must change together.
  if (*time > kMaxSongTime || (!zeroAllowed && *time == 0)) {
    throw UsageError{std::string(option) + (zeroAllowed ? " must be at most 1800 (30 minutes): '"
                                                        : " must be above 0 and at most 1800 (30 minutes): '") +
                     std::string(text) + "'"};
  }
  return *time;
}

// Zero passes is refused, and this message takes its upper limit from the constant.
uint32_t Loops(std::string_view text) {
  const std::optional<uint64_t> loops = Unsigned(text);
  if (!loops || *loops == 0 || *loops > kMaxLoops) {
    throw UsageError{"--loops takes 1 to " + std::to_string(kMaxLoops) + ": '" + std::string(text) + "'"};
  }
  return static_cast<uint32_t>(*loops);
}

// Channels from 1 to 8, comma-separated, as a mask of bit c for channel c + 1.
uint8_t MutedChannels(std::string_view text) {
  uint8_t mask = 0;
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    // After the last comma the count is npos, so substr takes the rest. With a trailing comma, as
    // in "2,", from equals the text's size, which substr still allows; the item is then empty and
    // is refused below, as is the gap in "1,,3".
    const std::string_view item = text.substr(from, comma == std::string_view::npos ? comma : comma - from);
    const std::optional<uint64_t> channel = Unsigned(item);
    if (!channel || *channel < 1 || *channel > 8) {
      throw UsageError{"--mute takes channels from 1 to 8, as 2 or 1,3: '" + std::string(text) + "'"};
    }
    // "1,3" sets bits 0 and 2, a mask of 5. A channel named twice just sets its bit again. The
    // range check above keeps the shift within the eight bits.
    mask = static_cast<uint8_t>(mask | 1u << (*channel - 1));
    if (comma == std::string_view::npos) return mask;
    from = comma + 1;
  }
}

// The bound is only what fits the byte; the song has not been read here, so whether it has such an
// entry cannot be checked.
uint8_t StartOrder(std::string_view text) {
  const std::optional<uint64_t> order = Unsigned(text);
  if (!order || *order > 255) {
    throw UsageError{"--start-order takes an order entry, 0 to 255: '" + std::string(text) + "'"};
  }
  return static_cast<uint8_t>(*order);
}

SoundFormat Format(std::string_view text) {
  if (text == "wav") return SoundFormat::kWav;
  if (text == "flac") return SoundFormat::kFlac;
  throw UsageError{"--format takes wav or flac: '" + std::string(text) + "'"};
}

// The suffix must be given in lower case, since only the text's characters are folded.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  // Equal length fails as well, so that ".wav" alone is no file name while "a.WAV" is.
  if (text.size() <= suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    const char c = text[text.size() - suffix.size() + i];
    // The cast matters for bytes above 127: tolower is undefined for a negative char other than
    // EOF.
    if (std::tolower(static_cast<unsigned char>(c)) != suffix[i]) return false;
  }
  return true;
}

// A device such as /dev/null, which has no extension to name a format.
bool IsCharacterDevice(std::string_view path) {
  struct stat info {};
  // The copy supplies the terminating zero that a string_view lacks. stat follows links, so a link
  // to a device counts as one; a path that does not exist yet gives false.
  return stat(std::string(path).c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// The output's kind by its name: "-", a directory ("DIR/"), a file whose
// name (not only its extension) ends in .wav or .flac, in any case, or a
// character device, which gets WAV. (The one look outside the words: a
// device is told by what the name stands for.)
void Output(std::string_view text, ModOptions& options) {
  options.outputPath = std::string(text);
  options.toStdout = text == "-";
  options.toDirectory = !text.empty() && text.back() == '/';
  // The format stays as it is here: for a directory --format may set it, before or after -o, and
  // with "-" the parser refuses --format, so the default stands.
  if (options.toStdout || options.toDirectory) return;
  // Without a slash find_last_of gives npos, and adding 1 wraps it to 0, so the name is the whole
  // text. For "out/.wav" the name is ".wav", which has nothing before its extension and is not
  // accepted as a WAV file name.
  const std::string_view name = text.substr(text.find_last_of('/') + 1);
  // The names are tried first, so the file system is asked only when neither extension fits. An
  // empty value matches nothing and ends in the error, which lets the parser read an empty
  // outputPath as "no -o given".
  if (EndsWithNoCase(name, ".flac")) {
    options.format = SoundFormat::kFlac;
  } else if (EndsWithNoCase(name, ".wav") || IsCharacterDevice(text)) {
    options.format = SoundFormat::kWav;
  } else {
    throw UsageError{"render writes a .wav or .flac file, - (WAV on standard output), a directory DIR/ or "
                     "a device such as /dev/null (WAV): '" +
                     std::string(text) + "'"};
  }
}

uint32_t GusMemoryKb(std::string_view text) {
  const std::optional<uint64_t> kb = Unsigned(text);
  // Only these four sizes pass; one in between, such as 640, is refused and not rounded.
  if (!kb || (*kb != 256 && *kb != 512 && *kb != 768 && *kb != 1024)) {
    throw UsageError{"--gus-memory-kb takes 256, 512, 768 or 1024: '" + std::string(text) + "'"};
  }
  return static_cast<uint32_t>(*kb);
}

uint8_t MasterVolume(std::string_view text) {
  const std::optional<uint64_t> volume = Unsigned(text);
  // Zero is a valid volume, unlike zero loops.
  if (!volume || *volume > kMaxMasterVolume) {
    throw UsageError{"--master-volume takes 0 to 18: '" + std::string(text) + "'"};
  }
  return static_cast<uint8_t>(*volume);
}

std::string_view CommandUsage(ModCommand command) {
  // There is no default case, so a compiler that checks switches over enums can point out a
  // command added without its usage text.
  switch (command) {
    case ModCommand::kCheck:
      return kCheckUsage;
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

// UsageError does not leave this function. On help, version and error returns the options may be
// only partly filled, so a caller has to look at line.run before using them.
ModCommandLine ParseModCommandLine(std::span<const std::string_view> args) {
  ModCommandLine line;
  ModOptions& options = line.options;
  // Declared outside the try so that the catch can still name the command in its hint.
  std::string_view commandName;
  try {
    size_t i = 0;
    // Only the first word can be the command. If it starts with "-", the command stays kNone, and
    // the loop accepts nothing but help and version.
    if (i < args.size() && !args[i].starts_with("-")) {
      const std::string_view name = args[i++];
      commandName = name;
      if (name == "check") options.command = ModCommand::kCheck;
      else if (name == "info") options.command = ModCommand::kInfo;
      else if (name == "render") options.command = ModCommand::kRender;
      else if (name == "play") options.command = ModCommand::kPlay;
      else {
        // Cleared so that the hint points to the general help, not to the help of a command that
        // does not exist.
        commandName = {};
        throw UsageError{"unknown command '" + std::string(name) + "'"};
      }
    }
    const bool checking = options.command == ModCommand::kCheck;
    const bool rendering = options.command == ModCommand::kRender;
    // True for render and play alike: the options that shape the sound are shared, and those for
    // the output file test rendering instead.
    const bool playing = rendering || options.command == ModCommand::kPlay;
    // Needed because Output sets options.format too, so the format alone does not tell whether
    // --format was typed.
    bool formatGiven = false;
    // Every option with a value takes one: given twice is an error, never the last.
    std::vector<std::string_view> given;
    for (; i < args.size(); ++i) {
      std::string_view arg = args[i];
      std::optional<std::string_view> inlineValue;
      // Splits at the first '=', so "--output=a=b.wav" gives the value "a=b.wav". Only long
      // options are split: "-o=x.wav" stays whole and ends as an unknown option, and a song called
      // "a=b.mod" keeps its name.
      if (const size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
        inlineValue = arg.substr(equals + 1);
        arg = arg.substr(0, equals);
      }
      // Call it once per option: it records the option as given and may consume the next word.
      const auto value = [&]() -> std::string_view {
        const std::string_view option = arg == "--output" ? "-o" : arg;  // one option, two spellings
        if (std::find(given.begin(), given.end(), option) != given.end()) {
          throw UsageError{std::string(arg) + " is given more than once"};
        }
        given.push_back(option);
        // "--loops=" yields an empty value here, which the converters refuse.
        if (inlineValue) return *inlineValue;
        // The next word as the value, unless it is an option itself ("-" alone is not).
        if (i + 1 >= args.size() || (args[i + 1].size() > 1 && args[i + 1].starts_with("-"))) {
          throw UsageError{std::string(arg) + " needs a value"};
        }
        // Moves the loop's own index, so that the value is not read again as a song's path.
        return args[++i];
      };
      const auto noValue = [&] {
        if (inlineValue) throw UsageError{std::string(arg) + " takes no value"};
      };
      // Help answers as soon as it is reached, before the checks for a missing song or output, so
      // "render --help" works alone. A mistake in an earlier word is still reported first.
      if (arg == "--help" || arg == "-h") {
        line.stdoutText = std::string(CommandUsage(options.command));
        return line;
      }
      if (arg == "--version" || arg == "-V") {
        line.stdoutText = std::string(kModProgramName) + " " + SAMMALKUU_VERSION + "\n";
        return line;
      }
      // From here on the meaning of a word depends on the command, so without one nothing further
      // can be accepted.
      if (options.command == ModCommand::kNone) {
        throw UsageError{arg.starts_with("-") ? "unknown option '" + std::string(arg) + "'"
                                              : "unknown command '" + std::string(arg) + "'"};
      }
      // Each test includes the commands that know the option. An option of another command, such
      // as check --trace, matches none of them and falls through to the unknown option error.
      if (playing && arg == "--trace") {
        noValue();
        // Options without a value do not pass through value(), so a repeat has to be caught here
        // by hand. Repeating --all, --quiet or --verbose is accepted.
        if (options.trace) throw UsageError{"--trace is given more than once"};
        options.trace = true;
      } else if (checking && arg == "--all") {
        noValue();
        options.checkAll = true;
      } else if (checking && arg == "--quiet") {
        noValue();
        options.quiet = true;
      } else if (checking && arg == "--verbose") {
        noValue();
        options.verbose = true;
      } else if (playing && arg == "--seconds") {
        options.seconds = Seconds(arg, value(), false);
        options.limitSeconds = true;
      } else if (arg == "--gus-memory-kb") {
        options.gusMemoryKb = GusMemoryKb(value());
      } else if (playing && arg == "--master-volume") {
        options.masterVolume = MasterVolume(value());
      } else if (playing && arg == "--loops") {
        options.loops = Loops(value());
      } else if (playing && arg == "--start") {
        options.start = Seconds(arg, value(), true);
      } else if (playing && arg == "--mute") {
        options.mutedChannels = MutedChannels(value());
      } else if (playing && arg == "--start-order") {
        options.startOrder = StartOrder(value());
        // Order 0 can be asked for and is also the default, so the number alone would not show
        // that the option was given.
        options.startOrderGiven = true;
      } else if (rendering && arg == "--fade-out") {
        options.fadeOut = Seconds(arg, value(), true);
        // --fade-out 0 asks for no fade at all, while leaving the option out gets the short
        // default fade; the flag keeps the two apart.
        options.fadeGiven = true;
      } else if (rendering && arg == "--format") {
        options.format = Format(value());
        formatGiven = true;
      } else if (rendering && (arg == "-o" || arg == "--output")) {
        Output(value(), options);
      } else if (arg.starts_with("-") && arg.size() > 1) {
        throw UsageError{"unknown option '" + std::string(arg) + "'"};
      } else {
        options.songPaths.emplace_back(arg);
      }
    }
    // Reached without a command only when there were no words at all; otherwise the loop has
    // already returned or thrown.
    if (options.command == ModCommand::kNone) throw UsageError{"a command is needed"};
    if (options.songPaths.empty()) throw UsageError{"a song file is needed"};
    // Both are stored as they come and compared here, so their order does not matter.
    if (options.quiet && options.verbose) throw UsageError{"--quiet and --verbose ask for opposite things"};
    if (rendering) {
      if (options.outputPath.empty()) throw UsageError{"render needs -o OUT.wav, OUT.flac, - or DIR/"};
      // With a single file or standard output, the songs would have to share one output.
      if (options.songPaths.size() > 1 && !options.toDirectory) {
        throw UsageError{"several songs need -o DIR/, one file each: '" + options.outputPath + "'"};
      }
      // "-o a.wav --format flac" has by now replaced the format that Output took from the name.
      // Refusing the pair keeps a file's extension and its format in agreement.
      if (formatGiven && !options.toDirectory) {
        throw UsageError{"--format is for -o DIR/; a file's extension gives its format"};
      }
      // The trace lines would land in the middle of the WAV data.
      if (options.toStdout && options.trace) throw UsageError{"--trace and -o - would both write to standard output"};
    }
  } catch (const UsageError& error) {
    line.exitCode = kExitUsage;
    // The help of the command that was being read, where there is one.
    const std::string command = commandName.empty() ? "" : " " + std::string(commandName);
    // The message may quote words from the command line, so its control bytes are escaped. The
    // command needs no escaping: it is empty or one of the four known names.
    line.stderrText = std::string(kModProgramName) + ": " + host::PrintableText(error.message) + "\nTry '" +
                      std::string(kModProgramName) + command + " --help'.\n";
    return line;
  }
  // The only place that sets it, after every check has passed.
  line.run = true;
  return line;
}

}  // namespace modtool
