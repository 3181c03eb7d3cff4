#include "host/core/progress.h"

#include <cmath>
#include <vector>

namespace host {

namespace {

// Tenths, rounded down: integer arithmetic keeps the line the same on every host.
std::string Tenths(uint64_t tenths) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string Seconds(uint64_t ns) { return Tenths(ns / (machine::kNanosecondsPerSecond / 10)) + " s"; }

std::string Speed(machine::VirtualTime done, uint64_t wallNs) {
  if (wallNs == 0) wallNs = 1;
  // done * 10 stays far below 2^64 for any run of less than 58 years.
  const uint64_t tenths = done * 10 / wallNs;
  // Beyond 100 times, a tenth says nothing that the wall clock can vouch for.
  if (tenths >= 1000) return std::to_string(tenths / 10) + "x real time";
  return Tenths(tenths) + "x real time";
}

// A wall time: tenths of a second, or thousandths below one second, where
// tenths would say 0.0 s for a run that took a measurable time.
std::string WallSeconds(uint64_t ns) {
  if (ns >= machine::kNanosecondsPerSecond) return Seconds(ns);
  const uint64_t ms = ns / 1'000'000;
  const std::string digits = std::to_string(ms);
  return "0." + std::string(3 - digits.size(), '0') + digits + " s";
}

std::string RateText(VideoRate rate) {
  switch (rate) {
    case VideoRate::kVga: return "70.086 fps";
    case VideoRate::k60: return "60 fps";
    case VideoRate::k50: return "50 fps";
  }
  return {};
}

std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The time still to go at the speed so far, in whole seconds rounded up.
std::string TimeLeft(machine::VirtualTime done, machine::VirtualTime total, uint64_t wallNs) {
  if (done >= total) return "0 s left";
  if (done == 0) return "time left not known yet";
  const double leftNs = static_cast<double>(total - done) * static_cast<double>(wallNs) / static_cast<double>(done);
  const auto seconds = static_cast<uint64_t>(std::ceil(leftNs / static_cast<double>(machine::kNanosecondsPerSecond)));
  return std::to_string(seconds) + " s left";
}

}  // namespace

std::string ProgressLine(machine::VirtualTime done, machine::VirtualTime total, uint64_t frames, uint64_t wallNs) {
  const std::string counts = ", " + std::to_string(frames) + " frames, " + Speed(done, wallNs);
  if (total == 0) return Seconds(done) + counts;
  const uint64_t percent = done >= total ? 100 : done * 100 / total;
  return Seconds(done) + " of " + Seconds(total) + " (" + std::to_string(percent) + "%)" + counts + ", " +
         TimeLeft(done, total, wallNs);
}

std::string SummaryLine(const RecordingSummary& summary) {
  const std::string timing = WallSeconds(summary.wallNs) + " (" + Speed(summary.done, summary.wallNs) + ")";
  std::vector<std::string> outputs;
  if (summary.video) {
    outputs.push_back("a video of " + Count(summary.videoFrames, "frame", "frames") + " at " + RateText(summary.rate));
  }
  if (summary.wav) outputs.push_back("a WAV");
  if (summary.frameFiles > 0) outputs.push_back(Count(summary.frameFiles, "frame file", "frame files"));
  if (outputs.empty()) {
    // Nothing was recorded: the run went on only to take its pictures.
    return "ran " + Seconds(summary.done) + " for " + Count(summary.screenshots, "screenshot", "screenshots") +
           " in " + timing;
  }
  if (summary.screenshots > 0) outputs.push_back(Count(summary.screenshots, "screenshot", "screenshots"));
  std::string line = "recorded " + Seconds(summary.done) + ": ";
  for (size_t i = 0; i < outputs.size(); ++i) line += (i > 0 ? ", " : "") + outputs[i];
  return line + "; in " + timing;
}

}  // namespace host
