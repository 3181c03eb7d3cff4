/*
 * Calls the program's body under handlers that turn an escaping standard exception into one line
 * on stderr and a status.
 */
#include "host/core/program_top.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace host {

int RunMain(std::string_view program, int (*run)(int argc, char** argv), int argc, char** argv) {
  const auto say = [&](const std::string& why) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), why.c_str());
  };
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base, which would otherwise take it.
    say("out of memory");
  } catch (const std::exception& e) {
    say(std::string("cannot go on: ") + e.what());
  }
  return kExitRefusedBySystem;
}

}  // namespace host
