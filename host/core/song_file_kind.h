// Whether a file can be a MOD song at all, before the loader sees it. The
// loader takes any bytes: a file without a tag it knows is read as an old
// 15-instrument song, so a text file, an XM or an S3M would "play" silence
// or noise. sammalkuu-mod, sammalkuu --song and the page refuse such a file
// with one line that names what it is.
//
// Told apart by the signatures that the formats' public descriptions give
// (XM, S3M, IT, MTM, 669, MED, OKT, FAR, ULT, AMF, DBM, PSM, STM and more,
// archives, sound and picture files), as text, and, for a file without a
// 31-instrument tag, by what no Soundtracker song can hold: a file shorter
// than the 600-byte header, control characters in several of its names, a
// song length outside 1..128, an order entry above pattern 63, a volume
// above 64 or a finetune above 15, patterns and samples far beyond the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace host {

// What the refusals end with.
inline constexpr std::string_view kModOnlyNote = "this player reads ProTracker-style MOD files";

// Why the file is not a MOD song that the player can read, as one clause
// ("an S3M module, not a MOD song (this player reads ...)"); empty when it
// may be one. head: the file's first bytes, all of them for a file of up to
// 65535 bytes (at least the first 1084 of a longer one); fileBytes: its size.
std::string NotAModSong(std::span<const uint8_t> head, uint64_t fileBytes);

// Four bytes at the tag's place that another tracker writes for a MOD song
// ("FLT4", "4CHN", "32CH", ...) and that the player does not know: it reads
// such a file as an untagged 15-instrument song.
bool ForeignModTag(const uint8_t* tag);

}  // namespace host
