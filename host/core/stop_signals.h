// The signals that end a run: Ctrl+C (SIGINT), SIGTERM, a closed terminal
// or a dropped connection (SIGHUP) and SIGQUIT. The first one raises the
// stop flag, so that the run stops at the next retrace and its files are
// finished; the program then exits with 128 + the signal. Any later one
// (but a repeated SIGHUP: the terminal and the shell both send one) ends the
// process at once, after the given cleanup and one fixed line on stderr,
// with the same status.
//
// A signal that the program was started with ignored (nohup, a background
// job of a script) stays ignored. SIGPIPE is ignored: a closed pipe is a
// write error for the program to report, not a reason to die with its files
// half written. SIGXFSZ alike: past the file size limit (ulimit -f) a write
// fails with EFBIG, and the run ends as on a full disk, with one line.
#pragma once

#include <atomic>
#include <string_view>

namespace host {

using StopCleanup = void (*)() noexcept;

// cleanup runs inside the signal handler: it may only make async-signal-safe
// calls (unlink). nullptr: none. program: the name that starts the line the
// immediate exit writes.
void InstallStopSignals(std::atomic<bool>& stopFlag, StopCleanup cleanup, std::string_view program);

// The first stop signal received, or 0.
int ReceivedStopSignal();

}  // namespace host
