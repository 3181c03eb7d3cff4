// The top of each program: what the system refuses it on the way (memory,
// a thread: ulimit -v, ulimit -u), on any of its threads that hands its
// failure on, ends it with one line on stderr and status 1, as a host error,
// rather than "terminate called" and an abort; the unwinding on the way
// drops every file not yet finished.
#pragma once

#include <string_view>

namespace host {

inline constexpr int kExitRefusedBySystem = 1;

// run(argc, argv)'s status, or kExitRefusedBySystem after the line.
int RunMain(std::string_view program, int (*run)(int argc, char** argv), int argc, char** argv);

}  // namespace host
