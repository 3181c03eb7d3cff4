// What a command writes to standard output (the info tables, the row trace)
// with its failures kept: a full disk or a reader that went away (| head)
// is reported once, as one line, and the command ends with status 1 rather
// than 0 with the output lost. The bytes go to the descriptor through
// host::WriteAll, so that a reader that stops reading cannot hold the
// command past Ctrl+C; a terminal gets each piece at once.
#pragma once

#include <cstdio>
#include <string>

namespace modtool {

class StandardOutput {
 public:
  explicit StandardOutput(std::FILE* out);

  // Nothing more is written once a write has failed.
  void Write(const std::string& text);
  // True once a write has failed: a trace's run should stop then.
  bool Failed() const { return errno_ != 0; }
  // Writes what is held; false, with the reason written to err as one
  // line, when any write failed.
  bool Finish(std::FILE* err);

 private:
  void Flush();

  std::FILE* out_;
  int fd_;
  bool terminal_;
  std::string held_;
  int errno_ = 0;
};

}  // namespace modtool
