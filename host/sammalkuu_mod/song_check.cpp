#include "host/sammalkuu_mod/song_check.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "host/core/song_text.h"
#include "host/core/unplayable_reason.h"
#include "modload/loader.h"
#include "modload/mod_format.h"
#include "player/row_effects.h"

namespace modtool {

namespace {

constexpr int kRows = static_cast<int>(kModPatternRows);

struct Cell {
  uint16_t period;
  uint8_t instrument;
  uint8_t effect;
  uint8_t param;
};

std::string Format(const char* format, auto... values) {
  char text[240];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

bool Digit(uint8_t c) { return c >= '0' && c <= '9'; }

// Tags that other trackers write at 1080 and the player does not know: it
// reads such a file as an untagged 15-instrument song.
bool LooksLikeTag(const uint8_t (&tag)[4]) {
  static constexpr const char* kForeign[] = {"FLT4", "FLT8", "EXO4", "EXO8", "CD81", "CD61", "OKTA",
                                             "OCTA", "M&K!", "N.T.", "FEST", "LARD", "NSMS"};
  for (const char* name : kForeign) {
    if (std::memcmp(tag, name, 4) == 0) return true;
  }
  const auto is = [&](const char* part, size_t from) {
    return std::memcmp(tag + from, part, std::strlen(part)) == 0;
  };
  if (Digit(tag[0]) && is("CHN", 1)) return true;                                   // 2CHN, 4CHN, ...
  if (Digit(tag[0]) && Digit(tag[1]) && (is("CH", 2) || is("CN", 2))) return true;  // 18CH, 32CH, ...
  if (is("TDZ", 0) && Digit(tag[3])) return true;
  if (tag[0] == 'F' && tag[1] == 'A' && Digit(tag[2]) && Digit(tag[3])) return true;
  return false;
}

std::string Printable(const uint8_t* bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
  }
  return text;
}

class Checker {
 public:
  Checker(const std::vector<uint8_t>& song, const ModPlayOutcome& outcome)
      : song_(song),
        outcome_(outcome),
        headerBytes_(outcome.instrumentCount == kModInstruments15 ? kModHeaderBytes15 : kModHeaderBytes) {}

  std::vector<Difference> Run() {
    CheckTag();
    if (outcome_.loadError != 0) {
      Add({DifferenceKind::kLoadRefused, -1, -1, -1, -1,
           "the player refuses the song (" + host::UnplayableReason(outcome_) + "): the scene stays silent"});
      return std::move(found_);
    }
    CheckPatterns();
    CheckSamples();
    if (outcome_.cardBytesNeeded > static_cast<int32_t>(outcome_.cardBytes)) {
      Add({DifferenceKind::kCardMemory, -1, -1, -1, -1,
           host::UnplayableReason(outcome_) + "; the song does not play"});
    }
    return std::move(found_);
  }

 private:
  void Add(Difference difference) { found_.push_back(std::move(difference)); }

  void CheckTag() {
    if (outcome_.instrumentCount != kModInstruments15 || song_.size() < kModTagOffset + kModTagBytes ||
        !LooksLikeTag(outcome_.tag)) {
      return;
    }
    Add({DifferenceKind::kForeignTag, -1, -1, -1, -1,
         "bytes 1080..1083 read \"" + Printable(outcome_.tag, 4) +
             "\", a tag of another tracker that the player does not know: it reads the file as an "
             "untagged 15-instrument, 4-channel song, so the file is likely not what it seems"});
  }

  Cell CellAt(int pattern, int row, int channel) const {
    const size_t channels = outcome_.channelCount;
    const size_t at = headerBytes_ + (size_t(pattern) * kRows + size_t(row)) * channels * kModCellBytes +
                      size_t(channel) * kModCellBytes;
    if (at + kModCellBytes > song_.size()) return {};
    const uint8_t* b = song_.data() + at;
    return {static_cast<uint16_t>((b[0] & 0x0F) << 8 | b[1]),
            static_cast<uint8_t>((b[0] & 0xF0) | (b[2] >> 4)), static_cast<uint8_t>(b[2] & 0x0F), b[3]};
  }

  // The differences of one cell; where the song goes after its row: kStays,
  // kJumps (to another entry, not followed), or a break's row in the next.
  static constexpr int kStays = -1;
  static constexpr int kJumps = -2;
  int CheckCell(Difference where, const Cell& cell) {
    const unsigned p = cell.param, x = p >> 4, y = p & 15;
    const std::string code = Format("%X%02X", unsigned{cell.effect}, p);
    const auto add = [&](DifferenceKind kind, const std::string& text) {
      where.kind = kind;
      where.text = code + ": " + text;
      Add(where);
    };
    switch (cell.effect) {
      case 0x4:
        add(DifferenceKind::kHalfVibrato, "vibrato at half the depth of ProTracker's");
        break;
      case 0x5:
      case 0x6:
      case 0xA:
        if (cell.effect == 0x6) {
          add(DifferenceKind::kHalfVibrato, "vibrato at half the depth of ProTracker's");
        }
        if (x != 0 && y != 0) {
          add(DifferenceKind::kSlideDown,
              Format("both nibbles set: the volume slides down by %u, where ProTracker slides it up by %u", y,
                     x));
        }
        break;
      case 0x7:
        add(DifferenceKind::kStoredOnly, "tremolo is stored but not played: the volume stays");
        break;
      case 0x8:
        add(DifferenceKind::kStoredOnly, "8xx is stored but does nothing (no panning)");
        break;
      case 0xB:
        if (p >= outcome_.patternCount) {
          add(DifferenceKind::kJumpDropped,
              Format("the jump is dropped: the player takes only targets below the song's %u patterns",
                     unsigned{outcome_.patternCount}));
          return kStays;
        }
        return kJumps;
      case 0xD:
        if (10 * x + y >= kRows) {
          add(DifferenceKind::kBreakPastEnd,
              Format("a break to row %u: the song skips the next order entry and goes on at row 0 of the one "
                     "after, where ProTracker goes to row 0 of the next",
                     10 * x + y));
        }
        return static_cast<int>(10 * x + y);
      case 0xE:
        if (x == 0x6) add(DifferenceKind::kPatternLoop, "pattern loop is ignored: the rows play once");
        if (x == 0xE) add(DifferenceKind::kPatternDelay, "pattern delay is ignored: the row is not repeated");
        if (x == 0x4 && (y & 3) == 3) {
          add(DifferenceKind::kOtherExtended, "the random vibrato waveform plays as the square here");
        }
        if (x == 0x5) {
          add(DifferenceKind::kOtherExtended,
              "sets the instrument's finetune for the rest of the song, for its notes on every channel, "
              "where ProTracker tunes this row's note only");
        }
                if (x == 0x0 || x == 0x3 || x == 0x7 || x == 0xF) {
          static constexpr const char* kNames[16] = {
              "filter", "", "", "glissando", "", "", "", "tremolo waveform",
              "",       "", "", "",          "", "", "", "invert loop"};
          add(DifferenceKind::kOtherExtended, std::string(kNames[x]) + " does nothing here");
        }
        break;
      case 0xF:
        if (p == kMaxSpeed) {
          add(DifferenceKind::kSpeedNotTempo,
              "sets speed 32 (ticks per row), where ProTracker sets tempo 32");
        } else if (p > kMaxSpeed && p < kMinTempo) {
          add(DifferenceKind::kSpeedNotTempo,
              Format("tempo %u plays as %u, the player's lowest tempo", p, unsigned{kMinTempo}));
        }
        break;
      default:
        break;
    }
    return kStays;
  }

  // Entry by entry, as the sequencer goes: a break starts the next entry at
  // its row (one of 64 or more skips that entry); a jump is not followed.
  void CheckPatterns() {
    const int entries = outcome_.songLength == 0
                            ? 1
                            : std::min<int>(outcome_.songLength, static_cast<int>(kModOrderListEntries));
    int startRow = 0;
    for (int order = 0; order < entries; ++order) {
      const int pattern = outcome_.orders[order];
      int next = kStays;
      for (int row = startRow; row < kRows && next == kStays; ++row) {
        // The last break or jump of a row decides where the song goes.
        for (int channel = 0; channel < outcome_.channelCount; ++channel) {
          const int goes = CheckCell({DifferenceKind::kPatternLoop, order, pattern, row, channel, ""},
                                     CellAt(pattern, row, channel));
          if (goes != kStays) next = goes;
        }
      }
      startRow = next >= 0 && next < kRows ? next : 0;
      if (next >= kRows) ++order;
    }
  }

  void CheckSamples() {
    size_t offset =
        headerBytes_ + size_t{outcome_.patternCount} * kRows * outcome_.channelCount * kModCellBytes;
    for (int n = 1; n <= outcome_.instrumentCount && n < kInstrumentRecords; ++n) {
      const Instrument& instrument = outcome_.instruments[n];
      const size_t length = instrument.length;
      const size_t held = offset >= song_.size() ? 0 : std::min(length, song_.size() - offset);
      if (held < length) {
        Add({DifferenceKind::kSampleCutShort, -1, -1, -1, -1,
             Format("sample %d \"%s\" is cut short by the end of the file: %zu of its %zu bytes are there; "
                    "the rest plays whatever the loader's buffer last held",
                    n,
                    Printable(reinterpret_cast<const uint8_t*>(instrument.name), std::strlen(instrument.name))
                        .c_str(),
                    held, length)});
      }
      offset += length;
    }
  }

  const std::vector<uint8_t>& song_;
  const ModPlayOutcome& outcome_;
  size_t headerBytes_;
  std::vector<Difference> found_;
};

constexpr std::array<const char*, kDifferenceKinds> kKindNames = {
    "pattern loop", "pattern delay", "ignored E-command",    "speed or tempo", "vibrato depth (listed only)",
    "volume slide", "stored only",   "break past row 63",    "dropped jump",   "foreign tag",
    "short sample", "card memory",   "refused by the loader"};

}  // namespace

std::vector<Difference> FindDifferences(const std::vector<uint8_t>& song,
                                        const ModPlayOutcome& outcome) {
  return Checker(song, outcome).Run();
}

bool SetsExitStatus(DifferenceKind kind) { return kind != DifferenceKind::kHalfVibrato; }

std::string DifferenceLine(const Difference& d) {
  if (d.order < 0) return d.text;
  return Format("order %3d  pattern %3d  row %2d  channel %d  ", d.order, d.pattern, d.row, d.channel + 1) +
         d.text;
}

std::string DifferenceSummary(const std::vector<Difference>& differences) {
  if (differences.empty()) return "plays as in a ProTracker-style tracker: nothing differs";
  int counts[kDifferenceKinds] = {};
  for (const Difference& d : differences) ++counts[static_cast<int>(d.kind)];
  std::string text =
      Format("%zu place%s where the player differs from a ProTracker-style tracker:", differences.size(),
             differences.size() == 1 ? "" : "s");
  bool first = true;
  for (int k = 0; k < kDifferenceKinds; ++k) {
    if (counts[k] == 0) continue;
    text += Format("%s %d %s", first ? "" : ",", counts[k], kKindNames[static_cast<size_t>(k)]);
    first = false;
  }
  return text;
}

}  // namespace modtool
