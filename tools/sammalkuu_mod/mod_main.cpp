// sammalkuu-mod: hear any song exactly as the presentation's player and card
// play it, and see why a note sounds as it does.
#include <csignal>
#include <cstdio>
#include <string_view>
#include <vector>

#include "tools/sammalkuu_mod/mod_command_line.h"
#include "tools/sammalkuu_mod/mod_commands.h"
#include "tools/sammalkuu_mod/mod_play.h"

namespace {

void OnInterrupt(int) { modtool::stopRequested.store(true); }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const modtool::ModCommandLine line = modtool::ParseModCommandLine(args);
  std::fputs(line.stdoutText.c_str(), stdout);
  std::fputs(line.stderrText.c_str(), stderr);
  if (!line.run) return line.exitCode;

  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  switch (line.options.command) {
    case modtool::ModCommand::kInfo:
      return modtool::RunInfo(line.options, stdout, stderr);
    case modtool::ModCommand::kRender:
      return modtool::RunRender(line.options, stdout, stderr);
    case modtool::ModCommand::kPlay:
      return modtool::RunPlay(line.options, stdout, stderr);
    case modtool::ModCommand::kNone:
      break;
  }
  return modtool::kExitUsage;
}
