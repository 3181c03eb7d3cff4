// The MOD header as the Amiga trackers wrote it: 31 instrument headers, the
// song length, the order list and a four-byte tag naming the channel count,
// or, in the older untagged files, 15 instrument headers and four channels.
#include "modload/module_header.h"

#include <cstring>

#include "modload/load_state.h"
#include "modload/mod_format.h"
#include "modload/pattern_conversion.h"

uint8_t instrumentCount;
uint8_t channelCount;
uint8_t songLength;

namespace {

constexpr uint8_t kFinetuneMask = 0x0F;
constexpr uint16_t kShortestLoopBytes = 3;

uint16_t BigEndianWord(uint32_t offset) {
  return static_cast<uint16_t>(loadBuffer[offset] << 8 | loadBuffer[offset + 1]);
}

}  // namespace

void ReadModuleHeader(MemoryStream& stream) {
  instrumentCount = kModInstruments31;
  uint8_t channels = ModTagChannels(&loadBuffer[kModTagOffset]);
  if (channels == 0) {
    channels = kModUntaggedChannels;
    instrumentCount = kModInstruments15;
  }
  if (channels > kModMaxPlayedChannels) {
    loadError = kLoadErrorTooManyChannels;
    return;
  }
  if (instrumentCount == kModInstruments15) {
    std::memcpy(orders, &loadBuffer[kModOrderListOffset15], kModOrderListEntries);
    StreamSeek(stream, kModHeaderBytes15);
    songLength = loadBuffer[kModSongLengthOffset15];
  } else {
    songLength = loadBuffer[kModSongLengthOffset31];
    std::memcpy(orders, &loadBuffer[kModOrderListOffset31], kModOrderListEntries);
  }
  channelCount = channels;
}

void BuildInstrumentTable() {
  for (Instrument& record : instruments) {
    std::memset(record.name, 0, kModInstrumentNameBytes);
    record.length = 0;
    record.loopStart = 0;
    record.loopEnd = 0;
    record.finetune = 0;
    record.volume = 0;
  }
  for (uint32_t n = 1; n <= instrumentCount; ++n) {
    const uint32_t h = kModFirstInstrumentHeader + kModInstrumentHeaderBytes * (n - 1);
    Instrument& record = instruments[n];
    std::memcpy(record.name, &loadBuffer[h], kModInstrumentNameBytes);
    record.name[kModInstrumentNameBytes] = 0;
    // Lengths and loop values are stored in words; doubled in 16 bits, as
    // the format's own players do, so a sample is at most 65534 bytes.
    record.length = static_cast<uint16_t>(2 * BigEndianWord(h + kModSampleLengthField));
    // The player takes the finetune as the row of its 16 period tables and
    // the volume as an index into its 65-entry volume table: a stored value
    // beyond either keeps its low four bits or is limited to 64.
    record.finetune = static_cast<uint8_t>(loadBuffer[h + kModFinetuneField] & kFinetuneMask);
    const uint8_t volume = loadBuffer[h + kModVolumeField];
    record.volume = volume > kModMaxVolume ? kModMaxVolume : volume;
    record.loopStart = static_cast<uint16_t>(2 * BigEndianWord(h + kModLoopStartField));
    record.loopEnd = static_cast<uint16_t>(2 * BigEndianWord(h + kModLoopLengthField));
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
