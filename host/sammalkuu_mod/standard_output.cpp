#include "host/sammalkuu_mod/standard_output.h"

#include <cerrno>
#include <cstring>

#include "host/sammalkuu_mod/mod_command_line.h"

namespace modtool {

void StandardOutput::Write(const std::string& text) {
  if (Failed()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) errno_ = errno != 0 ? errno : EIO;
}

bool StandardOutput::Finish(std::FILE* err) {
  if (!Failed()) {
    errno = 0;
    if (std::fflush(out_) != 0 || std::ferror(out_)) errno_ = errno != 0 ? errno : EIO;
  }
  if (!Failed()) return true;
  std::fprintf(err, "%s: writing standard output: %s\n", std::string(kModProgramName).c_str(),
               std::strerror(errno_));
  return false;
}

}  // namespace modtool
