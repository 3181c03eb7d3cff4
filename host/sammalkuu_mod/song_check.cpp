/*
 * Finds the places where a song plays differently here than in a ProTracker-style tracker, and
 * words them for a composer. PlayPass runs the song unheard and records each row as it starts.
 * FindDifferences hands that pass, the load's outcome and the raw file bytes to a Checker, which
 * decodes the cells again from the file and walks them with a memory per channel, as effects
 * depend on earlier rows. DifferenceLine and DifferenceSummary then turn the list into text,
 * keeping rows that the pass never played apart from the rest.
 */
#include "host/sammalkuu_mod/song_check.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <map>

#include "host/core/presentation_song_notes.h"
#include "host/core/song_file_kind.h"
#include "host/core/song_text.h"
#include "host/core/unplayable_reason.h"
#include "modload/loader.h"
#include "modload/mod_format.h"
#include "modload/pattern_conversion.h"
#include "player/row_effects.h"

namespace modtool {

namespace {

constexpr int kRows = static_cast<int>(kModPatternRows);
constexpr uint32_t kPitInputHz = 1193182;

// One pattern cell unpacked from its four file bytes; all zeros means an empty cell.
struct Cell {
  uint16_t period;
  uint8_t instrument;
  uint8_t effect;
  uint8_t param;
};

// Text beyond 319 characters is cut off. A const char* argument must stay alive until the call
// returns.
std::string Format(const char* format, auto... values) {
  char text[320];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Bytes outside printable ASCII become dots, so tags and names from the file cannot put control
// characters into the output.
std::string Printable(const uint8_t* bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
  }
  return text;
}

// What a tracker keeps of a channel from row to row, as far as check needs
// it: the effects' memories (a parameter nibble of 0 repeats the last one)
// and the instrument the channel plays.
struct ChannelMemory {
  uint8_t vibratoRate = 0;
  uint8_t vibratoDepth = 0;
  uint8_t tremoloRate = 0;
  uint8_t tremoloDepth = 0;
  uint8_t instrument = 0;
};

// A tick at tempo t: the player's, from the PIT divisor of its rounded-down
// rate, against a tracker's 2.5 / t seconds; in seconds.
double TickSecondsHere(unsigned tempo) {
  // Both divisions round down. Tempo 126 gives 504 / 10 = 50 ticks a second and a divisor of
  // 23863, so a tick lasts 0.019999 s, against 0.019841 s in a tracker. A tempo below 3 would
  // divide by zero; TempoText is called with tempos from kMinTempo up.
  const uint32_t ticksPerSecond = tempo * 4 / 10;
  return double(kPitInputHz / ticksPerSecond) / kPitInputHz;
}
double TickSecondsInATracker(unsigned tempo) { return 2.5 / tempo; }

// Collects the differences of one song. It keeps references to the song, the load and the pass,
// which must outlive it, and serves for a single Run, since that moves the list out.
class Checker {
 public:
  Checker(const std::vector<uint8_t>& song, const ModPlayOutcome& loaded, const SongPass& pass)
      : song_(song),
        loaded_(loaded),
        pass_(pass),
        headerBytes_(loaded.instrumentCount == kModInstruments15 ? kModHeaderBytes15 : kModHeaderBytes) {
    // A row lasts as many ticks as its speed, with speed 0 counted as one tick. 64 rows at speed 6
    // add 384 ticks to their tempo's total, which TempoText turns into seconds.
    for (const RowStart& row : pass_.rows) ticksAtTempo_[row.tempo] += std::max<unsigned>(row.speed, 1);
  }

  // The order of the checks is the order of the report. A refused song gets the tag's difference,
  // if any, and the refusal, and none of the later checks.
  std::vector<Difference> Run(bool withUnreached) {
    CheckTag();
    if (loaded_.loadError != 0) {
      Add({DifferenceKind::kLoadRefused, -1, -1, -1, -1,
           "the player refuses the song (" + host::UnplayableReason(loaded_) + "): the scene stays silent"});
      return std::move(found_);
    }
    // Must come before CheckUnreached, which relies on the rows marked here.
    CheckPass();
    if (withUnreached) CheckUnreached();
    CheckSamples();
    if (loaded_.cardBytesNeeded > static_cast<int32_t>(loaded_.cardBytes)) {
      Add({DifferenceKind::kCardMemory, -1, -1, -1, -1,
           host::UnplayableReason(loaded_) + "; the song does not play"});
    }
    if (!pass_.sceneEnds) {
      Add({DifferenceKind::kSceneNeverEnds, -1, -1, -1, -1,
           host::SceneNeverEndsText() + " (sammalkuu --song stops after --max-seconds, or in the window when the "
                                        "viewer closes it)"});
    }
    return std::move(found_);
  }

 private:
  void Add(Difference difference) { found_.push_back(std::move(difference)); }

  // A foreign tag matters only when the loader fell back to the 15-instrument layout, and the file
  // must be long enough to hold a tag at all.
  void CheckTag() {
    if (loaded_.instrumentCount != kModInstruments15 || song_.size() < kModTagOffset + kModTagBytes ||
        !host::ForeignModTag(loaded_.tag)) {
      return;
    }
    Add({DifferenceKind::kForeignTag, -1, -1, -1, -1,
         "bytes 1080..1083 read \"" + Printable(loaded_.tag, 4) +
             "\", a tag of another tracker that the player does not know: it reads the file as an "
             "untagged 15-instrument, 4-channel song, so the file is likely not what it seems"});
  }

  // Patterns lie one after another behind the header, row by row, with the channels side by side.
  // With 4 channels, pattern 1, row 2, channel 3 starts (64 + 2) x 16 + 12 = 1068 bytes after the
  // header. A cell that the file does not hold whole reads as empty.
  Cell CellAt(int pattern, int row, int channel) const {
    const size_t channels = loaded_.channelCount;
    const size_t at = headerBytes_ + (size_t(pattern) * kRows + size_t(row)) * channels * kModCellBytes +
                      size_t(channel) * kModCellBytes;
    if (at + kModCellBytes > song_.size()) return {};
    const uint8_t* b = song_.data() + at;
    // The instrument number is split over the high nibbles of bytes 0 and 2. The bytes 11 AC 2C 10
    // (hex) give period 1AC = 428, instrument 12 hex = 18, effect C and parameter 10 hex.
    return {static_cast<uint16_t>((b[0] & 0x0F) << 8 | b[1]),
            static_cast<uint8_t>((b[0] & 0xF0) | (b[2] >> 4)), static_cast<uint8_t>(b[2] & 0x0F), b[3]};
  }

  // The differences of one cell, with the channel's memory as the rows
  // before left it; the memory goes on from this cell.
  void CheckCell(Difference where, const Cell& cell, ChannelMemory& memory) {
    const unsigned p = cell.param, x = p >> 4, y = p & 15;
    const std::string code = Format("%X%02X", unsigned{cell.effect}, p);
    // The place is this method's own copy, so one cell can add several differences that share the
    // place and differ in kind and text.
    const auto add = [&](DifferenceKind kind, const std::string& text) {
      where.kind = kind;
      where.text = code + ": " + text;
      Add(where);
    };
    // Runs for each cell, whatever its effect, so that the channel's instrument stays up to date.
    CheckInstrument(where, cell, memory);
    switch (cell.effect) {
      case 0x4:
        // A zero nibble keeps the stored value: 400 after 482 still has depth 2 and is reported.
        // While no depth has been set nothing swings, so there is nothing to report.
        if (x != 0) memory.vibratoRate = static_cast<uint8_t>(x);
        if (y != 0) memory.vibratoDepth = static_cast<uint8_t>(y);
        if (memory.vibratoDepth != 0) add(DifferenceKind::kHalfVibrato, "vibrato at half the depth of ProTracker's");
        break;
      case 0x5:
      case 0x6:
      case 0xA:
        // The parameter of 6xy is a volume slide, so it must not change the vibrato memory; the
        // vibrato goes on with the depth that an earlier 4xy left.
        if (cell.effect == 0x6 && memory.vibratoDepth != 0) {
          add(DifferenceKind::kHalfVibrato, "vibrato at half the depth of ProTracker's");
        }
        // A53 slides down by 3 here and up by 5 in ProTracker. With one nibble at 0 there is no
        // conflict and no difference.
        if (x != 0 && y != 0) {
          add(DifferenceKind::kSlideDown,
              Format("both nibbles set: the volume slides down by %u, where ProTracker slides it up by %u", y,
                     x));
        }
        break;
      case 0x7:
        if (x != 0) memory.tremoloRate = static_cast<uint8_t>(x);
        if (y != 0) memory.tremoloDepth = static_cast<uint8_t>(y);
        // With nothing to repeat, a tracker leaves the volume alone too.
        if (memory.tremoloDepth != 0) {
          // A cell with both nibbles set needs no memory and gets the short text. 700 after 735
          // gets the long one, naming 735 as the tremolo that a tracker would go on with.
          add(DifferenceKind::kStoredOnly,
              x != 0 && y != 0 ? "tremolo is stored but not played: the volume stays"
                               : Format("tremolo is stored but not played: the volume stays, where a tracker "
                                        "goes on with the tremolo 7%X%X of the rows before",
                                        unsigned{memory.tremoloRate}, unsigned{memory.tremoloDepth}));
        }
        break;
      case 0x8:
        add(DifferenceKind::kStoredOnly, "8xx is stored but does nothing (no panning)");
        break;
      case 0xB:
        // The target is an order position but is held against the number of patterns: in a song of
        // 10 patterns B09 is taken and B0A dropped.
        if (p >= loaded_.patternCount) {
          add(DifferenceKind::kJumpDropped,
              Format("the jump is dropped: the player takes only targets below the song's %u patterns",
                     unsigned{loaded_.patternCount}));
        }
        break;
      case 0xD:
        // The two nibbles are read as decimal digits: D63 is row 63 and passes, D64 is row 64 and
        // is reported. A nibble above 9 still counts in full, so D5F is 50 + 15 = 65.
        if (10 * x + y >= kRows) {
          add(DifferenceKind::kBreakPastEnd,
              Format("a break to row %u: the song skips the next order entry and goes on at row 0 of the one "
                     "after, where ProTracker goes to row 0 of the next",
                     10 * x + y));
        }
        break;
      case 0xE:
        if (x == 0x6) add(DifferenceKind::kPatternLoop, "pattern loop is ignored: the rows play once");
        if (x == 0xE) add(DifferenceKind::kPatternDelay, "pattern delay is ignored: the row is not repeated");
        // The low two bits choose the waveform, so E47 is reported just like E43.
        if (x == 0x4 && (y & 3) == 3) {
          add(DifferenceKind::kOtherExtended, "the random vibrato waveform plays as the square here");
        }
        if (x == 0x5) {
          add(DifferenceKind::kOtherExtended,
              "sets the instrument's finetune for the rest of the song, for its notes on every channel, "
              "where ProTracker tunes this row's note only");
        }
        // Only these four commands index the name table; its other entries are empty.
        if (x == 0x0 || x == 0x3 || x == 0x7 || x == 0xF) {
          static constexpr const char* kNames[16] = {
              "filter", "", "", "glissando", "", "", "", "tremolo waveform",
              "",       "", "", "",          "", "", "", "invert loop"};
          add(DifferenceKind::kOtherExtended, std::string(kNames[x]) + " does nothing here");
        }
        break;
      case 0xF:
        // Parameters below kMaxSpeed set the speed in both players and add nothing. From kMinTempo
        // up, a tempo differs only if it is no multiple of 5: 125 x 4 = 500 divides evenly by 10,
        // while 126 x 4 = 504 leaves 4.
        if (p == kMaxSpeed) {
          add(DifferenceKind::kSpeedNotTempo, "sets speed 32 (ticks per row), where ProTracker sets tempo 32");
        } else if (p > kMaxSpeed && p < kMinTempo) {
          add(DifferenceKind::kSpeedNotTempo,
              Format("tempo %u plays as %u, the player's lowest tempo", p, unsigned{kMinTempo}));
        } else if (p >= kMinTempo && p * 4 % 10 != 0) {
          add(DifferenceKind::kTempoRounded, TempoText(p));
        }
        break;
      default:
        break;
    }
  }

  // The player's tick rate is tempo x 4 div 10 ticks a second, a tracker's
  // tempo / 2.5 Hz: a tempo that is no multiple of 5 runs slower here.
  std::string TempoText(unsigned tempo) const {
    // A tempo that the pass never ran at, as one set in an unreached row may be, counts 0 ticks
    // and so 0.00 s. At tempo 126, 3000 ticks last about 0.47 s longer here.
    const auto at = ticksAtTempo_.find(tempo);
    const unsigned ticks = at == ticksAtTempo_.end() ? 0 : at->second;
    const double longer = ticks * (TickSecondsHere(tempo) - TickSecondsInATracker(tempo));
    return Format("tempo %u gives %u ticks a second here (tempo x 4 div 10), where a tracker gives %u.%u; "
                  "over one pass its %u ticks last %.2f s longer",
                  tempo, tempo * 4 / 10, tempo * 4 / 10, tempo * 4 % 10, ticks, longer);
  }

  // A tracker takes an instrument number without a note as the volume of
  // the instrument to come: the sample that sounds goes on (and after a
  // one-shot the channel stays silent) until the next note. This player
  // starts the new instrument's sample at once, at the channel's pitch.
  void CheckInstrument(Difference where, const Cell& cell, ChannelMemory& memory) {
    // A number above the last instrument record counts as no number, so the channel keeps the
    // instrument it had.
    const uint8_t instrument = cell.instrument <= kLastInstrumentRecord ? cell.instrument : 0;
    if (instrument == 0) return;
    const uint8_t before = memory.instrument;
    // Stored before the test below, so that an instrument that comes with a note is remembered
    // too. After a note with instrument 1, a lone 2 is reported as replacing 1, and a second lone
    // 2 is not reported.
    memory.instrument = instrument;
    if (cell.period != 0 || instrument == before) return;
    where.kind = DifferenceKind::kInstrumentWithoutNote;
    where.text =
        Format("instrument %u without a note: the player starts its sample at once at the channel's pitch, "
               "where a ProTracker-style tracker takes only its volume and ",
               unsigned{instrument}) +
        (before == 0 ? std::string("plays nothing until a note comes")
                     : Format("keeps instrument %u sounding until the next note", unsigned{before}));
    Add(where);
  }

  // Follows the rows in the order they were played, so the channels' memories run on across
  // patterns, breaks and jumps.
  void CheckPass() {
    ChannelMemory memory[kPatternChannels];
    for (const RowStart& row : pass_.rows) {
      // A row number past the pattern's end would read a cell of the next pattern and mark a row
      // of the next order entry.
      if (row.row >= kRows) continue;
      reached_.set(size_t{row.order} * kRows + row.row);
      for (int channel = 0; channel < loaded_.channelCount && channel < int{kPatternChannels}; ++channel) {
        // The kind given here is a placeholder; CheckCell and CheckInstrument set the real one
        // before they add anything.
        CheckCell({DifferenceKind::kPatternLoop, row.order, row.pattern, row.row, channel, ""},
                  CellAt(row.pattern, row.row, channel), memory[channel]);
      }
    }
  }

  // The order entries' rows that the pass never plays, each entry from its
  // first row with no memory of the rows before.
  void CheckUnreached() {
    // A song length of 0 still counts as one entry, and a length beyond the order list is capped
    // to it.
    const int entries = loaded_.songLength == 0
                            ? 1
                            : std::min<int>(loaded_.songLength, static_cast<int>(kModOrderListEntries));
    for (int order = 0; order < entries; ++order) {
      const int pattern = loaded_.orders[order];
      ChannelMemory memory[kPatternChannels];
      for (int row = 0; row < kRows; ++row) {
        const bool reached = reached_.test(size_t(order) * kRows + size_t(row));
        const size_t before = found_.size();
        for (int channel = 0; channel < loaded_.channelCount && channel < int{kPatternChannels}; ++channel) {
          CheckCell({DifferenceKind::kPatternLoop, order, pattern, row, channel, ""}, CellAt(pattern, row, channel),
                    memory[channel]);
        }
        // Rows already played are checked again for the sake of the memory they leave to the rows
        // after them. What they add is dropped, since CheckPass has reported it.
        if (reached) {
          found_.resize(before);
        } else {
          for (size_t i = before; i < found_.size(); ++i) found_[i].reached = false;
        }
      }
    }
  }

  // The samples follow the pattern data back to back, so each start depends on the lengths before
  // it. If 100 bytes are left for samples of 80, 50 and 30, the first is whole, the second has 20
  // of 50 and the third 0 of 30. An empty sample is never reported.
  void CheckSamples() {
    size_t offset = headerBytes_ + size_t{loaded_.patternCount} * kRows * loaded_.channelCount * kModCellBytes;
    for (int n = 1; n <= loaded_.instrumentCount && n < kInstrumentRecords; ++n) {
      const Instrument& instrument = loaded_.instruments[n];
      const size_t length = instrument.length;
      // The test comes first because the subtraction is unsigned and would wrap once the offset
      // lies past the end.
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
      // Moves on by the stated length, not by the bytes found, so the samples after a short one
      // count as missing too.
      offset += length;
    }
  }

  const std::vector<uint8_t>& song_;
  const ModPlayOutcome& loaded_;
  const SongPass& pass_;
  size_t headerBytes_;
  // Ticks that the pass spent at each tempo, summed once in the constructor.
  std::map<unsigned, unsigned> ticksAtTempo_;
  // One bit for each row of each order entry, at order x 64 + row. It goes by entry and not by
  // pattern, as a pattern used twice may be played in one place and skipped in the other.
  std::bitset<kModOrderListEntries * kModPatternRows> reached_;
  std::vector<Difference> found_;
};

// Indexed by the value of DifferenceKind, so the names must keep the enum's order. A kind added
// without a name would leave a null pointer at the end.
constexpr std::array<const char*, kDifferenceKinds> kKindNames = {
    "pattern loop",   "pattern delay", "ignored E-command", "speed or tempo",       "tempo rounded",
    "vibrato depth",  "volume slide",  "stored only",       "break past row 63",    "dropped jump",
    "instrument without a note", "foreign tag", "short sample", "card memory", "refused by the loader",
    "scene never ends"};

}  // namespace

// Runs the song twice: the first run collects the rows, the second tells whether the scene ends. A
// stop during either one marks the pass as interrupted.
SongPass PlayPass(const machine::MachineConfig& config, const std::vector<uint8_t>& song,
                  const std::atomic<bool>* stop) {
  SongPass pass;
  ModPlaySettings settings;
  settings.song = &song;
  settings.onRow = [&pass](const RowStart& row) { pass.rows.push_back(row); };
  const ModPlayOutcome played = host::RunUnheard(config, settings, stop);
  const host::PresentationSongNotes scene = host::NotesOnPresentationSong(config, song, stop);
  pass.sceneEnds = scene.sceneEnds;
  pass.interrupted = played.stop == StopReason::kHost || scene.interrupted;
  return pass;
}

std::vector<Difference> FindDifferences(const std::vector<uint8_t>& song, const ModPlayOutcome& loaded,
                                        const SongPass& pass, bool withUnreached) {
  return Checker(song, loaded, pass).Run(withUnreached);
}

bool SetsExitStatus(const Difference& difference) {
  return difference.reached && difference.kind != DifferenceKind::kHalfVibrato;
}

std::string DifferenceLine(const Difference& d) {
  const std::string unreached = d.reached ? "" : "  (not reached)";
  // A negative order marks a difference of the whole song, which has no place to print.
  if (d.order < 0) return d.text + unreached;
  // Channels count from 0 inside and from 1 in the text.
  return Format("order %3d  pattern %3d  row %2d  channel %d  ", d.order, d.pattern, d.row, d.channel + 1) +
         d.text + unreached;
}

std::string DifferenceSummary(const std::vector<Difference>& differences, bool vibratoListed) {
  int counts[kDifferenceKinds] = {};
  size_t reached = 0;
  for (const Difference& d : differences) {
    // Unreached places stay out of the counts by kind and appear only as one number at the end of
    // the line. If nothing else was found, the line still says that nothing differs.
    if (!d.reached) continue;
    ++counts[static_cast<int>(d.kind)];
    ++reached;
  }
  const size_t unreached = differences.size() - reached;
  const std::string rest =
      unreached == 0 ? "" : Format("; %zu more in rows that one pass never plays (not counted)", unreached);
  if (reached == 0) return "plays as in a ProTracker-style tracker: nothing differs" + rest;
  std::string text = Format("%zu place%s where the player differs from a ProTracker-style tracker:", reached,
                            reached == 1 ? "" : "s");
  bool first = true;
  for (int k = 0; k < kDifferenceKinds; ++k) {
    if (counts[k] == 0) continue;
    text += Format("%s %d %s", first ? "" : ",", counts[k], kKindNames[static_cast<size_t>(k)]);
    if (static_cast<DifferenceKind>(k) == DifferenceKind::kHalfVibrato) {
      text += vibratoListed ? " (not counted)" : " (not counted; --verbose lists them)";
    }
    first = false;
  }
  return text + rest;
}

}  // namespace modtool
