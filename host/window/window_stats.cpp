/*
 * Collects timing figures during a run and formats them as text afterwards. Lateness and queue
 * depths are kept as full lists because percentiles need the single values, while skips, underruns
 * and driver time are plain sums. SeekAsked and SeekShown share a flag that tells whether the
 * newest seek still waits for its frame.
 */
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
  // A variable set to an empty string counts as not set.
  return wanted != nullptr && *wanted != '\0';
}

void WindowStats::QueueSeen(int64_t queuedNs) { queuedNs_.push_back(queuedNs); }

void WindowStats::SeekAsked(int64_t wallNs, uint64_t targetNs) {
  // A seek over one not yet shown takes its place.
  if (!seekShown_ && !seeks_.empty()) seeks_.pop_back();
  seeks_.push_back({targetNs, wallNs, 0});
  seekShown_ = false;
}

void WindowStats::SeekShown(int64_t wallNs) {
  // Only the first frame after a seek stamps it; later calls change nothing.
  if (seekShown_ || seeks_.empty()) return;
  seeks_.back().shownNs = wallNs;
  seekShown_ = true;
}

std::vector<std::string> WindowStats::SeekLines() const {
  std::vector<std::string> lines;
  for (const Seek& seek : seeks_) {
    // Zero marks a seek whose frame never came, for instance when the run ended first.
    if (seek.shownNs == 0) continue;
    char text[160];
    std::snprintf(text, sizeof text, "window stats: seek to %.3f s: asked at %.6f s, shown at %.6f s (%.1f ms)",
                  static_cast<double>(seek.targetNs) / 1e9, static_cast<double>(seek.askedNs) / 1e9,
                  static_cast<double>(seek.shownNs) / 1e9, static_cast<double>(seek.shownNs - seek.askedNs) / 1e6);
    lines.push_back(text);
  }
  return lines;
}

std::string WindowStats::Summary(int64_t wallNs, int64_t windowCpuNs, int64_t machineCpuNs) const {
  // Sorted copies leave the recorded order untouched.
  std::vector<int64_t> sorted = latenessNs_;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int64_t> queued = queuedNs_;
  std::sort(queued.begin(), queued.end());
  // Milliseconds at a percentile of a sorted list.
  const auto percentile = [](const std::vector<int64_t>& values, size_t percent) {
    // The index rounds down: of 10 values, the 99th percentile is index 9 * 99 / 100 = 8, and only
    // 100 reaches the largest. An empty list gives 0.
    return values.empty() ? 0.0 : static_cast<double>(values[(values.size() - 1) * percent / 100]) / 1e6;
  };
  const auto at = [&](size_t percent) { return percentile(sorted, percent); };
  // At least 1 ns, so the divisions below never meet zero.
  const double seconds = static_cast<double>(std::max<int64_t>(wallNs, 1)) / 1e9;
  char text[512];
  // Nanoseconds / 1e7 / seconds is a percentage: 50,000,000 ns over 10 s gives 5 / 10 = 0.5%.
  std::snprintf(text, sizeof text,
                "window stats: %zu frames presented, %llu skipped; presented late by %.2f ms (least), %.2f "
                "(median), %.2f (99th percentile), %.2f (most); sound queue %.1f ms (median), %.1f (99th percentile), %.1f (most), %llu underruns; "
                "window's thread %.2f%% of a core, of it %.2f%% inside SDL's drawing and event calls; machine's "
                "thread %.2f%%",
                sorted.size(), static_cast<unsigned long long>(skipped_), at(0), at(50), at(99), at(100),
                percentile(queued, 50), percentile(queued, 99), percentile(queued, 100),
                static_cast<unsigned long long>(underruns_),
                static_cast<double>(windowCpuNs) / 1e7 / seconds, static_cast<double>(driverCpuNs_) / 1e7 / seconds,
                static_cast<double>(machineCpuNs) / 1e7 / seconds);
  return text;
}

}  // namespace host
