/*
 * Switches standard input to keys without echo or line buffering, and keeps the replaced settings
 * in file-wide state so that the destructor, the exit handler and a signal handler can all put
 * them back. The constructor fills both sets of settings, registers its handlers once, raises
 * settingsSaved and then changes the terminal. Input is polled before it is read.
 */
#include "host/sammalkuu_mod/raw_terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace modtool {

namespace {

// The settings as they were, for the signal handler and atexit: set before
// raw mode goes on, and only read after.
struct termios savedSettings {};
struct termios rawSettings {};
std::atomic<bool> settingsSaved = false;
// A signal handler may touch an atomic only if it is lock-free; a lock held by the interrupted
// code would hang it.
static_assert(std::atomic<bool>::is_always_lock_free);

void RestoreAtExit() { RestoreTerminalAtOnce(); }

extern "C" void OnContinue(int) {
  if (settingsSaved.load()) tcsetattr(STDIN_FILENO, TCSANOW, &rawSettings);
}

}  // namespace

void RestoreTerminalAtOnce() noexcept {
  if (settingsSaved.load()) tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
}

RawTerminal::RawTerminal() {
  if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &savedSettings) != 0) return;
  rawSettings = savedSettings;
  // Byte by byte, no echo; the signal keys (Ctrl+C, Ctrl+Z) stay signals.
  rawSettings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  rawSettings.c_cc[VMIN] = 0;
  rawSettings.c_cc[VTIME] = 0;
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(RestoreAtExit);
    struct sigaction action {};
    action.sa_handler = OnContinue;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCONT, &action, nullptr);
    atExitRegistered = true;
  }
  // The flag goes up before the switch, so a signal that lands between the two still restores the
  // terminal.
  settingsSaved.store(true);
  active_ = tcsetattr(STDIN_FILENO, TCSANOW, &rawSettings) == 0;
}

RawTerminal::~RawTerminal() {
  if (!settingsSaved.load()) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
  settingsSaved.store(false);
}

int RawTerminal::ReadWaiting(unsigned char* bytes, int capacity) const {
  if (!active_ || !WaitForInput(0)) return 0;
  const ssize_t got = read(STDIN_FILENO, bytes, static_cast<size_t>(capacity));
  return got > 0 ? static_cast<int>(got) : 0;
}

bool RawTerminal::WaitForInput(int ms) const {
  if (!active_) return false;
  struct pollfd input {STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, ms) > 0 && (input.revents & POLLIN) != 0;
}

}  // namespace modtool
