/*
 * Words an errno value for messages, leaving all but two special cases to strerror.
 */
#include "host/core/errno_text.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace host {

std::string ErrnoText(int errnoValue) {
  if (errnoValue == EFBIG) {
    rlimit limit{};
    // Without a finite limit, EFBIG has another cause and gets strerror's text.
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      return "file size limit reached (" + std::to_string(limit.rlim_cur / 1024) + " KB, ulimit -f)";
    }
  }
  if (errnoValue == ECANCELED) return "stopped by a signal while its reader was not reading";
  return std::strerror(errnoValue);
}

}  // namespace host
