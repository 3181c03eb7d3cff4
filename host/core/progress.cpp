#include "host/core/progress.h"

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

}  // namespace

std::string ProgressLine(machine::VirtualTime done, uint64_t frames, uint64_t wallNs) {
  return Seconds(done) + ", " + std::to_string(frames) + " frames, " + Speed(done, wallNs);
}

std::string SummaryLine(machine::VirtualTime done, uint64_t frames, uint64_t wallNs) {
  return "recorded " + Seconds(done) + ", " + std::to_string(frames) + " frames, in " + Seconds(wallNs) + " (" +
         Speed(done, wallNs) + ")";
}

}  // namespace host
