// The card's sample memory: handed out upward from one pointer, each sample
// kept inside one 256 KB bank of card memory where it can be, and a looping
// sample's first loop byte copied behind the sample and behind the loop's end,
// so that the voice's interpolation between a byte and the next one finds,
// past the loop's end, the byte that the loop goes back to.
#include "gus/sample_memory.h"

#include "gus/gf1.h"
#include "modload/song_records.h"
#include "platform/ports.h"

int32_t gusMemoryPointer;
int32_t gusBankBase;

namespace {

constexpr uint16_t kUploadBlockBytes = 4096;
static_assert(kUploadBlockBytes <= kLoadBufferBytes);
constexpr uint16_t kShortestLoopEnd = 2;

}  // namespace

void GusUpload(uint16_t count) {
  int32_t a = gusMemoryPointer;
  // The address is set again for every byte: nothing relies on the card
  // advancing it by itself.
  for (uint16_t i = 0; i < count; ++i) {
    OutPortByte(gusRegisterSelectPort, kGf1DramAddressLow);
    OutPortWord(gusDataLowPort, static_cast<uint16_t>(a & 0xFFFF));
    OutPortByte(gusRegisterSelectPort, kGf1DramAddressHigh);
    OutPortWord(gusDataHighPort, static_cast<uint16_t>((a >> 16) & 0xFF));
    OutPortByte(gusDramPort, loadBuffer[i]);
    ++a;
  }
  gusMemoryPointer += count;
}

void PlaceSample(MemoryStream& stream, uint8_t n) {
  Instrument& record = instruments[n];
  const uint16_t length = record.length;
  GusPoke(gusMemoryPointer, 0);
  ++gusMemoryPointer;
  GusPoke(gusMemoryPointer, 0);
  ++gusMemoryPointer;

  const int32_t end = gusMemoryPointer + length;
  const int32_t limit = gusBankBase + kGusBankBytes;
  if (end > limit && gusMemoryPointer < limit) {
    gusBankBase = limit;
    gusMemoryPointer = gusBankBase;
  }

  const int32_t s = gusMemoryPointer;
  record.cardAddress = s;
  sampleAddresses[n] = s;
  if (length == 0) return;

  for (uint16_t block = 0; block < length / kUploadBlockBytes; ++block) {
    StreamRead(stream, loadBuffer, kUploadBlockBytes);
    GusUpload(kUploadBlockBytes);
  }
  const auto rest = static_cast<uint16_t>(length % kUploadBlockBytes);
  if (rest != 0) {
    StreamRead(stream, loadBuffer, rest);
    GusUpload(rest);
  }

  if (record.loopEnd <= kShortestLoopEnd) return;
  // BuildInstrumentTable keeps loopStart below length for every looping
  // sample, so both reads stay inside the sample just uploaded.
  GusPoke(gusMemoryPointer, GusPeek(s + record.loopStart));
  GusPoke(s + record.loopEnd + 1, GusPeek(s + record.loopStart));
  ++gusMemoryPointer;
}

void ResetSampleMemoryData() {
  gusMemoryPointer = kGusFirstSampleAddress;
  gusBankBase = 0;
}
