// Reading a song file from disk for the player, which holds at most 65535
// bytes (the presentation's loader reads the song as one 64 KB segment, its
// memory stream counting in 16 bits): for sammalkuu-mod, and for sammalkuu
// --song. A file that is no MOD song (song_file_kind.h) is refused here,
// with what it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "modload/mod_format.h"

namespace host {

// Why a file cannot be played, as one clause without its name: it is no MOD
// song, or it is longer than the player holds; empty when it may be played.
// head: the file's first bytes, all of them unless it is too long (then at
// least 1084); fileBytes: its size. The page asks this of a chosen file.
std::string SongFileProblem(std::span<const uint8_t> head, uint64_t fileBytes);

// The file's bytes, or false with a one-line reason that begins with the path.
bool ReadSongFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace host
