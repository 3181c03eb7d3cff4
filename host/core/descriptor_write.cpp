#include "host/core/descriptor_write.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "host/core/stop_signals.h"

namespace host {

namespace {

// How often a wait for room looks at the stop flag: a signal taken by
// another thread does not interrupt this one's poll.
constexpr int kRoomPollMs = 50;

bool IsPipe(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

// True once the pipe has room (or an error that the write will report);
// false when a stop signal came while it had none.
bool WaitForRoom(int fd) {
  for (;;) {
    pollfd entry{fd, POLLOUT, 0};
    const int ready = poll(&entry, 1, kRoomPollMs);
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
    if (ReceivedStopSignal() != 0) return false;
  }
}

}  // namespace

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
  // Room in a pipe is counted in pages: a write of at most PIPE_BUF bytes
  // fits once poll has seen room, a larger one could wait for the reader.
  const bool pipe = count > 0 && IsPipe(fd);
  while (count > 0) {
    if (pipe && !WaitForRoom(fd)) {
      errno = ECANCELED;
      return false;
    }
    const ssize_t n = write(fd, bytes, pipe ? std::min<size_t>(count, PIPE_BUF) : count);
    if (n < 0) {
      if (errno == EINTR || (pipe && errno == EAGAIN)) continue;
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace host
