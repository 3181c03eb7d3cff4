// Seconds as a person writes them on both programs' command lines, in one
// rule: whole (30), or with a fraction (12.5, 0.5, .5), in decimal digits
// only, up to nine of them after the point (a nanosecond); a point is
// followed by at least one (5. is refused, as a likely cut-off number). Integers only, so that a value means the same
// virtual time on every machine.
#pragma once

#include <optional>
#include <string_view>

#include "platform/machine/timing.h"

namespace host {

// The time in nanoseconds, or none when the text is not written so; a value
// too large to hold comes back as the largest time, for the caller's range
// check to refuse.
std::optional<machine::VirtualTime> ParseSeconds(std::string_view text);

}  // namespace host
