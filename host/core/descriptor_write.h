// Writing a whole buffer to a descriptor: again after an interrupted or
// partial write, and into a pipe (or a FIFO) in steps that never block.
// Each step waits until the pipe has room, and the wait ends when a stop
// signal has come: the handlers restart system calls, so a write larger than
// the room left would wait for a stalled reader where no Ctrl+C could end it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// False with errno set; ECANCELED when a stop signal ended a wait for the
// pipe's reader (errno_text.h words it).
bool WriteAll(int fd, const uint8_t* bytes, size_t count);

}  // namespace host
