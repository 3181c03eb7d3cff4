// MOD pattern cells unpacked once at load time, so that the player reads each
// field directly during play and never searches the period table from the
// timer interrupt.
#include "modload/pattern_conversion.h"

#include <cstring>

#include "modload/load_state.h"
#include "modload/mod_format.h"
#include "modload/module_header.h"
#include "modload/period_table.h"
#include "platform/heap.h"

OrderTable orders;
Pattern* patterns[kMaxPatterns];
uint16_t patternCount;

namespace {

// The cell's note field is the stored period's place in the finetune-0 row,
// which is how the player finds the period again at another finetune and
// counts arpeggio semitones; a period off the table leaves it 0.
uint8_t NoteOfPeriod(uint16_t period) {
  for (int k = 1; k <= kPeriodNotes; ++k) {
    if (periodTable[0][k - 1] == period) return static_cast<uint8_t>(k);
  }
  return 0;
}

}  // namespace

uint16_t PatternBlocksFor(const uint8_t* orderList) {
  // All 128 entries count, also those beyond the song length: the file holds
  // every pattern up to the highest number that any entry names.
  uint8_t highest = 0;
  for (uint32_t i = 0; i < kModOrderListEntries; ++i) {
    if (orderList[i] >= kMaxPatterns) return 0;
    if (orderList[i] > highest) highest = orderList[i];
  }
  return static_cast<uint16_t>(highest + 1);
}

void LoadPatterns(MemoryStream& stream) {
  const uint16_t blocks = PatternBlocksFor(orders);
  if (blocks == 0) {
    loadError = kLoadErrorBadOrder;
    return;
  }
  patternCount = blocks;
  for (uint16_t p = 0; p < patternCount; ++p) {
    auto* block = static_cast<Pattern*>(HeapAllocate(sizeof(Pattern)));
    if (block == nullptr) {
      loadError = kLoadErrorNoPatternMemory;
      for (uint16_t q = p; q > 0; --q) {
        HeapFree(patterns[q - 1], sizeof(Pattern));
        patterns[q - 1] = nullptr;
      }
      return;
    }
    patterns[p] = block;
    ConvertPattern(stream, static_cast<uint8_t>(p));
  }
}

void ConvertPattern(MemoryStream& stream, uint8_t patternNumber) {
  StreamRead(stream, loadBuffer,
             static_cast<uint16_t>(channelCount * kPatternRows * kModCellBytes));
  Pattern& pattern = *patterns[patternNumber];
  for (uint32_t r = 0; r < kPatternRows; ++r) {
    for (uint32_t c = 0; c < channelCount; ++c) {
      const uint8_t* b = &loadBuffer[(r * channelCount + c) * kModCellBytes];
      PatternCell& cell = pattern.cells[r][c];
      cell.period = static_cast<uint16_t>((b[0] & 0x0F) << 8 | b[1]);
      cell.instrument = static_cast<uint8_t>((b[0] & 0xF0) | b[2] >> 4);
      // The player looks instruments up in its 32 records: a number beyond
      // them, which no MOD tracker writes, is taken as no instrument, so that
      // the channel keeps the one it has.
      if (cell.instrument > kLastInstrumentRecord) cell.instrument = 0;
      cell.effect = static_cast<uint8_t>(b[2] & 0x0F);
      cell.param = b[3];
      cell.note = NoteOfPeriod(cell.period);
    }
  }
}

void ResetPatternData() {
  std::memset(orders, 0, sizeof orders);
  for (Pattern*& block : patterns) block = nullptr;
  patternCount = 0;
}
