// One load reads the song front to back through one stream: header, then the
// patterns, then the samples straight into card memory. The single staging
// buffer means that nothing but the pattern blocks comes from the heap.
#include "modload/loader.h"

#include <cstring>

#include "gus/sample_memory.h"
#include "modload/memory_stream.h"
#include "modload/module_header.h"
#include "modload/pattern_conversion.h"
#include "platform/heap.h"

uint16_t loadError;

void LoadModule(const uint8_t* song, uint16_t size) {
  // Every load starts from a cleared code, so that a second load in one run
  // reports its own outcome and not one left over from an earlier song.
  loadError = kLoadErrorNone;
  gusBankBase = 0;
  MemoryStream stream;
  StreamOpen(stream, song, size);
  StreamRead(stream, loadBuffer, kModHeaderBytes);
  ReadModuleHeader(stream);
  if (loadError != kLoadErrorNone) return;
  BuildInstrumentTable();
  LoadPatterns(stream);
  if (loadError != kLoadErrorNone) return;
  for (uint8_t n = 0; n < kInstrumentRecords; ++n) PlaceSample(stream, n);
}

void UnloadModule() {
  for (uint16_t p = patternCount; p > 0; --p) {
    if (patterns[p - 1] != nullptr) {
      HeapFree(patterns[p - 1], sizeof(Pattern));
      patterns[p - 1] = nullptr;
    }
  }
  gusMemoryPointer = kGusFirstSampleAddress;
  std::memset(instruments, 0, sizeof instruments);
  gusBankBase = 0;
}

void ResetLoaderData() {
  loadError = kLoadErrorNone;
  std::memset(loadBuffer, 0, sizeof loadBuffer);
}
