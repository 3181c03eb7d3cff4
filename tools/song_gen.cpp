// Builds the song: reads the score (assets/song/score.txt), synthesizes the
// instruments (assets/song/instruments.txt) and writes a MOD file.
//
// The score is tracker text. "title TEXT" names the song, "channels N" gives
// 4, 6 or 8 channels, "order P P ..." the order list, "pattern N" starts a
// pattern, and each row line is its row number (00..63) followed by one cell
// per channel, cells separated by '|'. A cell is "NOTE INS EFFECT": a note
// C-1..B-4 (or "---"), a two-digit decimal instrument (or ".."), and a
// three-digit hexadecimal effect (or "..."). Rows not written are empty. A line
// whose first character is '#' is a comment; a row line has none, as '#' is
// the sharp of its notes.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "modload/mod_format.h"
#include "tools/asset_checks.h"
#include "tools/song_synth.h"
#include "tools/tool_support.h"

namespace {

// Amiga periods at finetune 0, C-1 to B-4 (the fourth octave halves the third).
constexpr std::array<uint16_t, 48> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360,
    339, 320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143,
    135, 127, 120, 113, 107, 101, 95,  90,  85,  80,  75,  71,  67,  63,  60,  56};

// A default cell is an empty one: period 0 means no note and instrument 0 means none, which is why
// instrument numbers start at 1. An effect left as "..." is stored just like "000".
struct Cell {
  uint16_t period = 0;
  uint8_t instrument = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct Score {
  std::string title = "untitled";
  int channels = 6;
  std::vector<int> order;
  // Each pattern is stored row after row, so the cell of channel c in a row lies at row * channels
  // + c.
  std::map<int, std::vector<Cell>> patterns;  // 64 rows x channels cells
};

// Reads the score in one pass and stops at the first error. line_ holds the line being read so
// that Error can name it from any method.
class ScoreParser {
 public:
  explicit ScoreParser(std::string path) : path_(std::move(path)) {}

  Score Parse() {
    Score score;
    std::vector<std::string> lines = tools::SplitLines(tools::ReadTextFile(path_));
    // Points at the pattern being filled. It stays valid while further patterns are added, since a
    // std::map does not move its elements on insertion.
    std::vector<Cell>* pattern = nullptr;
    int lastRow = -1;
    bool channelsFixed = false;
    for (size_t i = 0; i < lines.size(); ++i) {
      line_ = static_cast<int>(i + 1);
      const std::string& text = lines[i];
      std::vector<std::string> t = tools::Tokenize(text, false);
      if (t.empty() || t[0][0] == '#') continue;
      if (t[0] == "title") {
        // The title is cut from the raw line between its first and last quote, so it keeps its
        // spaces and may contain quotes. With a single quote both searches find the same place,
        // which is an error; "" gives an empty title.
        size_t start = text.find('"'), end = text.rfind('"');
        if (start == std::string::npos || end == start) Error("'title \"TEXT\"'");
        score.title = text.substr(start + 1, end - start - 1);
        if (score.title.size() > kModTitleBytes) Error("the title has at most 20 characters");
      } else if (t[0] == "channels") {
        // The channel count sizes a pattern's cells when the pattern starts, so it must not change
        // after that.
        if (channelsFixed) Error("'channels' comes before the first pattern, once");
        if (t.size() != 2 || (t[1] != "4" && t[1] != "6" && t[1] != "8")) {
          Error("'channels 4', 'channels 6' or 'channels 8'");
        }
        score.channels = std::stoi(t[1]);
      } else if (t[0] == "order") {
        // Several 'order' lines add up to one list, and the length is checked after each of them.
        // Whether the patterns exist can be checked after the last line at the earliest, as the
        // order may come before them.
        for (size_t k = 1; k < t.size(); ++k) score.order.push_back(Whole(t[k], 0, 127));
        if (score.order.empty() || score.order.size() > kModOrderListEntries) {
          Error("the order list holds 1..128 entries");
        }
      } else if (t[0] == "pattern") {
        if (t.size() != 2) Error("'pattern NUMBER'");
        int number = Whole(t[1], 0, 127);
        if (score.patterns.count(number)) Error("pattern " + t[1] + " is written twice");
        channelsFixed = true;
        pattern = &score.patterns[number];
        pattern->assign(static_cast<size_t>(kModPatternRows * score.channels), Cell{});
        // With -1 as the last row, row 00 is accepted first. Rows may be skipped and stay empty,
        // but one that repeats or goes back is refused.
        lastRow = -1;
      } else if (t[0].size() == 2 && std::isdigit(static_cast<unsigned char>(t[0][0])) &&
                 std::isdigit(static_cast<unsigned char>(t[0][1]))) {
        if (!pattern) Error("a row before the first 'pattern'");
        int row = Whole(t[0], 0, 63);
        if (row <= lastRow) Error("rows go down the pattern in order");
        lastRow = row;
        ParseRow(text, *pattern, row, score.channels);
      } else {
        Error("unknown line '" + t[0] + "'");
      }
    }
    if (score.order.empty()) Error("the score has no 'order'");
    for (int p : score.order) {
      if (!score.patterns.count(p)) tools::Fail(path_ + ": the order list plays pattern " +
                                         std::to_string(p) + ", which is not written");
    }
    return score;
  }

 private:
  [[noreturn]] void Error(const std::string& message) const {
    tools::Fail(path_ + ":" + std::to_string(line_) + ": " + message);
  }

  // Base 10 is given so that "08" reads as 8 and not as a broken octal number. The whole token
  // must be used up, and a number too big for long comes back from strtol as the limit of its
  // range, so the range test refuses it too.
  int Whole(const std::string& token, int low, int high) const {
    char* end = nullptr;
    long value = std::strtol(token.c_str(), &end, 10);
    if (end == token.c_str() || *end != '\0' || value < low || value > high) {
      Error("'" + token + "' is not a number in " + std::to_string(low) + ".." + std::to_string(high));
    }
    return static_cast<int>(value);
  }

  // Splits the text after the first bar, which drops the row number. Every further bar starts a
  // new piece, even an empty one, so empty cells keep their place.
  void ParseRow(const std::string& text, std::vector<Cell>& pattern, int row, int channels) {
    std::vector<std::string> cells;
    size_t start = text.find('|');
    if (start == std::string::npos) Error("a row's cells are separated by '|'");
    std::string rest = text.substr(start + 1);
    size_t from = 0;
    while (true) {
      size_t bar = rest.find('|', from);
      cells.push_back(rest.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
      if (bar == std::string::npos) break;
      from = bar + 1;
    }
    // With 4 channels, "00 | C-2 01 ... | | | |" gives five pieces, and the blank fifth is
    // dropped. Without the closing bar there are four, and the blank fourth is kept as an empty
    // cell, because the count already fits.
    if (!cells.empty() && tools::Tokenize(cells.back(), false).empty() &&
        static_cast<int>(cells.size()) == channels + 1) {
      cells.pop_back();  // a closing '|'
    }
    if (static_cast<int>(cells.size()) != channels) {
      Error("the row has " + std::to_string(cells.size()) + " cells, the song " +
            std::to_string(channels) + " channels");
    }
    for (int c = 0; c < channels; ++c) {
      pattern[static_cast<size_t>(row * channels + c)] = ParseCell(cells[static_cast<size_t>(c)]);
    }
  }

  // A blank piece is an empty cell; anything else needs all three parts, with dots or dashes for
  // what is left out.
  Cell ParseCell(const std::string& text) const {
    std::vector<std::string> t = tools::Tokenize(text, false);
    Cell cell;
    if (t.empty()) return cell;
    if (t.size() != 3) Error("a cell is 'NOTE INS EFFECT', e.g. 'C-2 01 ...' or '--- .. A02'");
    const std::string& note = t[0];
    if (note != "---" && note != "...") {
      static const char* kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                       "F#", "G-", "G#", "A-", "A#", "B-"};
      int semitone = -1;
      for (int k = 0; k < 12; ++k) {
        if (note.size() == 3 && note.compare(0, 2, kNames[k]) == 0) semitone = k;
      }
      // The semitone test comes first: it is negative unless the token has three characters, so
      // note[2] is not read from a shorter one. F#3 gives semitone 6 and index 2 * 12 + 6 = 30,
      // period 151.
      if (semitone < 0 || note[2] < '1' || note[2] > '4') Error("'" + note + "' is no note C-1..B-4");
      cell.period = kPeriods[static_cast<size_t>((note[2] - '1') * 12 + semitone)];
    }
    if (t[1] != "..") cell.instrument = static_cast<uint8_t>(Whole(t[1], 1, kModInstruments31));
    if (t[2] != "...") {
      unsigned value = 0;
      if (t[2].size() != 3 || std::sscanf(t[2].c_str(), "%3x", &value) != 1 ||
          !std::isxdigit(static_cast<unsigned char>(t[2][2]))) {
        Error("'" + t[2] + "' is no effect; write three hexadecimal digits like A04");
      }
      // The first digit is the effect and the other two its parameter: A04 becomes effect 0xA with
      // parameter 0x04. The effect thus fits the half byte WriteModule leaves for it.
      cell.effect = static_cast<uint8_t>(value >> 8);
      cell.param = static_cast<uint8_t>(value & 0xFF);
    }
    return cell;
  }

  std::string path_;
  int line_ = 0;
};

// Appends the low 16 bits with the high byte first, the byte order of words in a MOD file.
void PutWord(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// Appends the parts in file order: title, 31 instrument records, order list, tag, patterns,
// samples. Nothing marks where a part begins, so each must have its exact size, and unused
// instruments still get a record.
std::vector<uint8_t> WriteModule(const Score& score, const std::vector<tools::Instrument>& instruments,
                                 const std::string& instrumentsPath) {
  std::vector<uint8_t> out(kModTitleBytes, 0);
  // The copy relies on the parser's limit on the title length; the instrument names below rely on
  // DefinitionParser in the same way. Shorter texts stay padded with zeros.
  std::memcpy(out.data(), score.title.data(), score.title.size());
  std::array<const tools::Instrument*, size_t{kModInstruments31} + 1> byNumber{};  // by number 1..31
  for (const tools::Instrument& instrument : instruments) {
    byNumber[static_cast<size_t>(instrument.number)] = &instrument;
  }
  for (int n = 1; n <= kModInstruments31; ++n) {
    const tools::Instrument* instrument = byNumber[static_cast<size_t>(n)];
    std::array<uint8_t, kModInstrumentNameBytes> name{};
    if (instrument) std::memcpy(name.data(), instrument->name.data(), instrument->name.size());
    out.insert(out.end(), name.begin(), name.end());
    uint32_t length = instrument ? static_cast<uint32_t>(instrument->data.size()) : 0;
    // Lengths and loop points are stored in words of two bytes. Halving loses nothing, because the
    // synthesizer accepts even sample counts only.
    PutWord(out, length / 2);
    out.push_back(instrument ? instrument->finetune : 0);
    out.push_back(instrument ? instrument->volume : 0);
    PutWord(out, instrument && instrument->loopLength ? instrument->loopStart / 2 : 0);
    // A sample without a loop is written with loop start 0 and a loop length of one word, the MOD
    // convention for "no loop".
    PutWord(out, instrument && instrument->loopLength ? instrument->loopLength / 2 : 1);
  }
  out.push_back(static_cast<uint8_t>(score.order.size()));
  out.push_back(127);
  std::array<uint8_t, kModOrderListEntries> order{};
  int highest = 0;
  for (size_t i = 0; i < score.order.size(); ++i) {
    order[i] = static_cast<uint8_t>(score.order[i]);
    highest = std::max(highest, score.order[i]);
  }
  out.insert(out.end(), order.begin(), order.end());
  // A channel count added to the parser needs a tag here as well, as the result is dereferenced at
  // once.
  const char* tag = ModTagOfChannels(static_cast<uint8_t>(score.channels))->tag;
  out.insert(out.end(), tag, tag + kModTagBytes);
  // A player finds a pattern by its position, so gaps below the highest played number are filled
  // with empty patterns. An order of 0 and 3 writes patterns 0 to 3, while a written pattern 5
  // that is not played is left out.
  for (int p = 0; p <= highest; ++p) {
    auto it = score.patterns.find(p);
    for (int i = 0; i < int{kModPatternRows} * score.channels; ++i) {
      Cell cell = it == score.patterns.end() ? Cell{} : it->second[static_cast<size_t>(i)];
      if (cell.instrument && !byNumber[cell.instrument]) {
        tools::Fail(instrumentsPath + ": pattern " + std::to_string(p) + " plays instrument " +
                    std::to_string(cell.instrument) + ", which is not defined");
      }
      // The instrument number is split over two bytes. Instrument 31 (0x1F), period 856 (0x358)
      // and effect A04 give the bytes 13 58 FA 04.
      out.push_back(static_cast<uint8_t>((cell.instrument & 0xF0) | (cell.period >> 8)));
      out.push_back(static_cast<uint8_t>(cell.period & 0xFF));
      out.push_back(static_cast<uint8_t>(((cell.instrument & 0x0F) << 4) | cell.effect));
      out.push_back(cell.param);
    }
  }
  // Samples follow in the order of their records, as a player finds each one by adding up the
  // lengths before it.
  for (int n = 1; n <= kModInstruments31; ++n) {
    if (const tools::Instrument* instrument = byNumber[static_cast<size_t>(n)]) {
      for (int8_t v : instrument->data) out.push_back(static_cast<uint8_t>(v));
    }
  }
  return out;
}

}  // namespace

// The output is written last, after the module has passed CheckModule, so an error in the score or
// the instruments leaves an existing OUT.mod as it was.
int main(int argc, char** argv) {
  const tools::ToolInfo info{
      "sammalkuu-songgen", "SCORE.txt INSTRUMENTS.txt OUT.mod",
      "Synthesizes the instruments of INSTRUMENTS.txt, reads the tracker score\n"
      "SCORE.txt and writes the song as a MOD file (tag 6CHN for six channels)."};
  std::vector<std::string> args = tools::ParseCommandLine(info, argc, argv, 3, 3);
  Score score = ScoreParser(args[0]).Parse();
  std::vector<tools::Instrument> instruments = tools::SynthesizeInstruments(args[1]);
  std::vector<uint8_t> module = WriteModule(score, instruments, args[1]);
  std::string problem = tools::CheckModule(module);
  if (!problem.empty()) tools::Fail("the song does not fit the player: " + problem);
  tools::WriteBinaryFile(args[2], module);
  return 0;
}
