/*
 * Reads steady_clock, so setting the system's date or time does not disturb measured intervals.
 */
#include "host/core/wall_clock.h"

#include <chrono>

namespace host {

int64_t WallNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace host
