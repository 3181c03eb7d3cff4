#include "host/core/progress.h"

#include <cmath>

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
  return Tenths(done * 10 / wallNs) + "x real time";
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

std::string SummaryLine(machine::VirtualTime done, uint64_t frames, uint64_t wallNs) {
  return "recorded " + Seconds(done) + ", " + std::to_string(frames) + " frames, in " + Seconds(wallNs) + " (" +
         Speed(done, wallNs) + ")";
}

}  // namespace host
