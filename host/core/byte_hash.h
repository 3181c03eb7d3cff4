// A 64-bit hash of bytes, eight at a time: the hash of the frames and of the
// sound and standard output of a run, in the run digest and the in-memory
// host. Not cryptographic; it tells runs and frames apart.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

uint64_t HashBytes(const void* data, size_t bytes, uint64_t seed = 0xcbf29ce484222325ull);

}  // namespace host
