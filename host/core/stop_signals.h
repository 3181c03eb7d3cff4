// The signals that end a run: Ctrl+C (SIGINT), SIGTERM, a closed terminal
// or a dropped connection (SIGHUP) and SIGQUIT. The first one raises the
// stop flag, so that the run stops at the next retrace and its files are
// finished; the program then exits with 128 + the signal. Any later one
// (but a repeated SIGHUP: the terminal and the shell both send one) ends the
// process at once, after the given cleanup, with the same status.
//
// A signal that the program was started with ignored (nohup, a background
// job of a script) stays ignored. SIGPIPE is ignored: a closed pipe is a write error for the program to
// report, not a reason to die with its files half written.
#pragma once

#include <atomic>

namespace host {

using StopCleanup = void (*)() noexcept;

// cleanup runs inside the signal handler: it may only make async-signal-safe
// calls (unlink). nullptr: none.
void InstallStopSignals(std::atomic<bool>& stopFlag, StopCleanup cleanup);

// The first stop signal received, or 0.
int ReceivedStopSignal();

}  // namespace host
