// Reading a song file from disk for the player, which holds at most 65535
// bytes (its memory stream counts in 16 bits): for sammalkuu-mod, and for
// sammalkuu --song.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modload/mod_format.h"

namespace host {

// The file's bytes, or false with a one-line reason.
bool ReadSongFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace host
