#include "host/window/window_stats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace host {

int64_t ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

bool WindowStats::Wanted() {
  const char* wanted = std::getenv("SAMMALKUU_WINDOW_STATS");
  return wanted != nullptr && *wanted != '\0';
}

void WindowStats::QueueSeen(int64_t queuedNs) {
  leastQueuedNs_ = std::min(leastQueuedNs_, queuedNs);
  mostQueuedNs_ = std::max(mostQueuedNs_, queuedNs);
}

std::string WindowStats::Summary(int64_t wallNs, int64_t threadCpuNs) const {
  std::vector<int64_t> sorted = latenessNs_;
  std::sort(sorted.begin(), sorted.end());
  const auto at = [&](size_t percent) {
    return sorted.empty() ? 0.0 : static_cast<double>(sorted[(sorted.size() - 1) * percent / 100]) / 1e6;
  };
  const double seconds = static_cast<double>(std::max<int64_t>(wallNs, 1)) / 1e9;
  char text[512];
  std::snprintf(text, sizeof text,
                "window stats: %zu frames presented, %llu skipped; presented late by %.2f ms (least), %.2f "
                "(median), %.2f (99th percentile), %.2f (most); sound queue %.1f to %.1f ms, %llu underruns; "
                "host thread %.2f%% of a core, of it %.2f%% inside SDL's drawing and event calls",
                sorted.size(), static_cast<unsigned long long>(skipped_), at(0), at(50), at(99), at(100),
                leastQueuedNs_ == INT64_MAX ? 0.0 : static_cast<double>(leastQueuedNs_) / 1e6,
                static_cast<double>(mostQueuedNs_) / 1e6, static_cast<unsigned long long>(underruns_),
                static_cast<double>(threadCpuNs) / 1e7 / seconds, static_cast<double>(driverCpuNs_) / 1e7 / seconds);
  return text;
}

}  // namespace host
