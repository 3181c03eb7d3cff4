/*
 * Turns the command line, and a settings file's text when there is one, into an Options value, or
 * into text to print and an exit status. Small parsers take one value each as text and throw
 * UsageError when its form or range is wrong; two tables tie the option names to flags and to
 * those parsers. ParseCommandLine lays down the file's settings first, puts the command line's
 * words over them, and checks what goes with what once the words are all read. The Options methods
 * answer from the fields as they stand, so they are to be asked after that.
 */
#include "host/core/options.h"

#include "host/core/printable_text.h"
#include "host/core/recording_choices.h"
#include "host/core/seconds_text.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

namespace host {

namespace {

// A day, 86400 s. Besides --screenshot it bounds --start, --duration and --max-seconds, and
// --linger ahead of its own limit, all through ParseSecondsUpToADay, so a change here moves them
// together.
constexpr uint64_t kMaxScreenshotSeconds = 24 * 60 * 60;

// Thrown by the value parsers and caught in ParseCommandLine, which adds the program's name and
// sets the exit status. A message about a value that the settings file may hold has to begin with
// the option's long name, because ApplyConfig cuts the two dashes off it there.
struct UsageError {
  std::string message;
};

// A whole decimal number with nothing around it.
std::optional<uint64_t> ParseUnsigned(std::string_view text, int base = 10) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars stops at the first character it cannot use and still reports success, so the end is
  // checked too: "12x" is refused. For an unsigned type it takes no sign and no leading space, and
  // a number past 64 bits comes back as an error, hence nullopt rather than a wrapped value.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool AllDigits(std::string_view text) {
  // The test for empty is needed because all_of over nothing is true. A text such as
  // 99999999999999999999 passes here and is refused by ParseUnsigned afterwards, as it does not
  // fit in 64 bits.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  // Without this the iterator below would step back past the start of a text shorter than the
  // suffix.
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) {
                      // tolower is undefined for negative values other than EOF, and a byte above
                      // 127 in a path can be one where char is signed, hence the casts.
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

// A file name with something before its four-character extension.
bool NamesFile(std::string_view path, std::string_view extension) {
  // The directories are cut off first, so that "shots/.png" is judged as ".png": four characters,
  // no more than the extension has, and refused. "shots/a.png" leaves five and passes.
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.size() > extension.size() && EndsWithNoCase(name, extension);
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Does not return null: an unknown name throws, and the list of known names is put together only
// on that path.
const machine::Profile* ParseMachine(std::string_view value) {
  if (const machine::Profile* profile = machine::FindProfile(value)) return profile;
  std::string names;
  for (const machine::Profile* p : machine::kProfiles) {
    if (!names.empty()) names += ", ";
    names += p->name;
  }
  throw UsageError{"unknown machine " + Quoted(value) + " (known: " + names + ")"};
}

// Zero is accepted. The upper limit also keeps the product in Options::MachineConfig small: 640 KB
// becomes 655360 bytes.
uint32_t ParseHeapKb(std::string_view value) {
  const std::optional<uint64_t> kb = AllDigits(value) ? ParseUnsigned(value) : std::nullopt;
  if (!kb || *kb > kMaxHeapKb) {
    throw UsageError{"--heap-kb wants a whole number of KB from 0 to " + std::to_string(kMaxHeapKb) +
                     ", not " + Quoted(value)};
  }
  return static_cast<uint32_t>(*kb);
}

DosTime ParseClock(std::string_view value) {
  const auto bad = [&] {
    return UsageError{"--clock wants a time of day as HH:MM:SS (00:00:00 to 23:59:59), not " +
                      Quoted(value)};
  };
  // The length is tested first, which makes the two indexings valid. Eight characters leave
  // exactly two for each field, so 7:05:00 is refused and has to be written 07:05:00.
  if (value.size() != 8 || value[2] != ':' || value[5] != ':') throw bad();
  const std::string_view parts[] = {value.substr(0, 2), value.substr(3, 2), value.substr(6, 2)};
  const uint64_t limits[] = {23, 59, 59};
  uint8_t fields[3] = {};
  for (size_t i = 0; i < std::size(parts); ++i) {
    const std::optional<uint64_t> n = AllDigits(parts[i]) ? ParseUnsigned(parts[i]) : std::nullopt;
    // The limits keep each field within a uint8_t as well as within the clock: 23:59:60 fails on
    // its third part.
    if (!n || *n > limits[i]) throw bad();
    fields[i] = static_cast<uint8_t>(*n);
  }
  // The text gives three fields; the fourth is 0, so the same --clock gives the same start time on
  // each run.
  return DosTime{fields[0], fields[1], fields[2], 0};
}

std::optional<uint16_t> ParseGusPort(std::string_view value) {
  // nullopt is the proper answer for no card here, not a failure. A bad value throws instead, so
  // the caller can store the result as it is.
  if (value == "none") return std::nullopt;
  std::string_view digits = value;
  // The digits are read as hexadecimal with the prefix or without it: 220 and 0x220 are the same
  // port, 544 in decimal.
  if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
  const bool hex = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  });
  const std::optional<uint64_t> port = hex ? ParseUnsigned(digits, 16) : std::nullopt;
  // 0x225 lies within the range but leaves 5 over when divided by 0x10, so it is refused. A lone
  // "0x" leaves no digits, gives no port and ends here too.
  if (!port || *port < kLowestGusPort || *port > kHighestGusPort || *port % 0x10 != 0) {
    throw UsageError{"--gus-port wants 0x210, 0x220, ... 0x270 or none, not " + Quoted(value)};
  }
  return static_cast<uint16_t>(*port);
}

uint32_t ParseGusMemoryKb(std::string_view value) {
  const std::optional<uint64_t> kb = AllDigits(value) ? ParseUnsigned(value) : std::nullopt;
  // Four sizes rather than a range: 640 lies between two of them and is refused.
  if (!kb || (*kb != 256 && *kb != 512 && *kb != 768 && *kb != 1024)) {
    throw UsageError{"--gus-memory-kb wants 256, 512, 768 or 1024, not " + Quoted(value)};
  }
  return static_cast<uint32_t>(*kb);
}

std::string ParseRecordPath(std::string_view value) {
  const MediaKind kind = MediaKindOf(value);
  // With both of these kinds turned away, ApplyRecordPath can take a path that is not a video to
  // be a sound file.
  if (kind == MediaKind::kNone || kind == MediaKind::kUnknown) {
    throw UsageError{"--record wants a file ending in .mkv, .mp4 or .wav, not " + Quoted(value)};
  }
  return std::string(value);
}

// A second --record of the other kind writes both, the video in mediaPath
// and the sound alone beside it; anything else twice is a mistake.
void ApplyRecordPath(std::string_view value, RecordingRequest& request) {
  // The ending is checked before the count, so a third --record with a wrong ending is told about
  // the ending.
  std::string path = ParseRecordPath(value);
  if (request.mediaPath.empty()) {
    request.mediaPath = std::move(path);
    return;
  }
  const bool firstIsVideo = IsVideo(MediaKindOf(request.mediaPath));
  // A filled soundPath means that both places are taken. Otherwise the two files must differ in
  // kind: two videos, or two .wav files, compare equal here and are refused.
  if (!request.soundPath.empty() || firstIsVideo == IsVideo(MediaKindOf(path))) {
    throw UsageError{"--record is given more than once (one video and one .wav at the most)"};
  }
  if (firstIsVideo) {
    request.soundPath = std::move(path);
  } else {
    // For a.wav followed by b.mkv, the first path sits in mediaPath and has to move out before the
    // second is written there. The outcome is the same as for b.mkv followed by a.wav.
    request.soundPath = std::move(request.mediaPath);
    request.mediaPath = std::move(path);
  }
}

void ParseRecordSize(std::string_view value, RecordingRequest& request) {
  // The first x divides the sides: 1440x1080 gives 1440 and 1080. Without an x the whole text
  // becomes the width and the height is empty, which AllDigits refuses; in 64x64x64 the height
  // would be "64x64", refused likewise.
  const size_t x = value.find_first_of("xX");
  const std::string_view w = value.substr(0, x);
  const std::string_view h = x == std::string_view::npos ? std::string_view() : value.substr(x + 1);
  const std::optional<uint64_t> width = AllDigits(w) ? ParseUnsigned(w) : std::nullopt;
  const std::optional<uint64_t> height = AllDigits(h) ? ParseUnsigned(h) : std::nullopt;
  // A side out of range as 0, so that no large number wraps on its way to int.
  const auto side = [](std::optional<uint64_t> n) {
    // For example 4294967360, which is 64 more than a 32-bit int's full cycle, would come out as
    // an ordinary 64. The larger bound serves both sides because it only guards the conversion;
    // whether the size is allowed is for RecordSizeFits to say.
    return n && *n <= static_cast<uint64_t>(kMaxRecordWidth) ? static_cast<int>(*n) : 0;
  };
  if (!RecordSizeFits(side(width), side(height))) {
    throw UsageError{"--record-size wants WIDTHxHEIGHT in even numbers from " +
                     std::to_string(kMinRecordSide) + "x" + std::to_string(kMinRecordSide) + " to " +
                     std::to_string(kMaxRecordWidth) + "x" + std::to_string(kMaxRecordHeight) +
                     ", not " + Quoted(value)};
  }
  // Stored after the check, so that a refused size leaves the request as it was.
  request.videoWidth = side(width);
  request.videoHeight = side(height);
}

PictureAspect ParseAspect(std::string_view value) {
  if (value == "4:3") return PictureAspect::k4x3;
  if (value == "16:10") return PictureAspect::k16x10;
  throw UsageError{"--aspect wants 4:3 or 16:10, not " + Quoted(value)};
}

int ParseCrf(std::string_view value) {
  const std::optional<uint64_t> crf = AllDigits(value) ? ParseUnsigned(value) : std::nullopt;
  // The bound is tested while the number is still 64 bits wide, so the cast to int below cannot
  // change it. ParseAudioKbps and ParseWindowScale go about it the same way.
  if (!crf || *crf > static_cast<uint64_t>(kMaxCrf)) {
    throw UsageError{"--crf wants a whole number from 0 (lossless) to " + std::to_string(kMaxCrf) + ", not " +
                     Quoted(value)};
  }
  return static_cast<int>(*crf);
}

ChromaFormat ParseChroma(std::string_view value) {
  if (value == "420") return ChromaFormat::k420;
  if (value == "444") return ChromaFormat::k444;
  throw UsageError{"--chroma wants 420 or 444, not " + Quoted(value)};
}

RecordingPreset ParsePreset(std::string_view value) {
  if (value == "web") return RecordingPreset::kWeb;
  if (value == "archive") return RecordingPreset::kArchive;
  throw UsageError{"--preset wants web or archive, not " + Quoted(value)};
}

int ParseAudioKbps(std::string_view value) {
  const std::optional<uint64_t> kbps = AllDigits(value) ? ParseUnsigned(value) : std::nullopt;
  if (!kbps || *kbps < static_cast<uint64_t>(kMinAudioKbps) || *kbps > static_cast<uint64_t>(kMaxAudioKbps)) {
    throw UsageError{"--audio-bitrate wants kbit/s as a whole number from " + std::to_string(kMinAudioKbps) + " to " +
                     std::to_string(kMaxAudioKbps) + ", not " + Quoted(value)};
  }
  return static_cast<int>(*kbps);
}

VideoRate ParseFps(std::string_view value) {
  // The rate is compared as text, so there is no rounding to settle: 60.0 and 70.09 are refused,
  // although they are close to a known rate or equal to one.
  if (value == "70.086") return VideoRate::kVga;
  if (value == "60") return VideoRate::k60;
  if (value == "50") return VideoRate::k50;
  throw UsageError{"--fps wants 70.086, 60 or 50, not " + Quoted(value)};
}

// Seconds as both programs take them (seconds_text.h), up to a day.
std::optional<machine::VirtualTime> ParseSecondsUpToADay(std::string_view text) {
  const std::optional<machine::VirtualTime> time = ParseSeconds(text);
  // A day is 86400 x 1000000000 = 86400000000000 ns, far inside 64 bits. The comparison is made in
  // nanoseconds with the fraction included, so 86400 passes and 86400.5 does not.
  if (!time || *time > kMaxScreenshotSeconds * machine::kNanosecondsPerSecond) return std::nullopt;
  return time;
}

machine::VirtualTime ParseLinger(std::string_view value) {
  const std::optional<machine::VirtualTime> time = ParseSecondsUpToADay(value);
  // This option has a limit of its own on top of the day's. Zero passes and means to close at
  // once, which differs from leaving the option out: then LingerNs supplies its default.
  if (!time || *time > kMaxLingerSeconds * machine::kNanosecondsPerSecond) {
    throw UsageError{"--linger wants seconds from 0 to " + std::to_string(kMaxLingerSeconds) +
                     " (fraction allowed), not " + Quoted(value)};
  }
  return *time;
}

machine::VirtualTime ParseStart(std::string_view value) {
  const std::optional<machine::VirtualTime> time = ParseSecondsUpToADay(value);
  // Zero passes here: it is power-on itself, the same place a run begins without the option.
  if (!time) {
    throw UsageError{"--start wants seconds from power-on, up to " + std::to_string(kMaxScreenshotSeconds) +
                     " (fraction allowed), not " + Quoted(value)};
  }
  return *time;
}

machine::VirtualTime ParseDuration(std::string_view value) {
  const std::optional<machine::VirtualTime> time = ParseSecondsUpToADay(value);
  // Zero is refused, unlike for --start and --max-seconds: a recording of no length would hold
  // nothing, and to record to the end the option is simply left out.
  if (!time || *time == 0) {
    throw UsageError{"--duration wants seconds above 0, up to " + std::to_string(kMaxScreenshotSeconds) +
                     " (fraction allowed), not " + Quoted(value)};
  }
  return *time;
}

machine::VirtualTime ParseMaxSeconds(std::string_view value) {
  const std::optional<machine::VirtualTime> time = ParseSecondsUpToADay(value);
  // Zero passes as "no limit", the meaning it keeps in what MaxRunNs returns.
  if (!time) {
    throw UsageError{"--max-seconds wants seconds of presentation time from 0 (no limit) to " +
                     std::to_string(kMaxScreenshotSeconds) + " (fraction allowed), not " + Quoted(value)};
  }
  return *time;
}

RecordingRequest::Screenshot ParseScreenshot(std::string_view value) {
  // Cut at the first equals sign, so that the file name may contain more of them: 1.5=a=b.png is
  // the time 1.5 and the file a=b.png.
  const size_t equals = value.find('=');
  const std::optional<machine::VirtualTime> time =
      equals == std::string_view::npos ? std::nullopt : ParseSecondsUpToADay(value.substr(0, equals));
  const std::string_view path = equals == std::string_view::npos ? std::string_view() : value.substr(equals + 1);
  // A value without an equals sign arrives here with no time and an empty path, so it gets the
  // same complaint as a bad time or a name that does not end in .png.
  if (!time || !NamesFile(path, ".png")) {
    throw UsageError{"--screenshot wants SECONDS=FILE.png (seconds from power-on, up to " +
                     std::to_string(kMaxScreenshotSeconds) + ", fraction allowed), not " + Quoted(value)};
  }
  return {*time, std::string(path)};
}

Scaling ParseScaling(std::string_view value) {
  if (value == "sharp") return Scaling::kSharp;
  if (value == "nearest") return Scaling::kNearest;
  if (value == "smooth") return Scaling::kSmooth;
  throw UsageError{"--scaling wants sharp, nearest or smooth, not " + Quoted(value)};
}

int ParseWindowScale(std::string_view value) {
  const std::optional<uint64_t> scale = AllDigits(value) ? ParseUnsigned(value) : std::nullopt;
  // Zero needs its own test, since it is a well-formed number that would give a window without a
  // size. A value of 3 stands for 960 x 720.
  if (!scale || *scale < 1 || *scale > static_cast<uint64_t>(kMaxWindowScale)) {
    throw UsageError{"--window-scale wants a whole number from 1 to " + std::to_string(kMaxWindowScale) +
                     " (times 320 x 240), not " + Quoted(value)};
  }
  return static_cast<int>(*scale);
}

int ParseVolume(std::string_view value) {
  std::string_view digits = value;
  const bool negative = digits.starts_with("-");
  if (negative || digits.starts_with("+")) digits.remove_prefix(1);
  const std::optional<uint64_t> db = AllDigits(digits) ? ParseUnsigned(digits) : std::nullopt;
  // 1000 marks "no usable number" and lies outside the range tested next, so bad text and a bad
  // level share one complaint. "-6" is split into a minus and 6 and becomes -6; "--6" leaves "-6"
  // as its digits, which AllDigits refuses, and so becomes 1000. The cap of 100 keeps the casts to
  // a signed type exact.
  const int64_t level = db && *db <= 100 ? (negative ? -static_cast<int64_t>(*db) : static_cast<int64_t>(*db)) : 1000;
  if (level < kLowestVolumeDb || level > kHighestVolumeDb) {
    throw UsageError{"--volume wants a whole number of dB from " + std::to_string(kLowestVolumeDb) + " to +" +
                     std::to_string(kHighestVolumeDb) + ", not " + Quoted(value)};
  }
  return static_cast<int>(level);
}

Charset ParseCharset(std::string_view value) {
  // auto is stored as it is. StdoutAsText settles it later, when it is told whether the output is
  // a terminal.
  if (value == "auto") return Charset::kAuto;
  if (value == "cp437") return Charset::kCp437;
  if (value == "utf-8") return Charset::kUtf8;
  throw UsageError{"--charset wants cp437, utf-8 or auto, not " + Quoted(value)};
}

// A new flag needs a case in ParseCommandLine's switch, and a line in ApplyConfig too if the
// settings file may hold it.
enum class Flag { kHelp, kVersion, kHeadless, kFullscreen, kScanlines, kNoConfig, kOverwrite, kLossless };

struct Switch {
  std::string_view name;
  Flag flag;
};
// A short and a long spelling are two rows with one flag, so the code after the lookup need not
// care which was typed.
constexpr Switch kSwitches[] = {
    {"--help", Flag::kHelp},
    {"-h", Flag::kHelp},
    {"--version", Flag::kVersion},
    {"-V", Flag::kVersion},
    {"--headless", Flag::kHeadless},
    {"--fullscreen", Flag::kFullscreen},
    {"--scanlines", Flag::kScanlines},
    {"--no-config", Flag::kNoConfig},
    {"--overwrite", Flag::kOverwrite},
    {"--lossless", Flag::kLossless},
};

using ValueHandler = void (*)(std::string_view value, Options& options);

// One option that takes a value, with the function that checks the value and stores it. The
// function reports a bad value by throwing UsageError, so it has no result to test.
struct ValueOption {
  std::string_view name;
  ValueHandler apply;
};
// The lambdas capture nothing and therefore convert to plain function pointers, which lets the
// table be constexpr. Where a row assigns a parser's result, the parser runs first, so a throw
// leaves that field untouched. A new row must have its dashes in the name, and should be weighed
// for kConfigOptions, kWindowOptions, kVideoOptions and kRepeatableOptions as well.
constexpr ValueOption kValueOptions[] = {
    {"--machine", [](std::string_view v, Options& o) { o.profile = ParseMachine(v); }},
    {"--heap-kb", [](std::string_view v, Options& o) { o.heapKb = ParseHeapKb(v); }},
    {"--clock", [](std::string_view v, Options& o) { o.clock = ParseClock(v); }},
    {"--gus-port", [](std::string_view v, Options& o) { o.gusPort = ParseGusPort(v); }},
    {"--gus-memory-kb", [](std::string_view v, Options& o) { o.gusMemoryKb = ParseGusMemoryKb(v); }},
    {"--scaling", [](std::string_view v, Options& o) { o.window.scaling = ParseScaling(v); }},
    {"--window-scale", [](std::string_view v, Options& o) { o.window.windowScale = ParseWindowScale(v); }},
    {"--volume", [](std::string_view v, Options& o) { o.window.volumeDb = ParseVolume(v); }},
    {"--screenshot-dir",
     [](std::string_view v, Options& o) {
       // An empty value can get this far, from "--screenshot-dir=" or from an empty word after the
       // option: LooksLikeOption does not stop an empty word.
       if (v.empty()) throw UsageError{"--screenshot-dir wants a directory"};
       o.window.screenshotDir = std::string(v);
     }},
    {"--record", [](std::string_view v, Options& o) { ApplyRecordPath(v, o.recording); }},
    {"--record-size", [](std::string_view v, Options& o) { ParseRecordSize(v, o.recording); }},
    {"--aspect", [](std::string_view v, Options& o) { o.recording.aspect = ParseAspect(v); }},
    {"--crf", [](std::string_view v, Options& o) { o.recording.crf = ParseCrf(v); }},
    {"--chroma", [](std::string_view v, Options& o) { o.recording.chroma = ParseChroma(v); }},
    {"--fps", [](std::string_view v, Options& o) { o.recording.rate = ParseFps(v); }},
    {"--preset", [](std::string_view v, Options& o) { o.preset = ParsePreset(v); }},
    {"--audio-bitrate", [](std::string_view v, Options& o) { o.recording.audioKbps = ParseAudioKbps(v); }},
    {"--frames",
     [](std::string_view v, Options& o) {
       // An empty framesDir is how Options::Recording tells that no frames were asked for, so
       // without this an empty value would be dropped in silence.
       if (v.empty()) throw UsageError{"--frames wants a directory"};
       o.recording.framesDir = std::string(v);
     }},
    {"--screenshot",
     [](std::string_view v, Options& o) { o.recording.screenshots.push_back(ParseScreenshot(v)); }},
    {"--linger", [](std::string_view v, Options& o) { o.linger = ParseLinger(v); }},
    {"--start", [](std::string_view v, Options& o) { o.start = ParseStart(v); }},
    {"--duration", [](std::string_view v, Options& o) { o.duration = ParseDuration(v); }},
    {"--max-seconds", [](std::string_view v, Options& o) { o.maxRun = ParseMaxSeconds(v); }},
    {"--song",
     [](std::string_view v, Options& o) {
       if (v.empty()) throw UsageError{"--song wants a MOD file"};
       o.songPath = std::string(v);
     }},
    {"--charset", [](std::string_view v, Options& o) { o.charset = ParseCharset(v); }},
};

// The options that the settings file may hold, by their long names without
// the dashes: what a person sets once for every run. Each takes its value
// as the command line's does; the command line still overrides it.
constexpr std::string_view kConfigOptions[] = {
    "scaling", "scanlines", "fullscreen", "window-scale", "volume", "linger", "screenshot-dir", "record-size",
};

// The options that only the window takes.
constexpr std::string_view kWindowOptions[] = {"--scaling", "--window-scale", "--volume", "--screenshot-dir"};

// Names are matched whole, with no shortened forms: --full does not find --fullscreen. The pointer
// leads into the static table and so stays valid; nullptr means that there is no such switch.
const Switch* FindSwitch(std::string_view name) {
  const auto found =
      std::find_if(std::begin(kSwitches), std::end(kSwitches), [&](const Switch& s) { return s.name == name; });
  return found == std::end(kSwitches) ? nullptr : found;
}

// Expects the bare name with its dashes. ParseCommandLine cuts "=VALUE" off before asking, and
// ApplyConfig puts the dashes on.
const ValueOption* FindValueOption(std::string_view name) {
  const auto found = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                  [&](const ValueOption& o) { return o.name == name; });
  return found == std::end(kValueOptions) ? nullptr : found;
}

// A switch written with a value in the settings file: "fullscreen = yes".
std::optional<bool> SwitchValue(std::string_view value) {
  // The words are compared exactly, in lower case: "Yes", like an empty value, matches neither
  // list and gives nullopt, which ApplyConfig reports as an error rather than taking it for off.
  for (std::string_view on : {"yes", "true", "on", "1"}) {
    if (value == on) return true;
  }
  for (std::string_view off : {"no", "false", "off", "0"}) {
    if (value == off) return false;
  }
  return std::nullopt;
}

// The settings file's entries onto options, before the command line. The
// checks of what goes with what are the command line's alone: a window
// setting in the file does not stop a headless run or a recording, and a
// video's size there waits for a video to be asked for.
void ApplyConfig(const ConfigFile& config, Options& options) {
  for (const ConfigEntry& entry : config.entries) {
    const std::string where = config.path + ":" + std::to_string(entry.line) + ": ";
    // The file says "volume" where the tables say "--volume"; with the dashes put on, both sources
    // share the same lookups and handlers.
    const std::string option = "--" + entry.name;
    const bool allowed = std::find(std::begin(kConfigOptions), std::end(kConfigOptions), entry.name) !=
                         std::end(kConfigOptions);
    const Switch* isSwitch = FindSwitch(option);
    const ValueOption* isValue = FindValueOption(option);
    // Three complaints for three mistakes: "--volume" was written with its dashes, "machine" is an
    // option that the file may not hold, and "colour" is no option at all. The dashes are tested
    // first, because "----volume" is in neither table and would otherwise be reported like the
    // last.
    if (!allowed) {
      if (entry.name.starts_with("-")) {
        throw UsageError{where + "unknown setting " + Quoted(entry.name) + " (names go without the dashes)"};
      }
      if (isSwitch != nullptr || isValue != nullptr) {
        throw UsageError{where + entry.name + " is for the command line only, not the settings file"};
      }
      throw UsageError{where + "unknown setting " + Quoted(entry.name)};
    }
    // A name in kConfigOptions without its option would be our own slip.
    assert(isSwitch != nullptr || isValue != nullptr);
    if (isSwitch != nullptr) {
      // A bare "fullscreen" turns it on, and "fullscreen = no" turns it off. The second form
      // exists in the file alone, as a switch on the command line takes no value.
      const std::optional<bool> on = entry.hasValue ? SwitchValue(entry.value) : std::optional<bool>(true);
      if (!on) {
        throw UsageError{where + entry.name + " is a switch: alone on its line, or = yes or no, not " +
                         Quoted(entry.value)};
      }
      // These are the two switches named in kConfigOptions. Another one added there would be
      // accepted and then have no effect without a line of its own here.
      if (isSwitch->flag == Flag::kFullscreen) options.fullscreen = *on;
      if (isSwitch->flag == Flag::kScanlines) options.window.scanlines = *on;
      continue;
    }
    // Unlike a switch, these have no meaning alone on a line. The test also keeps a missing value
    // apart from an empty one, which goes on to the handler and gets that option's own complaint.
    if (!entry.hasValue) throw UsageError{where + entry.name + " needs a value: " + entry.name + " = VALUE"};
    try {
      isValue->apply(entry.value, options);
    } catch (const UsageError& error) {
      // The value's complaint, named as the file names the setting.
      const std::string_view message = error.message;
      // "--volume wants ..." becomes "volume wants ..." after the path and the line number. This
      // throw ends the loop at the first bad entry, with the entries before it already stored in
      // options.
      throw UsageError{where + std::string(message.starts_with(option) ? message.substr(2) : message)};
    }
  }
}

// The options that may be given more than once (--record for one video and
// one WAV, as its handler checks); any other one given twice is an error
// rather than a silent choice of the last.
constexpr std::string_view kRepeatableOptions[] = {"--screenshot", "--record"};

bool Repeatable(std::string_view name) {
  return std::find(std::begin(kRepeatableOptions), std::end(kRepeatableOptions), name) !=
         std::end(kRepeatableOptions);
}

// A word that is an option in its own right, so never taken as a value:
// "--machine --clock 12:00:00" lacks the machine, it does not name one. A
// negative number is a value ("--volume -6"): no option starts with a digit.
bool LooksLikeOption(std::string_view word) {
  // A lone dash and an empty word have no second character to judge and count as values. A value
  // that starts with a dash and a letter can still be given joined, as in --song=-a.mod, since a
  // joined value is not put to this test.
  return word.size() > 1 && word.starts_with("-") && !(word[1] >= '0' && word[1] <= '9');
}

// ApplyRecordPath keeps the video in mediaPath whenever there is one, so soundPath need not be
// looked at.
bool RecordsVideo(const RecordingRequest& request) { return IsVideo(MediaKindOf(request.mediaPath)); }

// The options that only shape a video file.
constexpr std::string_view kVideoOptions[] = {"--record-size", "--aspect", "--crf",          "--chroma",
                                              "--fps",         "--preset", "--audio-bitrate"};

}  // namespace

bool Options::Recording() const {
  // soundPath is left out on purpose: ApplyRecordPath fills it only when mediaPath is filled as
  // well.
  return !recording.mediaPath.empty() || !recording.framesDir.empty() || !recording.screenshots.empty();
}

machine::VirtualTime Options::LingerNs() const {
  // Tested ahead of the stored value because the settings file may hold a linger meant for the
  // window. A plain headless run passes over that value, whereas --linger typed on the command
  // line is refused there by ParseCommandLine.
  if (headless && !Recording()) return 0;
  // value_or tells a chosen 0 from no choice: "--linger 0" stays 0, and only an absent value
  // becomes the default.
  return linger.value_or(kDefaultLingerSeconds * machine::kNanosecondsPerSecond);
}

machine::VirtualTime Options::MaxRunNs() const {
  // 0 stands for no limit. The window has none, since the viewer ends that run; elsewhere
  // "--max-seconds 0" gives the same 0 below, because value_or replaces an absent value and not a
  // zero.
  if (Windowed()) return 0;
  return maxRun.value_or(kDefaultMaxSeconds * machine::kNanosecondsPerSecond);
}

bool Options::StdoutAsText(bool outIsTerminal) const {
  // A charset named by the user holds whatever the output is. Only auto leaves the switch for the
  // terminal's answer, so that output sent into a file or a pipe remains the DOS bytes by default.
  switch (charset) {
    case Charset::kCp437: return false;
    case Charset::kUtf8: return true;
    case Charset::kAuto: break;
  }
  return outIsTerminal;
}

bool ConfigWanted(std::span<const std::string_view> args) {
  // ParseCommandLine accepts --no-config without acting on it, so the caller has to ask here first
  // and then pass no config. A plain search is enough: as a word of its own, --no-config is not
  // taken as another option's value, because LooksLikeOption holds for it.
  return std::find(args.begin(), args.end(), std::string_view("--no-config")) == args.end();
}

machine::MachineConfig Options::MachineConfig(const DosTime& wallClock) const {
  machine::MachineConfig config;
  config.profile = profile;
  config.heapBytes = heapKb * 1024;
  // The wall clock is handed in rather than read here, and it is not used at all when --clock was
  // given, which is what makes such a run repeatable.
  config.startTime = clock.value_or(wallClock);
  // Emptied first, so that "none" leaves no port whatever the list starts with, and otherwise the
  // list holds exactly the one port asked for.
  config.gusBasePorts.clear();
  if (gusPort) config.gusBasePorts.push_back(*gusPort);
  config.gusMemoryBytes = gusMemoryKb * 1024;
  return config;
}

// Works in a fixed order: the file's settings, the words one by one, the checks of what goes
// together, and last the completion of the recording. A later step relies on the earlier ones,
// since the command line overrides the file just by being applied after it.
CommandLine ParseCommandLine(std::span<const std::string_view> args, const ConfigText* config) {
  CommandLine result;
  Options& options = result.options;
  std::string_view videoOptionGiven;  // the last option that only a video takes
  std::string_view windowAsked;       // the last option that only the window takes
  // Kept apart from options.fullscreen, which the settings file may have set too: the file's wish
  // must not stop a headless run, but the command line's contradiction should.
  bool fullscreenAsked = false;
  // The names typed so far, as views into args and without their values. They serve to find
  // repeats and, after the loop, to tell what was typed from what came out of the file.
  std::vector<std::string_view> given;
  // The file's error waits for the command line's: --help still helps, and
  // a mistake typed now is named before an old one in the file.
  std::string configError;
  bool sizeInFile = false;  // the settings file's record-size stands unless a preset or the command line says
  // A null config skips the file altogether. Whether reading or applying it fails, the complaint
  // is put aside in configError and the command line is still parsed.
  if (ConfigFile settings; config != nullptr &&
                            ParseConfigText(config->path, config->text, config->home, settings, configError)) {
    // Noted separately, because the stored width and height do not show where they came from. It
    // is passed on to CompleteRecording below.
    sizeInFile = std::any_of(settings.entries.begin(), settings.entries.end(),
                             [](const ConfigEntry& entry) { return entry.name == "record-size"; });
    try {
      ApplyConfig(settings, options);
    } catch (const UsageError& error) {
      configError = error.message;
    }
  }
  try {
    for (size_t i = 0; i < args.size(); ++i) {
      std::string_view word = args[i];
      std::optional<std::string_view> inlineValue;
      // A word is split only if it starts with two dashes, and at its first equals sign:
      // --screenshot=2=a.png gives --screenshot and 2=a.png. "-h=1" stays whole and ends as an
      // unknown option.
      if (const size_t equals = word.find('='); word.starts_with("--") && equals != std::string_view::npos) {
        inlineValue = word.substr(equals + 1);
        word = word.substr(0, equals);
      }
      const Switch* isSwitch = FindSwitch(word);
      if (isSwitch != nullptr) {
        if (inlineValue) throw UsageError{std::string(word) + " takes no value"};
        switch (isSwitch->flag) {
          // Returns at once, without setting run: the words after --help are not read and a
          // mistake in the settings file goes unmentioned. A mistake before it has already been
          // thrown, so "--bogus --help" is still an error.
          case Flag::kHelp: result.stdoutText = UsageText(); return result;
          case Flag::kVersion: result.stdoutText = VersionText(); return result;
          case Flag::kHeadless: options.headless = true; break;
          case Flag::kFullscreen: options.fullscreen = true; fullscreenAsked = true; break;
          case Flag::kScanlines:
            options.window.scanlines = true;
            // Listed so that RecordingChoicesOf hears of it, as --lossless is below. The test for
            // repeats is made for options with values alone, so a switch typed twice is accepted.
            given.push_back(word);
            break;
          case Flag::kNoConfig: break;  // ConfigWanted
          case Flag::kOverwrite: options.recording.overwriteFrames = true; break;
          case Flag::kLossless:
            options.recording.lossless = true;
            given.push_back(word);
            break;
        }
        continue;
      }
      const ValueOption* isValue = FindValueOption(word);
      if (isValue == nullptr) {
        if (word.starts_with("-")) throw UsageError{"unknown option " + Quoted(word)};
        throw UsageError{"unexpected argument " + Quoted(word) + " (the program takes options only)"};
      }
      std::string_view value;
      // A joined value comes first, and may be empty or start with a dash. Otherwise the next word
      // is taken, and ++i steps over it so that the loop does not read it again as an option. In
      // "--crf --headless" the next word is an option itself, so --crf is reported as lacking its
      // value.
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < args.size() && !LooksLikeOption(args[i + 1])) {
        value = args[++i];
      } else {
        throw UsageError{std::string(word) + " needs a value"};
      }
      // Only noted here, since --record may still follow. Of several such options the last one is
      // named in the complaint.
      if (std::find(std::begin(kVideoOptions), std::end(kVideoOptions), word) != std::end(kVideoOptions)) {
        videoOptionGiven = word;
      }
      if (!Repeatable(word)) {
        // The name has been cut from its value, so "--crf 18" and "--crf=20" count as the same
        // option. Settings from the file are not entered in given, which is why the command line
        // can override them without being taken for a repeat.
        if (std::find(given.begin(), given.end(), word) != given.end()) {
          throw UsageError{std::string(word) + " is given more than once"};
        }
        given.push_back(word);
      }
      if (std::find(std::begin(kWindowOptions), std::end(kWindowOptions), word) != std::end(kWindowOptions)) {
        windowAsked = word;
      }
      isValue->apply(value, options);
    }
    // From here on the whole line has been read, so the order of the words does not matter: "--crf
    // 18 --record a.mkv" passes. The first check that fails throws, so one mistake is reported at
    // a time.
    if (!videoOptionGiven.empty() && !RecordsVideo(options.recording)) {
      throw UsageError{std::string(videoOptionGiven) + " needs --record with a .mkv or .mp4 file"};
    }
    if (options.recording.overwriteFrames && options.recording.framesDir.empty()) {
      throw UsageError{"--overwrite needs --frames (it lets a run replace the frames in that folder)"};
    }
    // Looks in given rather than at options.linger, because the file may have set that one, and a
    // linger from the file is no reason to refuse a headless run.
    const bool lingerAsked = std::find(given.begin(), given.end(), "--linger") != given.end();
    if (lingerAsked && options.headless && !options.Recording()) {
      throw UsageError{"--linger needs the window or a recording (a headless run does not linger)"};
    }
    if (std::find(given.begin(), given.end(), "--start") != given.end() && options.headless &&
        !options.Recording()) {
      throw UsageError{"--start needs the window or a recording (a headless run shows nothing)"};
    }
    // duration, and maxRun below, are not among kConfigOptions, so a value in them can only have
    // been typed and may be tested directly, unlike linger.
    if (options.duration && !options.Recording()) {
      throw UsageError{"--duration needs a recording (--record, --frames or --screenshot)"};
    }
    if (options.maxRun && options.Windowed()) {
      throw UsageError{"--max-seconds needs --headless or a recording (in the window the viewer ends the run)"};
    }
    if (fullscreenAsked && !options.Windowed()) {
      throw UsageError{"--fullscreen needs the window (not with --headless or recording)"};
    }
    // windowAsked is set in the loop over the words alone, so a scaling or volume from the
    // settings file does not trip this.
    if (!windowAsked.empty() && !options.Windowed()) {
      throw UsageError{std::string(windowAsked) + " needs the window (not with --headless or recording)"};
    }
    // Needs the finished list of names, so that an option typed beside a preset can be told from
    // one left to it. An empty string from CompleteRecording means that it has no complaint;
    // anything else is reported like the other usage errors.
    RecordingChoices choices = RecordingChoicesOf(options.preset, given);
    choices.sizeInFile = sizeInFile;
    if (const std::string problem = CompleteRecording(choices, options.Windowed(), options.recording);
        !problem.empty()) {
      throw UsageError{problem};
    }
  } catch (const UsageError& error) {
    // options may be half filled at this point, and run is not set. The message can quote words
    // just as they were typed, so it goes through PrintableText before it is printed.
    result.exitCode = kExitUsage;
    result.stderrText = std::string(kProgramName) + ": " + PrintableText(error.message) + "\nTry '" +
                        std::string(kProgramName) + " --help'.\n";
    return result;
  }
  // Reached only when the command line itself was in order, so at most one of the two complaints
  // is printed. This one comes without the pointer to --help.
  if (!configError.empty()) {
    result.exitCode = kExitUsage;
    result.stderrText = std::string(kProgramName) + ": " + PrintableText(configError) + "\n";
    return result;
  }
  // The one place that sets run to true. --help, --version and both kinds of error return earlier,
  // so options are complete and checked only when the parse gets this far.
  result.run = true;
  return result;
}

namespace {

// The settings' names for the help, wrapped to its width.
std::string ConfigNamesText() {
  // The line starts with one space and each word brings its own, which makes an indent of two. The
  // names up to "screenshot-dir," fill 79 columns; " record-size" would make it 91, so it opens
  // the second line.
  constexpr size_t kWidth = 80;
  std::string text;
  std::string line = " ";
  for (size_t i = 0; i < std::size(kConfigOptions); ++i) {
    const std::string word = " " + std::string(kConfigOptions[i]) + (i + 1 < std::size(kConfigOptions) ? "," : "");
    if (line.size() + word.size() > kWidth) {
      text += line + "\n";
      line = " ";
    }
    line += word;
  }
  // The last line is still held in line when the loop ends, and is added here.
  return text + line + "\n";
}

}  // namespace

std::string UsageText() {
  std::string machines;
  for (const machine::Profile* p : machine::kProfiles) {
    // The default is marked by comparing addresses with kProfile486, not by asking Options, so
    // another default profile has to be changed here as well.
    machines += "                             " + std::string(p->name) + ": " + std::string(p->description) +
                (p == &machine::kProfile486 ? " (default)\n" : "\n");
  }
  // The default qualities, the default audio bit rate, the machines and the settings' names are
  // put in from the code. The ranges, such as -45 to +12 dB or 64 to 512 kbit/s, and the other
  // defaults are typed into the text, and have to be changed by hand together with the constants
  // that the parsers use.
  return "Usage: " + std::string(kProgramName) +
         " [OPTION]...\n"
         "Shows the sammalkuu presentation on an emulated DOS PC with a VGA card and a\n"
         "Gravis UltraSound: in a window with sound, without either, or into files.\n"
         "\n"
         "Display:\n"
         "  --headless               no window and no sound; runs as fast as it can\n"
         "  --fullscreen             show the window full screen\n"
         "  --linger SECONDS         keep the final screen (the credits) for that long after\n"
         "                           the program ends, 0 to close at once (default 5; a key\n"
         "                           ends it early); recordings include it\n"
         "  --max-seconds N          stop a --headless run or a recording that has not\n"
         "                           ended after N seconds of presentation time (default\n"
         "                           600, 0 for no limit; the final screen not counted),\n"
         "                           with exit status 4\n"
         "  --scaling MODE           sharp (default: whole pixels, then smoothed to 4:3),\n"
         "                           nearest (whole multiples only, centred: across and\n"
         "                           down the pair closest to 4:3 that fits, so 5 x 6 at\n"
         "                           1600 x 1200, 2 x 3 in 960 x 720) or smooth\n"
         "  --scanlines              each VGA row as a CRT's scan line, bright in its middle\n"
         "                           and dark at its edges (200-line pictures of 600 screen\n"
         "                           rows or more); with a video, in its picture\n"
         "  --window-scale N         first window size, N x 320 x 240 (1 to 12; default:\n"
         "                           the largest that fits in 80% of the desktop)\n"
         "  --volume DB              the window's sound level at the start, -45 to +12 dB\n"
         "                           (default 0); the + and - keys go on from it\n"
         "  --screenshot-dir DIR     where F12 writes its screenshots (default: the\n"
         "                           current directory; made if missing)\n"
         "  --start SECONDS          begin the window or the recording that long after\n"
         "                           power-on (fraction allowed): the run gets there\n"
         "                           unseen, then goes on exactly as from power-on\n"
         "The emulated PC:\n"
         "  --machine NAME           the PC's speed:\n" +
         machines +
         "  --heap-kb N              the program's heap, 0 to 640 KB (default 512)\n"
         "  --clock HH:MM:SS         time of day at power-on (default: the local time);\n"
         "                           a fixed time makes a run reproducible\n"
         "  --gus-port PORT|none     UltraSound base port, 0x210 to 0x270 in steps of 0x10,\n"
         "                           or none for no card (default 0x220)\n"
         "  --gus-memory-kb N        UltraSound memory: 256, 512, 768 or 1024 (default)\n"
         "The song:\n"
         "  --song FILE.mod          play this MOD song (at most 65535 bytes) in place of the\n"
         "                           built-in one; the scene ends on its row 62 after tick 1500\n"
         "Recording (no window; as fast as the host can compute):\n"
         "  --record FILE            video with sound (.mkv, .mp4) or sound alone (.wav);\n"
         "                           twice for a video and a .wav\n"
         "  --record-size WxH        the video's picture size, even, 64x64 to 7680x4320\n"
         "                           (default 1440x1080, 1728x1080 with --aspect 16:10);\n"
         "                           the picture keeps its shape, with black bars where\n"
         "                           the size is wider or taller\n"
         "  --aspect 4:3|16:10       the picture's shape: 4:3 as on the monitor (default),\n"
         "                           or 16:10 with square pixels\n"
         "  --crf N                  x264's quality, 0 (lossless) to 51, lower is better\n"
         "                           (default " + std::to_string(kDefaultCrf) + ")\n"
         "  --chroma 420|444         colour per 2 x 2 pixels for every player (default),\n"
         "                           or per pixel (x264's High 4:4:4 profile)\n"
         "  --fps 70.086|60|50       every VGA frame (default), or the frame on display\n"
         "                           at each instant of a 60 or 50 fps camera\n"
         "  --lossless               every decoded pixel exactly the scaled picture's\n"
         "                           (RGB, lossless H.264) and the sound in FLAC; .mkv\n"
         "  --preset web|archive     web, for video sites: 2880x2160 (3456x2160 at\n"
         "                           16:10), 60 fps, CRF " + std::to_string(kWebCrf) + ", AAC at 384 kbit/s in .mp4;\n"
         "                           archive: --lossless at 1600x1200 (1920x1200 at\n"
         "                           16:10), every VGA frame, .mkv; options given beside\n"
         "                           a preset replace its values\n"
         "  --audio-bitrate KBITS    the .mp4's AAC sound, 64 to 512 kbit/s (default " +
         std::to_string(kDefaultAudioKbps) + ")\n"
         "  --frames DIR             every displayed frame as DIR/NNNNNN.png\n"
         "  --overwrite              let --frames replace the frames of an earlier run in\n"
         "                           DIR (they are removed first)\n"
         "  --screenshot S=FILE.png  the frame displayed at S seconds after power-on\n"
         "                           (fraction allowed); may be given more than once\n"
         "  --duration SECONDS       record that long (fraction allowed; default: to the\n"
         "                           end)\n"
         "Output and settings:\n"
         "  --charset cp437|utf-8|auto  the credits on standard output: the DOS bytes\n"
         "                           (code page 437, CR LF), UTF-8 text with LF line ends,\n"
         "                           or auto (default): text on a terminal, else bytes\n"
         "  --no-config              leave the settings file unread\n"
         "\n"
         "  -h, --help               show this help and exit\n"
         "  -V, --version            show the version and exit\n"
         "\n"
         "Keys in the window (the emulated PC never sees them):\n"
         "  F11, Alt+Enter           full screen on and off (also a double-click)\n"
         "  Space, P                 pause and resume\n"
         "  Left, Right              5 s back or on (with Shift: 1 s)\n"
         "  Home, End                back to power-on; on to the credits\n"
         "  . and ,                  while paused: one frame on, one frame back\n"
         "  [ and ]                  slower, faster: 1/4, 1/2, 1, 2 or 4 times; the sound\n"
         "                           is resampled as a tape's, its pitch with the speed\n"
         "  F12                      screenshot: the VGA picture and the window's, as\n"
         "                           sammalkuu-SECONDS.png and sammalkuu-SECONDS-window.png\n"
         "                           in the current directory or --screenshot-dir\n"
         "  +, -, M                  sound louder, softer (3 dB steps), mute\n"
         "  Esc                      leave full screen; in a window, end the run\n"
         "  Q                        end the run\n"
         "The time bar at the foot of the picture (elapsed and total time, a mark where\n"
         "each part begins) shows on a seek, while paused and for 3 s after the mouse\n"
         "moves; a click on it goes to that moment.\n"
         "\n"
         "Settings file: $XDG_CONFIG_HOME/sammalkuu/sammalkuu.conf (by default\n"
         "~/.config/sammalkuu/sammalkuu.conf), one 'name = value' a line, a switch's name\n"
         "alone, '#' for comments. The command line overrides it; a bad line stops the\n"
         "program with exit status 2. The names are those of the options above:\n" +
         ConfigNamesText() +
         "\n"
         "Closing the window ends the run; Q, Esc and Ctrl+C end it early. Exit status:\n"
         "the presentation's own (0 at its end, 203 when its heap is too small, 101 when\n"
         "the credits could not be written), 1 for a host error, 2 for a bad command\n"
         "line, 4 when --max-seconds stopped a run that had not ended, 128 + the signal\n"
         "after Ctrl+C (130), SIGTERM, SIGHUP or SIGQUIT, and 130 after Q, or Esc in a\n"
         "window.\n";
}

// SAMMALKUU_VERSION must be a string literal, since it is joined to the literals on either side of
// it at compile time.
std::string VersionText() { return std::string(kProgramName) + " " SAMMALKUU_VERSION "\n"; }

}  // namespace host
