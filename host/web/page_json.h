// What the page is handed as JSON beside the run: the presentation's parts on
// the time bar, and a song's tables for the tracker view.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/presentation_parts.h"
#include "host/core/song_session.h"

namespace host {

// A JSON string literal of text, quotes included.
std::string JsonString(std::string_view text);

// {"lastFrameNs":N,"marks":[{"part":"title","timeNs":N},...]}
std::string TimelineJson(const RunTimeline& timeline);

// Each pattern the load holds as 64 rows, each row its channels' cells as
// the trace line shows them ("C-2 01 ... | --- .. C40"); an empty list for a
// pattern without a block. Read from the loader's tables, so only while the
// song is loaded (ModPlaySettings::onLoaded).
std::vector<std::vector<std::string>> LoadedPatternRows(uint8_t channels);

// {"title":"...","channels":N,"instruments":["name",...],"orders":[...],
// "patterns":[[row,...],...],"passNs":N,"passEnded":true}: the instruments
// 1 to instrumentCount, the orders of the song length.
std::string SongViewJson(const ModPlayOutcome& loaded, const std::vector<uint8_t>& song,
                         const std::vector<std::vector<std::string>>& patternRows, machine::VirtualTime passNs,
                         bool passEnded);

}  // namespace host
