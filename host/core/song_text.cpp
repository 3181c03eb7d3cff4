/*
 * Turns a session's outcome and its rows into the text that is printed for a song. InfoText lays
 * out the song's tables and takes its duration, tuning and instrument lines from the smaller
 * helpers; TraceLine writes one row and has CellText write each held cell, which in turn uses
 * NoteName. The functions keep no state, so they can be called in any order. Bytes from the song
 * file go through PrintableText or TagText, so control characters in a name or tag come out as
 * dots.
 */
#include "host/core/song_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/core/text_line.h"
#include "modload/loader.h"
#include "modload/mod_format.h"
#include "modload/period_table.h"
#include "player/player_state.h"

namespace host {

// Notes count from 1, with 0 for none, hence the note - 1 in both places. Note 13 gives 12 % 12 =
// 0 and 1 + 12 / 12 = 2, so "C-2"; note 36 gives "B-3".
std::string NoteName(uint8_t note) {
  static constexpr const char* kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                             "F#", "G-", "G#", "A-", "A#", "B-"};
  if (note == 0) return "---";
  return kNames[(note - 1) % 12] + std::to_string(1 + (note - 1) / 12);
}

std::string PrintableText(const uint8_t* bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count && bytes[i] != 0; ++i) {
    text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
  }
  return text;
}

// Only the low nibble counts, read as a four-bit two's complement number: 7 stays 7, 8 becomes -8
// and 15 becomes -1.
int SignedFinetune(uint8_t finetune) {
  const int nibble = finetune & 0x0F;
  return nibble < 8 ? nibble : nibble - 16;
}

// Fractions of a millisecond are dropped, not rounded, and the minutes run on past 59: 62345999999
// ns is 62345 ms and prints as "1:02.345".
std::string DurationText(machine::VirtualTime time) {
  const uint64_t ms = time / 1'000'000;
  return FormatLine("%llu:%02llu.%03llu", static_cast<unsigned long long>(ms / 60000),
                static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
}

namespace {

// The PAL Amiga's colour clock over 2, which its periods count.
constexpr double kPalPeriodClockHz = 3546895;
constexpr double kCardRateHz = 44100;
constexpr double kFrequencyWordScale = 1024;  // a frequency word steps this many units per byte
// ProTracker's three octaves, C-1 to B-3, and C-2 among them.
constexpr int kProTrackerNotes = 36;
constexpr int kNoteC2 = 13;

// The pitch of a period on the card, in cents against a PAL tracker's.
double CentsAgainstPal(uint16_t period) {
  // The word is a step per output sample, so this is bytes per second; times the period it is the
  // clock that the period in effect counts. A word of 194 for period 428 gives about 3.576 MHz, 14
  // cents above PAL. The period must not be 0, which has no logarithm.
  const double hz = FrequencyWordOfPeriod(period) * kCardRateHz / kFrequencyWordScale;
  return 1200 * std::log2(hz * period / kPalPeriodClockHz);
}

}  // namespace

std::string TuningText() {
  // The table's own clock: 586580935 / 7056 per period, in units of 1/1024
  // byte per output sample. Printed in whole cents and hundredths of a MHz,
  // from integers.
  const double clockHz = 586580935.0 / 7056 * kCardRateHz / kFrequencyWordScale;
  // Start values far outside the expected cents, so that the first note sets both.
  long lowest = 1000, highest = -1000;
  for (int note = 1; note <= kProTrackerNotes; ++note) {
    const long cents = std::lround(CentsAgainstPal(periodTable[0][note - 1]));
    lowest = std::min(lowest, cents);
    highest = std::max(highest, cents);
  }
  // Hundredths of a MHz: 3580206 Hz rounds to 358, which the division and the remainder by 100
  // print as 3.58.
  const long clock = std::lround(clockHz / 1e4);
  const long pal = std::lround(kPalPeriodClockHz / 1e4);
  return FormatLine("%+ld cents at C-2 against a PAL tracker (this player's periods count %ld.%02ld MHz, PAL's "
                    "%ld.%02ld MHz); C-1 to B-3 lie %+ld to %+ld cents",
                    std::lround(CentsAgainstPal(periodTable[0][kNoteC2 - 1])), clock / 100, clock % 100, pal / 100,
                    pal % 100, lowest, highest);
}

std::string InfoText(const ModPlayOutcome& outcome, const std::string& path,
                     const std::vector<uint8_t>& song, machine::VirtualTime onePass, bool passEnded) {
  std::string text;
  // The path is joined on outside FormatLine, which would cut a long one off.
  text += "file:         " + path + FormatLine(" (%zu bytes of at most %u)\n", song.size(), unsigned{kModMaxSongBytes});
  // A file shorter than the title field is read only to its end.
  text += "title:        " + PrintableText(song.data(), std::min<size_t>(kModTitleBytes, song.size())) + "\n";
  if (outcome.instrumentCount == kModInstruments15) {
    // Four printable bytes at 1080 may be another tracker's tag; anything
    // else there is pattern data, not worth showing.
    const std::string tag = TagText(outcome.tag);
    const bool tagLike = song.size() >= kModHeaderBytes && tag.find('.') == std::string::npos;
    text += "tag:          none" + (tagLike ? " (\"" + tag + "\" at 1080 is no tag the player knows)" : std::string()) +
            ": the old 15-instrument, 4-channel format\n";
  } else {
    text += "tag:          \"" + TagText(outcome.tag) +
            FormatLine("\": %u channels, 31 instruments\n", unsigned{outcome.channelCount});
  }
  text += FormatLine("channels:     %u\n", unsigned{outcome.channelCount});
  text += "duration:     " + (passEnded ? DurationText(onePass) + " (one pass)\n"
                                         : "more than " + DurationText(onePass) + " (the pass goes on)\n");
  text += "tuning:       " + TuningText() + "\n";
  text += FormatLine("song length:  %u\n", unsigned{outcome.songLength});
  text += "orders:      ";
  // The song length is printed above as the file has it, but the list stops at the end of the
  // order table, so an oversized length reads nothing past it.
  const unsigned shown =
      outcome.songLength < kModOrderListEntries ? outcome.songLength : kModOrderListEntries;
  for (unsigned i = 0; i < shown; ++i) text += FormatLine(" %u", unsigned{outcome.orders[i]});
  text += "\n";
  text += FormatLine("patterns:     %u\n", unsigned{outcome.patternCount});
  text += FormatLine("card memory:  %d of %u bytes\n", outcome.cardBytesNeeded, outcome.cardBytes);
  text += "instruments:\n";
  text += "   no  name                    length  loop start  loop end  finetune  volume\n";
  // Instruments are numbered from 1, so record 0 is skipped; the second bound keeps n inside the
  // record array.
  for (int n = 1; n <= outcome.instrumentCount && n < kInstrumentRecords; ++n) {
    const Instrument& ins = outcome.instruments[n];
    // The name may fill its field without a closing 0. The count stops the read there, and the
    // string supplies the 0 that %s needs.
    const std::string name = PrintableText(reinterpret_cast<const uint8_t*>(ins.name), kModInstrumentNameBytes);
    text += FormatLine("   %2d  %-22s  %6u  %10u  %8u  %8d  %6u\n", n, name.c_str(), unsigned{ins.length},
                   unsigned{ins.loopStart}, unsigned{ins.loopEnd}, SignedFinetune(ins.finetune),
                   unsigned{ins.volume});
  }
  return text;
}

std::string CellText(const PatternCell& cell) {
  std::string note = NoteName(cell.note);
  // A period that is not in the table plays as it stands: show the number.
  if (cell.note == 0 && cell.period != 0) note = FormatLine("%03u", unsigned{cell.period});
  const std::string instrument = cell.instrument == 0 ? ".." : FormatLine("%02u", unsigned{cell.instrument});
  // Effect 0 with a parameter is still shown: 0 with 0x37 prints "037", and only 0 with 0 prints
  // dots.
  const std::string effect =
      cell.effect == 0 && cell.param == 0 ? "..." : FormatLine("%X%02X", unsigned{cell.effect}, unsigned{cell.param});
  return note + " " + instrument + " " + effect;
}

std::string TraceLine(const RowStart& row) {
  const uint64_t ms = row.songTime / 1'000'000;
  std::string line = FormatLine("%4llu.%03llu  order %3u  pattern %3u  row %2u  speed %2u  tempo %3u",
                            static_cast<unsigned long long>(ms / 1000),
                            static_cast<unsigned long long>(ms % 1000), unsigned{row.order},
                            unsigned{row.pattern}, unsigned{row.row}, unsigned{row.speed},
                            unsigned{row.tempo});
  // Cells are added to the string one by one, so the line may outgrow FormatLine's limit. Where
  // the block is not held the cells are not read, and the placeholder has a usual cell's width,
  // which keeps the columns aligned.
  for (int c = 0; c < row.channels; ++c) {
    line += " | " + (row.cellsHeld ? CellText(row.cells[c]) : std::string(kUnheldCellText));
  }
  return line;
}

}  // namespace host
