// The MOD header as the Amiga trackers wrote it: 31 instrument headers, the
// song length, the order list and a four-byte tag naming the channel count,
// or, in the older untagged files, 15 instrument headers and four channels.
// Facts from the public descriptions of the format (Protracker's MOD layout).
#include "modload/module_header.h"

#include <cstring>

#include "modload/load_state.h"
#include "modload/pattern_conversion.h"

Instrument instruments[kInstrumentRecords];
int32_t sampleAddresses[kInstrumentRecords];
uint8_t instrumentCount;
uint8_t channelCount;
uint8_t songLength;

namespace {

constexpr uint32_t kTagOffset = 1080;
constexpr uint32_t kFirstInstrumentHeader = 20;
constexpr uint32_t kInstrumentHeaderBytes = 30;
constexpr uint32_t kInstrumentNameBytes = 22;
constexpr uint32_t kSongLengthOffset31 = 950;
constexpr uint32_t kOrderListOffset31 = 952;
constexpr uint32_t kSongLengthOffset15 = 470;
constexpr uint32_t kOrderListOffset15 = 472;
constexpr uint16_t kPatternDataOffset15 = 600;
constexpr uint32_t kOrderListEntries = 128;
constexpr uint8_t kMaxChannels = 8;
constexpr uint8_t kFinetuneMask = 0x0F;
constexpr uint8_t kMaxVolume = 64;
constexpr uint16_t kShortestLoopBytes = 3;

struct TagEntry {
  char tag[4];
  uint8_t channels;
};

// Looked up first row first; the channel counts above 8 are known so that
// they can be refused rather than read as a 4-channel song.
constexpr TagEntry kTags[] = {
    {{'M', '.', 'K', '.'}, 4},  {{'M', '!', 'K', '!'}, 4},  {{'6', 'C', 'H', 'N'}, 6},
    {{'7', 'C', 'H', 'N'}, 7},  {{'8', 'C', 'H', 'N'}, 8},  {{'9', 'C', 'H', 'N'}, 9},
    {{'1', '0', 'C', 'H'}, 10}, {{'1', '1', 'C', 'H'}, 11}, {{'1', '2', 'C', 'H'}, 12},
    {{'1', '3', 'C', 'H'}, 13}, {{'1', '4', 'C', 'H'}, 14}, {{'1', '5', 'C', 'H'}, 15},
    {{'1', '6', 'C', 'H'}, 16},
};

uint16_t BigEndianWord(uint32_t offset) {
  return static_cast<uint16_t>(loadBuffer[offset] << 8 | loadBuffer[offset + 1]);
}

}  // namespace

void ReadModuleHeader(MemoryStream& stream) {
  instrumentCount = 31;
  uint8_t channels = 0;
  for (const TagEntry& entry : kTags) {
    if (std::memcmp(&loadBuffer[kTagOffset], entry.tag, sizeof entry.tag) == 0) {
      channels = entry.channels;
      break;
    }
  }
  if (channels == 0) {
    channels = 4;
    instrumentCount = 15;
  }
  if (channels > kMaxChannels) {
    loadError = kLoadErrorTooManyChannels;
    return;
  }
  if (instrumentCount == 15) {
    std::memcpy(orders, &loadBuffer[kOrderListOffset15], kOrderListEntries);
    StreamSeek(stream, kPatternDataOffset15);
    songLength = loadBuffer[kSongLengthOffset15];
  } else {
    songLength = loadBuffer[kSongLengthOffset31];
    std::memcpy(orders, &loadBuffer[kOrderListOffset31], kOrderListEntries);
  }
  channelCount = channels;
}

void BuildInstrumentTable() {
  for (Instrument& record : instruments) {
    std::memset(record.name, 0, kInstrumentNameBytes);
    record.length = 0;
    record.loopStart = 0;
    record.loopEnd = 0;
    record.finetune = 0;
    record.volume = 0;
  }
  for (uint32_t n = 1; n <= instrumentCount; ++n) {
    const uint32_t h = kFirstInstrumentHeader + kInstrumentHeaderBytes * (n - 1);
    Instrument& record = instruments[n];
    std::memcpy(record.name, &loadBuffer[h], kInstrumentNameBytes);
    record.name[kInstrumentNameBytes] = 0;
    // Lengths and loop values are stored in words; doubled in 16 bits, as
    // the format's own players do, so a sample is at most 65534 bytes.
    record.length = static_cast<uint16_t>(2 * BigEndianWord(h + 22));
    // The player takes the finetune as the row of its 16 period tables and
    // the volume as an index into its 65-entry volume table: a stored value
    // beyond either keeps its low four bits or is limited to 64.
    record.finetune = static_cast<uint8_t>(loadBuffer[h + 24] & kFinetuneMask);
    record.volume = loadBuffer[h + 25] > kMaxVolume ? kMaxVolume : loadBuffer[h + 25];
    record.loopStart = static_cast<uint16_t>(2 * BigEndianWord(h + 26));
    record.loopEnd = static_cast<uint16_t>(2 * BigEndianWord(h + 28));
    if (record.loopEnd < kShortestLoopBytes) {
      record.loopEnd = 0;
      record.loopStart = 0;
    }
    record.loopEnd = static_cast<uint16_t>(record.loopEnd + record.loopStart);
    if (record.loopEnd > record.length) record.loopEnd = record.length;
    // A loop that starts at or behind the sample's end (or whose end wrapped
    // below its start in 16 bits) would run backwards on the card and make
    // the loop repair read card memory outside the sample: such a sample is
    // played once, as one that does not loop.
    if (record.loopEnd <= record.loopStart) {
      record.loopStart = 0;
      record.loopEnd = 0;
    }
  }
}

void ResetModuleHeaderData() {
  std::memset(instruments, 0, sizeof instruments);
  std::memset(sampleAddresses, 0, sizeof sampleAddresses);
  instrumentCount = 0;
  channelCount = 0;
  songLength = 0;
}
