#include "host/record/file_calls.h"

#include <atomic>
#include <mutex>

namespace host::record {

namespace {
std::atomic<bool> tracing = false;
std::atomic<bool> pretendRefused = false;
std::mutex traceMutex;  // guards traced
std::vector<FileCallRecord> traced;
}  // namespace

void TraceFileCalls(bool on) {
  std::lock_guard lock(traceMutex);
  traced.clear();
  tracing.store(on);
}

std::vector<FileCallRecord> TracedFileCalls() {
  std::lock_guard lock(traceMutex);
  return traced;
}

void NoteFileCall(FileCall call, int fd, const std::string& name) {
  if (!tracing.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(traceMutex);
  traced.push_back({call, fd, name});
}

void PretendUnnamedFilesRefused(bool refused) { pretendRefused.store(refused); }
bool UnnamedFilesRefused() { return pretendRefused.load(std::memory_order_relaxed); }

}  // namespace host::record
