// The program's heap as the machine accounts it: a fixed capacity, blocks of
// any size. The blocks themselves come from the host's allocator, zeroed, so
// there is no fragmentation: a block can be had exactly when its size fits
// in what is left, and CanAllocate says so beforehand. Blocks still taken
// when the machine goes away are given back then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace machine {

class HeapArena {
 public:
  explicit HeapArena(uint32_t capacityBytes) : capacityBytes_(capacityBytes) {}
  ~HeapArena();
  HeapArena(const HeapArena&) = delete;
  HeapArena& operator=(const HeapArena&) = delete;

  bool CanAllocate(uint32_t bytes) const { return bytes <= capacityBytes_ - bytesInUse_; }
  void* Allocate(uint32_t bytes);  // nullptr when it does not fit
  void Free(void* block, uint32_t bytes);

  uint32_t BytesInUse() const { return bytesInUse_; }
  uint32_t CapacityBytes() const { return capacityBytes_; }
  size_t BlocksInUse() const { return blocks_.size(); }

 private:
  uint32_t capacityBytes_;                     // MachineConfig::heapBytes
  uint32_t bytesInUse_ = 0;                    // sum of the sizes of the blocks taken
  std::unordered_map<void*, uint32_t> blocks_; // block -> size, to check frees
};

}  // namespace machine
