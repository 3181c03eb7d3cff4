/*
 * Collects a song's parts in memory and lays them out as one MOD image: header, patterns, then
 * sample bytes. The setters only store values and return the builder for chaining; Build computes
 * the layout from what is stored when it is called. SampleOffset uses the same size helpers, so
 * its answer fits the image only if nothing that affects sizes changes in between. A wider channel
 * count has to be set before cells are put into the added channels.
 */
#include "support/mod_builder.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace test {

namespace {

int ChannelsOfTag(const std::string& tag) {
  if (tag.size() != 4) return 4;
  if (tag[1] == 'C' && tag[2] == 'H' && tag[3] == 'N' && tag[0] >= '1' && tag[0] <= '9') {
    return tag[0] - '0';
  }
  if (tag[2] == 'C' && tag[3] == 'H' && tag[0] == '1' && tag[1] >= '0' && tag[1] <= '6') {
    return 10 + tag[1] - '0';
  }
  return 4;
}

// Words are stored high byte first: 428 is 0x01AC and becomes 01 AC.
void PutWord(std::vector<uint8_t>& out, size_t at, uint16_t word) {
  out[at] = static_cast<uint8_t>(word >> 8);
  out[at + 1] = static_cast<uint8_t>(word & 0xFF);
}

}  // namespace

// The channel count is read from tag_, not from the parameter, which has been moved from by then.
// This relies on tag_ being declared before channels_.
ModBuilder::ModBuilder(std::string tag)
    : tag_(std::move(tag)), instrumentCount_(31), channels_(ChannelsOfTag(tag_)) {
  assert(tag_.size() == 4);
}

// The tag passed here only satisfies the constructor's length check. The empty tag_ then makes
// Build write none.
ModBuilder ModBuilder::Untagged() {
  ModBuilder builder("M.K.");
  builder.tag_.clear();
  builder.instrumentCount_ = 15;
  builder.channels_ = 4;
  return builder;
}

// 20 title bytes, 30 per instrument, 2 and 128 for the song length and orders, and 4 for the tag:
// 20 + 930 + 130 + 4 = 1084. With 15 instruments and no tag it is 20 + 450 + 130 = 600.
uint32_t ModBuilder::HeaderBytes() const { return instrumentCount_ == 31 ? 1084 : 600; }

ModBuilder& ModBuilder::Channels(int channels) {
  channels_ = channels;
  return *this;
}

ModBuilder& ModBuilder::SongLength(uint8_t length) {
  songLength_ = length;
  return *this;
}

ModBuilder& ModBuilder::Order(int position, uint8_t pattern) {
  assert(position >= 0 && position < 128);
  orders_[position] = pattern;
  return *this;
}

ModBuilder& ModBuilder::Orders(std::initializer_list<uint8_t> list) {
  assert(list.size() <= 128);
  // Entries left from an earlier call would still count towards the number of patterns in the
  // file.
  std::fill(std::begin(orders_), std::end(orders_), uint8_t{0});
  std::copy(list.begin(), list.end(), orders_);
  songLength_ = static_cast<uint8_t>(list.size());
  return *this;
}

ModBuilder& ModBuilder::PatternsInFile(int count) {
  patternsInFile_ = count;
  return *this;
}

ModBuilder& ModBuilder::Instrument(int n, const ModInstrument& instrument) {
  assert(n >= 1 && n <= instrumentCount_);
  instruments_[n] = instrument;
  return *this;
}

// The instrument number is split around the period: period 0x1AC, instrument 0x12, effect 0xD and
// parameter 0 become 11 AC 2D 00.
ModBuilder& ModBuilder::Cell(int pattern, int row, int channel, const ModCell& cell) {
  return RawCell(pattern, row, channel,
                 static_cast<uint8_t>((cell.instrument & 0xF0) | ((cell.period >> 8) & 0x0F)),
                 static_cast<uint8_t>(cell.period & 0xFF),
                 static_cast<uint8_t>(((cell.instrument & 0x0F) << 4) | (cell.effect & 0x0F)),
                 cell.param);
}

ModBuilder& ModBuilder::RawCell(int pattern, int row, int channel, uint8_t b0, uint8_t b1,
                                uint8_t b2, uint8_t b3) {
  assert(row >= 0 && row < 64 && channel >= 0 && channel < channels_);
  cells_[{pattern, row, channel}] = {b0, b1, b2, b3};
  return *this;
}

uint16_t ModBuilder::LengthWords(int n) const {
  const ModInstrument& instrument = instruments_[n];
  if (instrument.lengthWords) return *instrument.lengthWords;
  // An odd byte count rounds up: 1001 bytes make 501 words.
  return static_cast<uint16_t>((instrument.data.size() + 1) / 2);
}

// Unset entries are 0, so pattern 0 is normally counted; the result is 0 only if all entries are
// 128 or more.
int ModBuilder::PatternCountInFile() const {
  if (patternsInFile_) return *patternsInFile_;
  int highest = -1;
  for (uint8_t entry : orders_) {
    if (entry < 128) highest = std::max(highest, int{entry});
  }
  return highest + 1;
}

uint32_t ModBuilder::SampleOffset(int n) const {
  uint32_t offset = HeaderBytes() + uint32_t(PatternCountInFile()) * PatternBytes();
  for (int i = 1; i < n; ++i) offset += 2u * LengthWords(i);
  return offset;
}

std::vector<uint8_t> ModBuilder::Build() const {
  std::vector<uint8_t> out(HeaderBytes(), 0);
  std::memcpy(out.data(), "sammalkuu test song", 19);
  for (int n = 1; n <= instrumentCount_; ++n) {
    const ModInstrument& instrument = instruments_[n];
    const size_t h = 20 + 30 * size_t(n - 1);
    std::memcpy(&out[h], instrument.name.data(), std::min<size_t>(instrument.name.size(), 22));
    PutWord(out, h + 22, LengthWords(n));
    out[h + 24] = instrument.finetune;
    out[h + 25] = instrument.volume;
    PutWord(out, h + 26, instrument.loopStartWords);
    PutWord(out, h + 28, instrument.loopLengthWords);
  }
  const size_t songLengthAt = 20 + 30 * size_t(instrumentCount_);
  out[songLengthAt] = songLength_;
  out[songLengthAt + 1] = 0x7F;
  std::memcpy(&out[songLengthAt + 2], orders_, sizeof orders_);
  // Offset 1080 exists only in the 31-instrument header; the untagged one ends at 600.
  if (!tag_.empty()) std::memcpy(&out[1080], tag_.data(), 4);

  const int patternCount = PatternCountInFile();
  const size_t patternStart = out.size();
  out.resize(patternStart + size_t(patternCount) * PatternBytes(), 0);
  for (const auto& [key, bytes] : cells_) {
    const auto [pattern, row, channel] = key;
    // Such a cell has no place in the file, and its offset would lie past the pattern data.
    if (pattern >= patternCount) continue;
    const size_t at = patternStart + size_t(pattern) * PatternBytes() +
                      (size_t(row) * size_t(channels_) + size_t(channel)) * 4;
    std::copy(bytes.begin(), bytes.end(), &out[at]);
  }

  for (int n = 1; n <= instrumentCount_; ++n) {
    const ModInstrument& instrument = instruments_[n];
    const size_t bytes = 2 * size_t{LengthWords(n)};
    const size_t at = out.size();
    // The zeros added here are the padding for odd data and for a stored length beyond the data.
    out.resize(at + bytes, 0);
    std::copy_n(instrument.data.begin(), std::min(bytes, instrument.data.size()), &out[at]);
  }
  return out;
}

// 4096 is 80 more than a multiple of 251, so each block starts 80 values further on, where a plain
// byte count would repeat.
std::vector<uint8_t> SampleRamp(size_t n, uint8_t first) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((first + i) % 251);
  return bytes;
}

}  // namespace test
