/*
 * Puts into one clause why a session's song cannot play, or gives an empty string when nothing
 * stands against it. The loader's error comes first, then a card that did not answer, then too
 * little card memory; the first that applies is the answer, so a song with two problems names one.
 * The text comes from the outcome alone.
 */
#include "host/core/song_problem.h"

#include <cstdio>

#include "modload/loader.h"
#include "modload/mod_format.h"

namespace host {

namespace {

std::string Format(const char* format, auto... values) {
  char line[200];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

std::string TagText(const uint8_t (&tag)[4]) {
  std::string text;
  for (uint8_t byte : tag) text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
  return text;
}

}  // namespace

std::string SongProblemText(const SessionOutcome& outcome) {
  switch (outcome.loadError) {
    case kLoadErrorNone:
      break;
    case kLoadErrorTooManyChannels:
      return "the song's tag \"" + TagText(outcome.tag) +
             "\" names more than 8 channels, which the player does not play";
    case kLoadErrorBadOrder:
      for (uint32_t i = 0; i < kModOrderListEntries; ++i) {
        if (outcome.orders[i] >= kModMaxPatterns) {
          return Format("order entry %u names pattern %u; the player holds patterns 0 to 127", i,
                        unsigned{outcome.orders[i]});
        }
      }
      // Reached only when the loader reported a bad order but the outcome's list holds no such
      // entry.
      return "an order entry names a pattern of 128 or more";
    case kLoadErrorNoPatternMemory:
      return Format("no memory for the song's %u pattern blocks of 3072 bytes",
                    unsigned{outcome.patternCount});
    default:
      return Format("the loader reported error %u", unsigned{outcome.loadError});
  }
  if (!outcome.cardFound) return "no sound card answered";
  // Both sides are signed, so a negative need cannot turn into a huge unsigned one. A need of
  // 300000 against 262144 reports 37856 missing.
  if (outcome.cardBytesNeeded > static_cast<int32_t>(outcome.cardBytes)) {
    return Format("the samples need %d bytes of card memory; the card holds %u: %d bytes are missing",
                  outcome.cardBytesNeeded, outcome.cardBytes,
                  outcome.cardBytesNeeded - static_cast<int32_t>(outcome.cardBytes));
  }
  return "";
}

}  // namespace host
