/*
 * Passes each heap request to the current machine's heap, so that blocks count against that
 * machine's fixed capacity.
 */
#include "platform/heap.h"

#include "platform/machine/machine_impl.h"

bool HeapCanAllocate(uint32_t bytes) { return machine::CurrentState().heap.CanAllocate(bytes); }
void* HeapAllocate(uint32_t bytes) { return machine::CurrentState().heap.Allocate(bytes); }
void HeapFree(void* block, uint32_t bytes) { machine::CurrentState().heap.Free(block, bytes); }
