/*
 * Splits the text at its first point, checks both parts, then builds the nanosecond count in
 * integers.
 */
#include "host/core/seconds_text.h"

#include <algorithm>
#include <limits>

namespace host {

namespace {
constexpr size_t kMostFractionDigits = 9;  // nanoseconds
}  // namespace

std::optional<machine::VirtualTime> ParseSeconds(std::string_view text) {
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if ((whole.empty() && dot == std::string_view::npos) || (dot != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  // A second point falls into the fraction and fails here, as does a sign.
  if (!digits(whole) || !digits(fraction) || fraction.size() > kMostFractionDigits) return std::nullopt;
  constexpr machine::VirtualTime kLargest = std::numeric_limits<machine::VirtualTime>::max();
  // One second is held back so that adding a fraction of up to 999,999,999 ns cannot overflow.
  constexpr machine::VirtualTime kMostSeconds = kLargest / machine::kNanosecondsPerSecond - 1;
  machine::VirtualTime seconds = 0;
  for (const char digit : whole) {
    seconds = seconds * 10 + static_cast<machine::VirtualTime>(digit - '0');
    // Checked after each digit, so a long number stops before the multiplication can wrap.
    if (seconds > kMostSeconds) return kLargest;
  }
  machine::VirtualTime nanoseconds = 0;
  // Missing places count as zeros: .5 becomes 500,000,000 and .05 becomes 50,000,000.
  for (size_t i = 0; i < kMostFractionDigits; ++i) {
    nanoseconds = nanoseconds * 10 + (i < fraction.size() ? static_cast<machine::VirtualTime>(fraction[i] - '0') : 0);
  }
  return seconds * machine::kNanosecondsPerSecond + nanoseconds;
}

}  // namespace host
