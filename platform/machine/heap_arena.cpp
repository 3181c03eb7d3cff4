/*
 * Charges each block's size to a fixed budget and records it by address, so that Free and the
 * destructor work from that record.
 */
#include "platform/machine/heap_arena.h"

#include <cassert>
#include <cstdlib>

namespace machine {

HeapArena::~HeapArena() {
  for (auto& [block, bytes] : blocks_) std::free(block);
}

void* HeapArena::Allocate(uint32_t bytes) {
  if (!CanAllocate(bytes)) return nullptr;
  // A block of 0 bytes is still a distinct block, as a later free expects.
  void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
  // Nothing is charged yet, so a failed host allocation leaves the accounts unchanged.
  if (block == nullptr) return nullptr;
  blocks_.emplace(block, bytes);
  bytesInUse_ += bytes;
  return block;
}

void HeapArena::Free(void* block, uint32_t bytes) {
  if (block == nullptr) return;
  const auto it = blocks_.find(block);
  assert(it != blocks_.end() && "freeing a block the heap did not give out");
  // With asserts compiled out, an unknown block is neither freed nor credited.
  if (it == blocks_.end()) return;
  assert(it->second == bytes && "freeing a block with another size than it was taken");
  bytesInUse_ -= it->second;
  (void)bytes;
  blocks_.erase(it);
  std::free(block);
}

}  // namespace machine
