/*
 * Finds, reads and parses a settings file in three separate steps. ConfigPath builds the path from
 * two environment values, ReadConfigText brings the bytes of a regular file into a string, and
 * ParseConfigText cuts such a text into entries, stopping at the first bad line. The steps share
 * no state: results travel through return values and reference parameters, and a failure is false
 * with error filled in.
 */
#include "host/core/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

// Far more than any list of settings; a larger file is not one.
constexpr size_t kMaxConfigBytes = 64 * 1024;

constexpr std::string_view kBlanks = " \t";

// The result is a view into the argument's bytes, so it must not outlive them; text of blanks
// alone gives an empty view.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The line without its comment: '#' at its start, or after a blank.
std::string_view WithoutComment(std::string_view line) {
  // "a#b" stays whole, while "a #b" is cut to "a " and leaves the last blank for Trimmed.
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  }
  return line;
}

// A byte that no setting holds and that a terminal would act on; a tab is
// a blank.
bool HoldsControlByte(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    // Without the cast, the bytes of UTF-8 text from 0x80 up would be negative where char is
    // signed, and so count as below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
  });
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

std::string ConfigPath(const char* xdgConfigHome, const char* home) {
  constexpr std::string_view kUnder = "/sammalkuu/sammalkuu.conf";
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') return std::string(xdgConfigHome) + std::string(kUnder);
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config" + std::string(kUnder);
  return {};
}

bool ParseConfigText(std::string_view path, std::string_view text, std::string_view home, ConfigFile& config,
                     std::string& error) {
  config.path = std::string(path);
  config.entries.clear();
  int number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    // On a last line without a newline, end is npos: substr takes all that is left, and text then
    // becomes empty, which ends the loop.
    std::string_view raw = text.substr(0, end);
    if (raw.ends_with('\r')) raw.remove_suffix(1);  // a file written with CR LF line ends
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const auto fail = [&](const std::string& what) {
      error = std::string(path) + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    // Tested before the comment is cut, so a control byte inside a comment fails too, and the
    // errors below never quote one.
    if (HoldsControlByte(raw)) return fail("the line holds a control character");
    const std::string_view line = Trimmed(WithoutComment(raw));
    if (line.empty()) continue;
    ConfigEntry entry;
    entry.line = number;
    const size_t equals = line.find('=');
    // The first '=' splits the line, so "a = b=c" has the value "b=c"; without one, npos makes the
    // whole line the name.
    const std::string_view name = Trimmed(line.substr(0, equals));
    if (name.empty()) return fail("a setting's name is missing before '='");
    if (name.find_first_of(kBlanks) != std::string_view::npos) {
      return fail("expected 'name = value' or a name alone, not " + Quoted(line));
    }
    entry.name = std::string(name);
    if (equals != std::string_view::npos) {
      const std::string_view value = Trimmed(line.substr(equals + 1));
      entry.hasValue = true;
      // With home "/h", "~/x" becomes "/h/x" and "~" becomes "/h"; "~x" stays as written.
      if (!home.empty() && (value == "~" || value.starts_with("~/"))) {
        entry.value = std::string(home) + std::string(value.substr(1));
      } else {
        entry.value = std::string(value);
      }
    }
    // Names must match exactly, case included. On a failure, config keeps the entries of the lines
    // before.
    const auto earlier = std::find_if(config.entries.begin(), config.entries.end(),
                                      [&](const ConfigEntry& e) { return e.name == entry.name; });
    if (earlier != config.entries.end()) {
      return fail(entry.name + " is set twice (also on line " + std::to_string(earlier->line) + ")");
    }
    config.entries.push_back(std::move(entry));
  }
  return true;
}

bool ReadConfigText(const std::string& path, std::string& text, bool& found, std::string& error) {
  text.clear();
  found = false;
  // Not blocking: a FIFO at the path must not hold up the start.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return true;
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  found = true;
  struct stat status {};
  // Asking the open descriptor, not the path, ensures that the file checked is the one read.
  bool ok = fstat(fd, &status) == 0;
  if (!ok) {
    error = "cannot read " + path + ": " + std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    error = "cannot read " + path + ": not a regular file";
    ok = false;
  } else if (static_cast<uint64_t>(status.st_size) > kMaxConfigBytes) {
    error = path + ": larger than " + std::to_string(kMaxConfigBytes / 1024) + " KB, not a settings file";
    ok = false;
  }
  char buffer[4096];
  while (ok) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      ok = false;
    } else if (got == 0) {
      // The size is checked again while reading, since the file may have grown after fstat.
      break;
    } else if (text.size() + static_cast<size_t>(got) > kMaxConfigBytes) {
      error = path + ": larger than " + std::to_string(kMaxConfigBytes / 1024) + " KB, not a settings file";
      ok = false;
    } else {
      text.append(buffer, static_cast<size_t>(got));
    }
  }
  close(fd);
  return ok;
}

}  // namespace host
