// Text from outside (an option's value, a path, a song's name) made safe to
// show in a one-line message on a terminal: every control byte (C0, DEL,
// and the C1 controls as UTF-8 encodes them, which a terminal may take as
// the start of a command) and every byte that is not part of valid UTF-8 is
// shown as \xNN; letters of any script stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace host {

std::string PrintableText(std::string_view text);

}  // namespace host
