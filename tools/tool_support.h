// Small shared helpers of the build-time tools: command lines with --help and
// --version, whole-file reads and writes, and fatal errors that name the tool.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct ToolInfo {
  const char* name;     // as typed on the command line
  const char* usage;    // the argument synopsis after the name
  const char* summary;  // what the tool does, one or more lines
};

// Handles --help and --version (printing and exiting 0) and rejects unknown
// options; returns the positional arguments. Exits 2 when their count is
// outside [minArgs, maxArgs].
std::vector<std::string> ParseCommandLine(const ToolInfo& info, int argc, char** argv,
                                          size_t minArgs, size_t maxArgs);

// Prints "name: message" to stderr and exits 1.
[[noreturn]] void Fail(const std::string& message);

std::vector<uint8_t> ReadBinaryFile(const std::string& path);
std::string ReadTextFile(const std::string& path);
void WriteBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteTextFile(const std::string& path, std::string_view text);

// Splits text into lines, dropping '\r' and a trailing empty line.
std::vector<std::string> SplitLines(const std::string& text);
// Splits a line at runs of blanks; with comments, a '#' outside quotes starts
// a comment.
std::vector<std::string> Tokenize(const std::string& line, bool comments = true);

}  // namespace tools
