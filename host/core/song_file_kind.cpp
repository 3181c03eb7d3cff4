#include "host/core/song_file_kind.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "host/core/text_line.h"
#include "modload/mod_format.h"

namespace host {

namespace {

// A format's mark: these bytes at this offset, from the format's public
// description.
struct Signature {
  uint32_t offset;
  std::string_view bytes;
  const char* what;
};

using namespace std::string_view_literals;

// Looked up in this order: the longer marks of one offset before the shorter.
constexpr Signature kSignatures[] = {
    {0, "Extended Module: "sv, "an XM module"},
    {44, "SCRM"sv, "an S3M module"},
    {0, "IMPM"sv, "an IT module"},
    {0, "MTM"sv, "an MTM module"},
    {0, "MMD0"sv, "a MED module"},
    {0, "MMD1"sv, "a MED module"},
    {0, "MMD2"sv, "a MED module"},
    {0, "MMD3"sv, "a MED module"},
    {0, "MMDC"sv, "a MED module"},
    {0, "MED\x04"sv, "a MED module"},
    {0, "OKTASONG"sv, "an Oktalyzer module"},
    {0, "FAR\xFE"sv, "a Farandole module"},
    {0, "MAS_UTrack_V00"sv, "an UltraTracker module"},
    {0, "ASYLUM Music Format"sv, "an ASYLUM module"},
    {0, "AMF"sv, "an AMF module"},
    {0, "DBM0"sv, "a DigiBooster Pro module"},
    {0, "DIGI Booster module"sv, "a DigiBooster module"},
    {0, "PSM "sv, "a PSM module"},
    {0, "PSM\xFE"sv, "a PSM module"},
    {44, "PTMF"sv, "a PTM module"},
    {0, "DMDL"sv, "an MDL module"},
    {60, "IM10"sv, "an IMF module"},
    {0, "GDM\xFE"sv, "a GDM module"},
    {0, "DDMF"sv, "a DMF module"},
    {0, "MT20"sv, "an MT2 module"},
    {0, "Extreme"sv, "an AMS module"},
    {0, "AMShdr\x1A"sv, "an AMS module"},
    {0, "MO3"sv, "an MO3 module"},
    {0, "DSM\x10"sv, "a DSM module"},
    {0, "SymM"sv, "a Symphonie module"},
    {0, "\xC1\x83\x2A\x9E"sv, "an Unreal music package"},
    {0, "MThd"sv, "a MIDI file"},
    {0, "\x1F\x8B"sv, "a gzip file"},
    {0, "PK\x03\x04"sv, "a zip archive"},
    {0, "PK\x05\x06"sv, "a zip archive"},
    {0, "BZh"sv, "a bzip2 file"},
    {0, "\xFD" "7zXZ\x00"sv, "an xz file"},
    {0, "7z\xBC\xAF\x27\x1C"sv, "a 7-Zip archive"},
    {0, "Rar!\x1A\x07"sv, "a RAR archive"},
    {0, "\x28\xB5\x2F\xFD"sv, "a zstd file"},
    {0, "PP20"sv, "a PowerPacker file"},
    {0, "XPKF"sv, "an XPK-packed file"},
    {0, "ID3"sv, "an MP3 file"},
    {0, "OggS"sv, "an Ogg file"},
    {0, "fLaC"sv, "a FLAC file"},
    {0, "\x89PNG"sv, "a PNG picture"},
    {0, "\xFF\xD8\xFF"sv, "a JPEG picture"},
    {0, "GIF8"sv, "a GIF picture"},
    {0, "\x7F" "ELF"sv, "an ELF program"},
    {0, "%PDF"sv, "a PDF document"},
};

bool HasAt(std::span<const uint8_t> head, uint32_t offset, std::string_view bytes) {
  return head.size() >= offset + bytes.size() && std::memcmp(head.data() + offset, bytes.data(), bytes.size()) == 0;
}

// The containers whose kind is told by a second mark inside them.
const char* ContainerKind(std::span<const uint8_t> head) {
  if (HasAt(head, 0, "RIFF")) {
    if (HasAt(head, 8, "WAVE")) return "a WAV file";
    if (HasAt(head, 8, "DSMF")) return "a DSM module";
    return "a RIFF file";
  }
  if (HasAt(head, 0, "FORM")) return HasAt(head, 8, "8SVX") ? "an IFF 8SVX sample" : "an IFF file";
  // Scream Tracker 2: its tracker's name at 20, the end-of-text mark at 28
  // and the file type 2 (a module) at 29.
  if ((HasAt(head, 20, "!Scream!") || HasAt(head, 20, "BMOD2STM")) && head.size() > 29 && head[28] == 0x1A &&
      head[29] == 2) {
    return "an STM module";
  }
  // LHA: the method "-lh?-" or "-lz?-" after the header's size and sum.
  if (head.size() >= 7 && head[2] == '-' && head[3] == 'l' && (head[4] == 'h' || head[4] == 'z') && head[6] == '-') {
    return "an LHA archive";
  }
  // Composer 669 and its extended form: the two letters, then a 108-byte
  // message, the count of samples (at most 64) and of patterns (at most 128).
  if ((HasAt(head, 0, "if") || HasAt(head, 0, "JN")) && head.size() > 0x6F && head[0x6E] <= 64 &&
      head[0x6F] <= 128) {
    return "a 669 module";
  }
  return nullptr;
}

bool ControlCharacter(uint8_t byte) { return (byte < 0x20 && byte != 0) || byte == 0x7F; }

// Text: no byte 0 and no control character but the line and page breaks
// and tabs; UTF-8 and other 8-bit letters are text too.
bool IsText(std::span<const uint8_t> head) {
  return std::all_of(head.begin(), head.end(), [](uint8_t byte) {
    return byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f' || (byte >= 0x20 && byte != 0x7F);
  });
}

// A name field up to its first byte 0, the rest being the tracker's padding
// (or, in old songs, whatever its memory held).
bool NameHasControlCharacters(const uint8_t* field, size_t bytes) {
  for (size_t i = 0; i < bytes && field[i] != 0; ++i) {
    if (ControlCharacter(field[i])) return true;
  }
  return false;
}

uint32_t Word(const uint8_t* at) { return uint32_t{at[0]} << 8 | at[1]; }

// The highest pattern an untagged song's order list may name: Soundtracker
// kept 64 patterns.
constexpr uint8_t kUntaggedMaxPattern = 63;
constexpr uint8_t kMaxFinetune = 15;
constexpr unsigned kMostNamesWithControls = 3;

// What in an untagged file no 15-instrument song can hold; empty when
// nothing. head holds at least the 600-byte header.
std::string UntaggedProblem(std::span<const uint8_t> head, uint64_t fileBytes) {
  const uint8_t* h = head.data();
  unsigned namesWithControls = NameHasControlCharacters(h, kModTitleBytes) ? 1 : 0;
  uint64_t sampleBytes = 0;
  for (uint32_t n = 1; n <= kModInstruments15; ++n) {
    const uint8_t* instrument = h + kModFirstInstrumentHeader + kModInstrumentHeaderBytes * (n - 1);
    if (NameHasControlCharacters(instrument, kModInstrumentNameBytes)) ++namesWithControls;
    if (instrument[kModVolumeField] > kModMaxVolume) {
      return FormatLine("instrument %u has volume %u, above 64", n, unsigned{instrument[kModVolumeField]});
    }
    if (instrument[kModFinetuneField] > kMaxFinetune) {
      return FormatLine("instrument %u has the finetune byte %u, above 15", n, unsigned{instrument[kModFinetuneField]});
    }
    sampleBytes += 2 * uint64_t{Word(instrument + kModSampleLengthField)};
  }
  // A song may carry an odd byte in a name or two; bytes of another kind
  // of file have them everywhere.
  if (namesWithControls >= kMostNamesWithControls) {
    return FormatLine("control characters stand in %u of its 16 names (the title and the instruments')",
                      namesWithControls);
  }
  const unsigned songLength = h[kModSongLengthOffset15];
  if (songLength == 0 || songLength > kModOrderListEntries) {
    return FormatLine("its song length is %u, outside 1 to 128", songLength);
  }
  unsigned patterns = 0;
  for (uint32_t i = 0; i < kModOrderListEntries; ++i) {
    const unsigned pattern = h[kModOrderListOffset15 + i];
    if (pattern > kUntaggedMaxPattern) {
      return FormatLine("order entry %u names pattern %u, above an untagged song's 63", i, pattern);
    }
    patterns = std::max(patterns, pattern + 1);
  }
  // A song cut short still plays what it holds; one that claims more than
  // twice its size is no song.
  const uint64_t claimed =
      kModHeaderBytes15 + uint64_t{patterns} * kModPatternRows * kModUntaggedChannels * kModCellBytes + sampleBytes;
  if (claimed > 2 * fileBytes) {
    return FormatLine("its patterns and samples would take %llu bytes, where the file has %llu",
                      static_cast<unsigned long long>(claimed), static_cast<unsigned long long>(fileBytes));
  }
  return "";
}

std::string NotAMod(const std::string& what) {
  return what + ", not a MOD song (" + std::string(kModOnlyNote) + ")";
}

}  // namespace

bool ForeignModTag(const uint8_t* tag) {
  static constexpr std::string_view kForeign[] = {"FLT4", "FLT8", "EXO4", "EXO8", "CD81", "CD61", "OKTA",
                                                  "OCTA", "M&K!", "N.T.", "FEST", "LARD", "NSMS"};
  const std::string_view text(reinterpret_cast<const char*>(tag), kModTagBytes);
  if (std::find(std::begin(kForeign), std::end(kForeign), text) != std::end(kForeign)) return true;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (digit(text[0]) && text.substr(1) == "CHN") return true;                                  // 2CHN, 4CHN, ...
  if (digit(text[0]) && digit(text[1]) && (text.substr(2) == "CH" || text.substr(2) == "CN")) return true;  // 32CH
  if (text.substr(0, 3) == "TDZ" && digit(text[3])) return true;
  if (text.substr(0, 2) == "FA" && digit(text[2]) && digit(text[3])) return true;
  return false;
}

std::string NotAModSong(std::span<const uint8_t> head, uint64_t fileBytes) {
  if (fileBytes == 0) return NotAMod("an empty file");
  // A tag that the MOD format knows decides: no other format puts it at 1080.
  if (head.size() >= kModHeaderBytes && ModTagChannels(head.data() + kModTagOffset) != 0) return "";
  for (const Signature& signature : kSignatures) {
    if (HasAt(head, signature.offset, signature.bytes)) return NotAMod(signature.what);
  }
  if (const char* kind = ContainerKind(head)) return NotAMod(kind);
  if (IsText(head)) return NotAMod("a text file");
  if (head.size() < kModHeaderBytes15) {
    return "not a MOD song: " +
           FormatLine("%llu bytes, shorter than the 600-byte header of an untagged song",
                      static_cast<unsigned long long>(fileBytes)) +
           " (" + std::string(kModOnlyNote) + ")";
  }
  const std::string problem = UntaggedProblem(head, fileBytes);
  if (problem.empty()) return "";
  if (head.size() >= kModHeaderBytes && ForeignModTag(head.data() + kModTagOffset)) {
    const std::string tag(reinterpret_cast<const char*>(head.data() + kModTagOffset), kModTagBytes);
    return "a MOD song with the tag \"" + tag +
           "\" of another tracker, which this player does not read (it knows M.K., M!K!, 6CHN, 7CHN and 8CHN, "
           "and untagged 15-instrument songs)";
  }
  return "not a MOD song: it has no tag of a 31-instrument song, and read as an untagged one, " + problem + " (" +
         std::string(kModOnlyNote) + ")";
}

}  // namespace host
