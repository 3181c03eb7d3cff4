/*
 * Builds JSON by appending to strings: text goes through JsonString, numbers go in bare. A song's
 * view takes two steps, because the pattern tables are valid only while the song is loaded:
 * LoadedPatternRows copies them out as strings, and SongViewJson takes its patterns from that copy
 * alone.
 */
#include "host/web/page_json.h"

#include <algorithm>
#include <cstdio>

#include "host/core/song_text.h"
#include "modload/mod_format.h"
#include "modload/pattern_conversion.h"

namespace host {

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      json += escaped;
    } else {
      // Bytes from 0x80 up also land here unchanged, thanks to the unsigned cast in the test
      // above, so the result is UTF-8 only if text is.
      json += c;
    }
  }
  return json + '"';
}

std::string TimelineJson(const RunTimeline& timeline) {
  std::string json = "{\"lastFrameNs\":" + std::to_string(timeline.lastFrameTime) + ",\"marks\":[";
  for (size_t i = 0; i < timeline.marks.size(); ++i) {
    if (i > 0) json += ',';
    json += "{\"part\":" + JsonString(PartName(timeline.marks[i].part)) +
            ",\"timeNs\":" + std::to_string(timeline.marks[i].time) + "}";
  }
  return json + "]}";
}

std::vector<std::vector<std::string>> LoadedPatternRows(uint8_t channels) {
  // One entry for each pattern number, so a missing pattern leaves an empty list and the numbers
  // in orders still fit as indexes.
  std::vector<std::vector<std::string>> rows(patternCount);
  const int shown = std::min<int>(channels, kPatternChannels);
  for (size_t p = 0; p < rows.size(); ++p) {
    if (patterns[p] == nullptr) continue;
    for (int r = 0; r < kPatternRows; ++r) {
      std::string line;
      for (int c = 0; c < shown; ++c) {
        if (c > 0) line += " | ";
        line += CellText(patterns[p]->cells[r][c]);
      }
      rows[p].push_back(std::move(line));
    }
  }
  return rows;
}

std::string SongViewJson(const ModPlayOutcome& loaded, const std::vector<uint8_t>& song,
                         const std::vector<std::vector<std::string>>& patternRows, machine::VirtualTime passNs,
                         bool passEnded) {
  std::string json =
      "{\"title\":" + JsonString(PrintableText(song.data(), std::min<size_t>(kModTitleBytes, song.size()))) +
      ",\"channels\":" + std::to_string(loaded.channelCount) + ",\"instruments\":[";
  // Instruments count from 1, so the first name in the JSON list, at index 0, is instrument 1.
  for (int n = 1; n <= loaded.instrumentCount && n < kInstrumentRecords; ++n) {
    if (n > 1) json += ',';
    json += JsonString(
        PrintableText(reinterpret_cast<const uint8_t*>(loaded.instruments[n].name), kModInstrumentNameBytes));
  }
  json += "],\"orders\":[";
  // A song length beyond the order list is cut to its entries.
  const unsigned entries = std::min<unsigned>(loaded.songLength, kModOrderListEntries);
  for (unsigned i = 0; i < entries; ++i) json += (i > 0 ? "," : "") + std::to_string(loaded.orders[i]);
  json += "],\"patterns\":[";
  for (size_t p = 0; p < patternRows.size(); ++p) {
    if (p > 0) json += ',';
    json += '[';
    for (size_t r = 0; r < patternRows[p].size(); ++r) json += (r > 0 ? "," : "") + JsonString(patternRows[p][r]);
    json += ']';
  }
  json += "],\"passNs\":" + std::to_string(passNs) + ",\"passEnded\":" + (passEnded ? "true" : "false") + "}";
  return json;
}

}  // namespace host
