/*
 * Support code for command-line tools: it turns argv into checked positional arguments, moves
 * whole files to and from memory, and cuts text into lines and tokens. Errors end the process
 * instead of returning to the caller, with status 2 for a bad command line and 1 through Fail.
 * ParseCommandLine should run first, since it stores the name that Fail prints.
 */
#include "tools/tool_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#ifndef SAMMALKUU_VERSION
#define SAMMALKUU_VERSION "0"
#endif

namespace tools {
namespace {
// Holds the caller's pointer, not a copy, so the string in ToolInfo must outlive every later Fail.
// Until ParseCommandLine runs, messages start with "tool:".
const char* toolName = "tool";
}

std::vector<std::string> ParseCommandLine(const ToolInfo& info, int argc, char** argv,
                                          size_t minArgs, size_t maxArgs) {
  toolName = info.name;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Only the first "--" is swallowed; after it, "--help" or another "--" is positional.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      std::printf("Usage: %s %s\n\n%s\n\nOptions:\n  --help     show this help and exit\n"
                  "  --version  show the version and exit\n",
                  info.name, info.usage, info.summary);
      std::exit(0);
    } else if (!optionsEnded && arg == "--version") {
      std::printf("%s (sammalkuu) %s\n", info.name, SAMMALKUU_VERSION);
      // A lone "-" fails the size test and counts as positional.
      std::exit(0);
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help'.\n", info.name,
                   arg.c_str(), info.name);
      std::exit(2);
    } else {
      positional.push_back(arg);
    }
  }
  // Checked after the loop, so --help works without the required arguments.
  if (positional.size() < minArgs || positional.size() > maxArgs) {
    std::fprintf(stderr, "%s: wrong number of arguments\nUsage: %s %s\n", info.name, info.name,
                 info.usage);
    std::exit(2);
  }
  return positional;
}

void Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", toolName, message.c_str());
  std::exit(1);
}

std::vector<uint8_t> ReadBinaryFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot open '" + path + "'");
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot open '" + path + "'");
  std::ostringstream text;
  // An empty file sets failbit on text here, yet str() still gives an empty string.
  text << in.rdbuf();
  return text.str();
}

void WriteBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // If the open failed, this write does nothing and the check below reports it.
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write '" + path + "'");
}

void WriteTextFile(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) Fail("cannot write '" + path + "'");
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  // Inner empty lines are kept: "a\n\nb\n" gives "a", "", "b".
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> Tokenize(const std::string& line, bool comments) {
  std::vector<std::string> tokens;
  std::string token;
  bool quoted = false;
  // Tracks whether a token has begun, apart from its text, so that "" yields an empty token while
  // runs of blanks yield none.
  bool inToken = false;
  for (char c : line) {
    if (c == '"') {
      // Quotes toggle in mid-token and are dropped: x"a b"y becomes the single token xa by.
      quoted = !quoted;
      inToken = true;
      continue;
    }
    if (comments && !quoted && c == '#') break;
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inToken) tokens.push_back(token);
      token.clear();
      inToken = false;
      continue;
    }
    token += c;
    inToken = true;
  }
  if (inToken) tokens.push_back(token);
  return tokens;
}

}  // namespace tools
