#include "host/core/stop_signals.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace host {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::string_view kAtOnce = ": stopped at once by a second signal\n";

// Written by the handler only; lock-free, so that it may be.
std::atomic<int> firstSignal = 0;
std::atomic<bool>* stopRequested = nullptr;
StopCleanup cleanupAtOnce = nullptr;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
// The immediate exit's line, made before any signal can come: the handler
// may only write it.
char atOnceLine[128] = {};
size_t atOnceLength = 0;

extern "C" void OnStopSignal(int signal) {
  int none = 0;
  if (firstSignal.compare_exchange_strong(none, signal)) {
    if (stopRequested != nullptr) stopRequested->store(true);
    return;
  }
  if (signal == SIGHUP) return;
  if (cleanupAtOnce != nullptr) cleanupAtOnce();
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, atOnceLine, atOnceLength);
  _exit(128 + signal);
}

}  // namespace

void InstallStopSignals(std::atomic<bool>& stopFlag, StopCleanup cleanup, std::string_view program) {
  stopRequested = &stopFlag;
  cleanupAtOnce = cleanup;
  program = program.substr(0, sizeof atOnceLine - kAtOnce.size());
  std::memcpy(atOnceLine, program.data(), program.size());
  std::memcpy(atOnceLine + program.size(), kAtOnce.data(), kAtOnce.size());
  atOnceLength = program.size() + kAtOnce.size();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  // Restarted, so that a signal is never a write error ("Interrupted system
  // call") in a library's output code; every wait of ours polls the flag.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kStopSignals) {
    // A signal ignored from the start stays ignored: nohup means a hangup
    // must not stop the recording.
    struct sigaction inherited {};
    if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

int ReceivedStopSignal() { return firstSignal.load(); }

}  // namespace host
