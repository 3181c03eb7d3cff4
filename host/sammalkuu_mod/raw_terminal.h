// The terminal of sammalkuu-mod's play in raw mode: each key as it is
// pressed, without echo (a key must not land in the status line), and
// Ctrl+C still a signal. The terminal's own settings come back on every way
// out: the end of the play, an error, exit(), the first stop signal (the
// play stops and returns) and a second one, which ends the process at once
// (RestoreTerminalAtOnce, from the signal handler). After a stop with
// Ctrl+Z, raw mode comes back with the continue.
#pragma once

namespace modtool {

class RawTerminal {
 public:
  // Raw mode on standard input if it is a terminal; otherwise nothing.
  RawTerminal();
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  bool Active() const { return active_; }
  // The bytes waiting, read without waiting; at most capacity.
  int ReadWaiting(unsigned char* bytes, int capacity) const;
  // Waits up to ms for a byte to come.
  bool WaitForInput(int ms) const;

 private:
  bool active_ = false;
};

// Async-signal-safe: puts the settings that raw mode replaced back, if any.
void RestoreTerminalAtOnce() noexcept;

}  // namespace modtool
