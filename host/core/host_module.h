// The hosts that need large libraries (the window with SDL2, the video
// recorder with FFmpeg) are shared modules that a program opens only when it
// is asked for them, so that a headless run, a WAV or a song render starts
// without loading those libraries at all.
//
// A module is looked for beside the program: in the build tree, the build's
// module directory; installed, the module directory relative to the
// program's own (SAMMALKUU_MODULE_DIR in CMake, lib/sammalkuu by default).
// Only those two places are tried, never a path from the environment.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The address of the entry point symbol in the module of that name
// ("window", "video"), loading the module on first use; nullptr with a
// one-line reason when it cannot be had. A module stays loaded for good.
void* HostModuleEntry(std::string_view module, const char* symbol, std::string& error);

}  // namespace host
