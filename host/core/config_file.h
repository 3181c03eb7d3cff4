// The user's settings file, $XDG_CONFIG_HOME/sammalkuu/sammalkuu.conf
// (~/.config/sammalkuu/sammalkuu.conf when that is not set): one setting a
// line, "name = value", or a name alone for a switch; blank lines and lines
// that start with '#' are skipped, and " #" after a value starts a comment.
// A value that starts with "~/" is under the home directory.
//
// This file knows only the lines; which names there are and what their
// values mean is the command line's business (options.h), so that both
// check a value alike. Parsing is pure; only ReadConfigText touches the disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ConfigEntry {
  std::string name;
  std::string value;
  bool hasValue = false;  // "name = value", not the name alone
  int line = 0;           // counted from 1
};

struct ConfigFile {
  std::string path;  // as the errors name it
  std::vector<ConfigEntry> entries;
};

// The file as read, before it is parsed.
struct ConfigText {
  std::string path;
  std::string text;
  std::string home;  // where "~/" leads; empty leaves such a value as it is
};

// Where the file is: under xdgConfigHome when that is an absolute path (as
// the XDG base directory rules want), else under home's .config; empty when
// neither is known. Either may be nullptr (the variable is not set).
std::string ConfigPath(const char* xdgConfigHome, const char* home);

// The entries of the file's text, or false with error as "PATH:LINE: what".
// home: where "~/" leads; empty leaves such a value as it is.
bool ParseConfigText(std::string_view path, std::string_view text, std::string_view home, ConfigFile& config,
                     std::string& error);

// Reads the file at path into text. A missing file is no settings (true,
// found false); one that cannot be read is false with a one-line error.
bool ReadConfigText(const std::string& path, std::string& text, bool& found, std::string& error);

}  // namespace host
