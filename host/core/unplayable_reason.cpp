/*
 * Explains in one clause what keeps a song from playing, judged from the outcome of its run, and
 * returns an empty string when neither the loader nor the card objects. Callers can therefore test
 * the result for emptiness.
 */
#include "host/core/unplayable_reason.h"

#include <cstdio>

#include "host/core/text_line.h"
#include "modload/loader.h"
#include "modload/mod_format.h"

namespace host {

std::string UnplayableReason(const ModPlayOutcome& outcome) {
  // Every case but kLoadErrorNone returns, so the card is looked at only for a song that loaded.
  switch (outcome.loadError) {
    case kLoadErrorNone:
      break;
    case kLoadErrorTooManyChannels:
      return "the song's tag \"" + TagText(outcome.tag) +
             "\" names more than 8 channels, which the player does not play";
    case kLoadErrorBadOrder:
      // Names the first bad entry, counted from 0: orders 0, 5, 130 give "order entry 2 names
      // pattern 130".
      for (uint32_t i = 0; i < kModOrderListEntries; ++i) {
        if (outcome.orders[i] >= kModMaxPatterns) {
          return FormatLine("order entry %u names pattern %u; the player holds patterns 0 to 127", i,
                        unsigned{outcome.orders[i]});
        }
      }
      return "an order entry names a pattern of 128 or more";
    case kLoadErrorNoPatternMemory:
      return FormatLine("no memory for the song's %u pattern blocks of 3072 bytes",
                    unsigned{outcome.patternCount});
    default:
      return FormatLine("the loader reported error %u", unsigned{outcome.loadError});
  }
  if (!outcome.cardFound) return "no sound card answered";
  // A need equal to the card's memory still fits.
  if (outcome.cardBytesNeeded > static_cast<int32_t>(outcome.cardBytes)) {
    return FormatLine("the samples need %d bytes of card memory; the card holds %u: %d bytes are missing",
                  outcome.cardBytesNeeded, outcome.cardBytes,
                  outcome.cardBytesNeeded - static_cast<int32_t>(outcome.cardBytes));
  }
  return "";
}

}  // namespace host
