#include "tools/asset_checks.h"

#include <cstring>

namespace tools {

std::string CheckRixPicture(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != kRixBytes) {
    return "a RIX3 picture is " + std::to_string(kRixBytes) + " bytes, this one is " +
           std::to_string(bytes.size());
  }
  if (std::memcmp(bytes.data(), "RIX3", 4) != 0) return "the signature is not \"RIX3\"";
  unsigned width = bytes[4] | (bytes[5] << 8);
  unsigned height = bytes[6] | (bytes[7] << 8);
  if (width != 320 || height != 200) {
    return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
           ", not 320 x 200";
  }
  if (bytes[8] != 0xAF) return "the palette type is not 0xAF (256 VGA colours)";
  if (bytes[9] != 0x00) return "the storage type is not 0x00 (plain pixels)";
  for (size_t i = kRixPaletteOffset; i < kRixPixelOffset; ++i) {
    if (bytes[i] > 63) return "palette byte " + std::to_string(i - kRixPaletteOffset) +
                              " is above 63";
  }
  return {};
}

std::string CheckModule(const std::vector<uint8_t>& bytes) {
  if (bytes.size() > kMaxSongBytes) {
    return "the song is " + std::to_string(bytes.size()) + " bytes; at most " +
           std::to_string(kMaxSongBytes) + " fit the loader";
  }
  if (bytes.size() < 600) return "the song is too short for a MOD header";
  size_t instruments = 15;
  size_t channels = 4;
  size_t headerBytes = 600;
  if (bytes.size() >= 1084) {
    std::string tag(reinterpret_cast<const char*>(&bytes[1080]), 4);
    if (tag == "M.K." || tag == "M!K!") {
      channels = 4;
    } else if (tag == "6CHN" || tag == "7CHN" || tag == "8CHN") {
      channels = static_cast<size_t>(tag[0] - '0');
    } else if ((tag[1] == 'C' && tag[2] == 'H' && tag[3] == 'N') ||
               (tag[2] == 'C' && tag[3] == 'H')) {
      return "the tag \"" + tag + "\" names more channels than the player drives (8)";
    }
    if (tag == "M.K." || tag == "M!K!" || channels != 4) {
      instruments = 31;
      headerBytes = 1084;
    }
  }
  size_t ordersAt = instruments == 31 ? 952 : 472;
  unsigned highest = 0;
  for (size_t i = 0; i < 128; ++i) {
    unsigned entry = bytes[ordersAt + i];
    if (entry >= 128) return "order entry " + std::to_string(i) + " is " +
                             std::to_string(entry) + "; entries must be below 128";
    if (entry > highest) highest = entry;
  }
  size_t total = headerBytes + (highest + 1) * 64 * channels * 4;
  for (size_t n = 0; n < instruments; ++n) {
    size_t at = 20 + 30 * n + 22;
    total += 2 * static_cast<size_t>((bytes[at] << 8) | bytes[at + 1]);
  }
  if (total > bytes.size()) {
    return "the header promises " + std::to_string(total) + " bytes of patterns and samples, "
           "the file holds " + std::to_string(bytes.size());
  }
  return {};
}

}  // namespace tools
