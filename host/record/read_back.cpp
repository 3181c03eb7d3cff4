/*
 * Lets FFmpeg's muxer read the file it is still writing. LetMuxerReadBack installs the two
 * callbacks; the open callback makes a second, read-only descriptor from the writing one and wraps
 * it in an AVIOContext, and the close callback releases both.
 */
#include "host/record/read_back.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace host::record {

namespace {

constexpr int kReadBufferBytes = 64 * 1024;

int ReadFromDescriptor(void* opaque, uint8_t* bytes, int count) {
  const int fd = *static_cast<const int*>(opaque);
  for (;;) {
    const ssize_t n = read(fd, bytes, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return AVERROR(errno);
    // FFmpeg wants the end of the file as an error code, not as a count of 0.
    return n == 0 ? AVERROR_EOF : static_cast<int>(n);
  }
}

int OpenForReading(AVFormatContext* format, AVIOContext** pb, const char* /*url*/, int flags,
                   AVDictionary** /*options*/) {
  // Nothing else is opened by the muxer, and nothing is written that way.
  if ((flags & AVIO_FLAG_WRITE) != 0) return AVERROR(EPERM);
  const int written = *static_cast<const int*>(format->opaque);
  // On the heap, because the AVIOContext keeps the pointer after this function returns. Opening
  // the /proc entry, unlike dup, gives a file offset of its own, so reading does not move the
  // position the muxer writes at.
  auto* fd = static_cast<int*>(av_malloc(sizeof(int)));
  if (fd == nullptr) return AVERROR(ENOMEM);
  *fd = open(("/proc/self/fd/" + std::to_string(written)).c_str(), O_RDONLY | O_CLOEXEC);
  if (*fd < 0) {
    const int code = AVERROR(errno);
    av_free(fd);
    return code;
  }
  auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBufferBytes));
  *pb = buffer == nullptr ? nullptr
                          : avio_alloc_context(buffer, kReadBufferBytes, 0, fd, ReadFromDescriptor, nullptr,
                                               SeekDescriptor);
  if (*pb == nullptr) {
    av_free(buffer);
    close(*fd);
    av_free(fd);
    return AVERROR(ENOMEM);
  }
  return 0;
}

int CloseReading(AVFormatContext* /*format*/, AVIOContext* pb) {
  if (pb == nullptr) return 0;
  auto* fd = static_cast<int*>(pb->opaque);
  const int code = close(*fd) == 0 ? 0 : AVERROR(errno);
  av_free(fd);
  // Freed through pb, since FFmpeg may have replaced the buffer it was given; avio_context_free
  // leaves it alone.
  av_freep(&pb->buffer);
  avio_context_free(&pb);
  return code;
}

}  // namespace

int64_t SeekDescriptor(void* opaque, int64_t offset, int whence) {
  const int fd = *static_cast<const int*>(opaque);
  // A question about the size, which must not move the offset.
  if (whence == AVSEEK_SIZE) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : AVERROR(errno);
  }
  // AVSEEK_FORCE is a flag of FFmpeg's that lseek would not understand.
  const off_t at = lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

// Keeps the pointer and reads the descriptor at each open, so the int must outlive the muxer's use
// of it.
void LetMuxerReadBack(AVFormatContext& format, const int* descriptor) {
  format.opaque = const_cast<int*>(descriptor);
  format.io_open = OpenForReading;
  format.io_close2 = CloseReading;
}

}  // namespace host::record
