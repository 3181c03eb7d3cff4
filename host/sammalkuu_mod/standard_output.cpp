#include "host/sammalkuu_mod/standard_output.h"

#include <unistd.h>

#include <cerrno>

#include "host/core/descriptor_write.h"
#include "host/core/errno_text.h"
#include "host/sammalkuu_mod/mod_command_line.h"

namespace modtool {

namespace {
// Held before a write: few calls for a long trace, and a reader that left
// is noticed after a few hundred rows.
constexpr size_t kHeldBytes = 16 * 1024;
}  // namespace

StandardOutput::StandardOutput(std::FILE* out)
    : out_(out), fd_(fileno(out)), terminal_(fd_ >= 0 && isatty(fd_) != 0) {}

void StandardOutput::Write(const std::string& text) {
  if (Failed()) return;
  held_ += text;
  if (terminal_ || held_.size() >= kHeldBytes) Flush();
}

void StandardOutput::Flush() {
  if (Failed() || held_.empty()) return;
  // Whatever the stream itself still holds goes first.
  errno = 0;
  if (std::fflush(out_) != 0) {
    errno_ = errno != 0 ? errno : EIO;
    return;
  }
  if (!host::WriteAll(fd_, reinterpret_cast<const uint8_t*>(held_.data()), held_.size())) errno_ = errno;
  held_.clear();
}

bool StandardOutput::Finish(std::FILE* err) {
  Flush();
  if (!Failed()) return true;
  std::fprintf(err, "%s: writing standard output: %s\n", std::string(kModProgramName).c_str(),
               host::ErrnoText(errno_).c_str());
  return false;
}

}  // namespace modtool
