// The words for a system error in a one-line message. strerror's, except
// where they would mislead: EFBIG from a write is almost always the file size
// limit (ulimit -f) rather than the file system's own largest file, and
// ECANCELED is how our own writes say that a stop signal ended a wait for a
// pipe's reader.
#pragma once

#include <string>

namespace host {

std::string ErrnoText(int errnoValue);

}  // namespace host
