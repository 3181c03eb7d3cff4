// The MP4 muxer moves its index to the front once the file is complete (the
// "fast start" that lets a player begin before the whole file has come), and
// for that it reads the file back through AVFormatContext::io_open. The file
// is ours by descriptor only, opened to write; the read goes through a second
// descriptor on the same file, opened from /proc/self/fd, so that no name is
// looked up again.
#pragma once

#include <cstdint>

struct AVFormatContext;

namespace host::record {

// descriptor: the written file's, alive as long as format.
void LetMuxerReadBack(AVFormatContext& format, const int* descriptor);

// An AVIOContext seek on the descriptor that opaque points to; also
// answers AVSEEK_SIZE.
int64_t SeekDescriptor(void* opaque, int64_t offset, int whence);

}  // namespace host::record
