// The MOD file as the Amiga trackers wrote it (Protracker's layout and its PC
// descendants), and the limits of the player that reads it. Facts from the
// public descriptions of the format. Shared by the loader, the tools that
// build and inspect songs, and the checks of the built-in song.
#pragma once

#include <cstdint>
#include <cstring>

// The 31-instrument header: 20-byte title, 31 instrument headers, song
// length, a byte the player ignores, 128 order entries, the 4-byte tag.
inline constexpr uint32_t kModTitleBytes = 20;
inline constexpr uint32_t kModFirstInstrumentHeader = 20;
inline constexpr uint32_t kModInstrumentHeaderBytes = 30;
inline constexpr uint32_t kModSongLengthOffset31 = 950;
inline constexpr uint32_t kModOrderListOffset31 = 952;
inline constexpr uint32_t kModTagOffset = 1080;
inline constexpr uint32_t kModTagBytes = 4;
inline constexpr uint32_t kModHeaderBytes = 1084;

// The older untagged header: 15 instrument headers, four channels, the
// patterns straight after the order list.
inline constexpr uint32_t kModSongLengthOffset15 = 470;
inline constexpr uint32_t kModOrderListOffset15 = 472;
inline constexpr uint32_t kModHeaderBytes15 = 600;

inline constexpr uint8_t kModInstruments31 = 31;
inline constexpr uint8_t kModInstruments15 = 15;
inline constexpr uint8_t kModUntaggedChannels = 4;

// Inside an instrument header; the words are big-endian and count 2 bytes.
inline constexpr uint32_t kModInstrumentNameBytes = 22;
inline constexpr uint32_t kModSampleLengthField = 22;
inline constexpr uint32_t kModFinetuneField = 24;
inline constexpr uint32_t kModVolumeField = 25;
inline constexpr uint32_t kModLoopStartField = 26;
inline constexpr uint32_t kModLoopLengthField = 28;
inline constexpr uint8_t kModMaxVolume = 64;

// Order list and patterns: every pattern up to the highest entry is stored,
// 64 rows of 4-byte cells, one cell per channel.
inline constexpr uint32_t kModOrderListEntries = 128;
inline constexpr uint8_t kModMaxPatterns = 128;  // an entry names pattern 0..127
inline constexpr uint32_t kModPatternRows = 64;
inline constexpr uint32_t kModCellBytes = 4;

// The loader's stream counts in 16 bits: a song is at most this long.
inline constexpr uint32_t kModMaxSongBytes = 65535;

// The most channels the player drives; a tag naming more is refused.
inline constexpr uint8_t kModMaxPlayedChannels = 8;

struct ModTag {
  char tag[kModTagBytes];
  uint8_t channels;
};

// Looked up first row first; the channel counts above 8 are known so that
// they can be refused rather than read as a 4-channel song.
inline constexpr ModTag kModTags[] = {
    {{'M', '.', 'K', '.'}, 4},  {{'M', '!', 'K', '!'}, 4},  {{'6', 'C', 'H', 'N'}, 6},
    {{'7', 'C', 'H', 'N'}, 7},  {{'8', 'C', 'H', 'N'}, 8},  {{'9', 'C', 'H', 'N'}, 9},
    {{'1', '0', 'C', 'H'}, 10}, {{'1', '1', 'C', 'H'}, 11}, {{'1', '2', 'C', 'H'}, 12},
    {{'1', '3', 'C', 'H'}, 13}, {{'1', '4', 'C', 'H'}, 14}, {{'1', '5', 'C', 'H'}, 15},
    {{'1', '6', 'C', 'H'}, 16},
};

// The channel count that the four tag bytes name, 0 for an untagged file.
inline uint8_t ModTagChannels(const void* tagBytes) {
  for (const ModTag& entry : kModTags) {
    if (std::memcmp(tagBytes, entry.tag, kModTagBytes) == 0) return entry.channels;
  }
  return 0;
}

// The first tag that names a channel count, nullptr for a count no tag names.
inline const ModTag* ModTagOfChannels(uint8_t channelTotal) {
  for (const ModTag& entry : kModTags) {
    if (entry.channels == channelTotal) return &entry;
  }
  return nullptr;
}
