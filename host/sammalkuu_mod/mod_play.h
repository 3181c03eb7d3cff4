// sammalkuu-mod play: the song through the speakers in real time.
#pragma once

#include <cstdio>

#include "host/sammalkuu_mod/mod_command_line.h"

namespace modtool {

int RunPlay(const ModOptions& options, std::FILE* out, std::FILE* err);

}  // namespace modtool
