/*
 * Tests the bytes of a picture or a song against its format and returns the first problem found as
 * text. Both checks compare sizes before they read at fixed offsets, so the order of the tests
 * matters. The picture has one exact size and fixed header values; for the song, the tag decides
 * the header's layout, and the order list and sample lengths then give the size that the file must
 * at least have.
 */
#include "tools/asset_checks.h"

#include <cstring>

#include "assets/rix_format.h"
#include "modload/mod_format.h"

namespace tools {

std::string CheckRixPicture(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != kRixPictureBytes) {
    return "a RIX3 picture is " + std::to_string(kRixPictureBytes) + " bytes, this one is " +
           std::to_string(bytes.size());
  }
  if (std::memcmp(bytes.data(), kRixSignature, sizeof kRixSignature) != 0) {
    return "the signature is not \"RIX3\"";
  }
  // Little-endian: the bytes 0x40 0x01 make 0x140, which is 320.
  unsigned width = bytes[kRixWidthOffset] | (bytes[kRixWidthOffset + 1] << 8);
  unsigned height = bytes[kRixHeightOffset] | (bytes[kRixHeightOffset + 1] << 8);
  if (width != kRixWidth || height != kRixHeight) {
    return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
           ", not 320 x 200";
  }
  if (bytes[kRixPaletteTypeOffset] != kRixPaletteVga256) {
    return "the palette type is not 0xAF (256 VGA colours)";
  }
  if (bytes[kRixStorageTypeOffset] != kRixStoragePlain) {
    return "the storage type is not 0x00 (plain pixels)";
  }
  for (size_t i = kRixPaletteOffset; i < kRixPixelOffset; ++i) {
    if (bytes[i] > kRixMaxPaletteComponent) {
      return "palette byte " + std::to_string(i - kRixPaletteOffset) + " is above 63";
    }
  }
  return {};
}

std::string CheckModule(const std::vector<uint8_t>& bytes) {
  if (bytes.size() > kModMaxSongBytes) {
    return "the song is " + std::to_string(bytes.size()) + " bytes; at most " +
           std::to_string(kModMaxSongBytes) + " fit the loader";
  }
  // Guarantees the whole 15-instrument header, which is read below when there is no tag.
  if (bytes.size() < kModHeaderBytes15) return "the song is too short for a MOD header";
  size_t instruments = kModInstruments15;
  size_t channels = kModUntaggedChannels;
  size_t headerBytes = kModHeaderBytes15;
  size_t ordersAt = kModOrderListOffset15;
  // The tag is read as the loader reads it, so that the check passes exactly
  // the songs that the loader takes.
  if (bytes.size() >= kModHeaderBytes) {
    const uint8_t tagged = ModTagChannels(&bytes[kModTagOffset]);
    if (tagged > kModMaxPlayedChannels) {
      std::string tag(reinterpret_cast<const char*>(&bytes[kModTagOffset]), kModTagBytes);
      return "the tag \"" + tag + "\" names more channels than the player drives (8)";
    }
    // Zero means that no tag was recognised, and the 15-instrument layout set above stays. A tag
    // changes all four values together, since the longer instrument table also moves the order
    // list.
    if (tagged != 0) {
      channels = tagged;
      instruments = kModInstruments31;
      headerBytes = kModHeaderBytes;
      ordersAt = kModOrderListOffset31;
    }
  }
  unsigned highest = 0;
  // The whole list is scanned, whatever length the song gives itself, so an entry that is not
  // played can also raise the pattern count.
  for (size_t i = 0; i < kModOrderListEntries; ++i) {
    unsigned entry = bytes[ordersAt + i];
    if (entry >= kModMaxPatterns) {
      return "order entry " + std::to_string(i) + " is " + std::to_string(entry) +
             "; entries must be below 128";
    }
    if (entry > highest) highest = entry;
  }
  // Patterns count from 0, so a highest entry of 2 means three: with 4 channels, 3 x 64 x 4 x 4 =
  // 3072 bytes.
  size_t total = headerBytes + (highest + 1) * kModPatternRows * channels * kModCellBytes;
  for (size_t n = 0; n < instruments; ++n) {
    size_t at = kModFirstInstrumentHeader + kModInstrumentHeaderBytes * n + kModSampleLengthField;
    // Lengths are big-endian and in words: 0x01 0x2C is 300 words, 600 bytes.
    total += 2 * static_cast<size_t>((bytes[at] << 8) | bytes[at + 1]);
  }
  // Spare bytes after the last sample are accepted.
  if (total > bytes.size()) {
    return "the header promises " + std::to_string(total) + " bytes of patterns and samples, "
           "the file holds " + std::to_string(bytes.size());
  }
  return {};
}

}  // namespace tools
