// sammalkuu-mod: hear any song exactly as the presentation's player and card
// play it, and see why a note sounds as it does.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/stop_signals.h"
#include "host/record/output_file.h"
#include "tools/sammalkuu_mod/mod_command_line.h"
#include "tools/sammalkuu_mod/mod_commands.h"
#include "tools/sammalkuu_mod/mod_play.h"
#include "tools/sammalkuu_mod/standard_output.h"

namespace {

int Run(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const modtool::ModCommandLine line = modtool::ParseModCommandLine(args);
  modtool::StandardOutput help(stdout);
  help.Write(line.stdoutText);
  std::fputs(line.stderrText.c_str(), stderr);
  if (!help.Finish(stderr)) return modtool::kExitFailure;
  if (!line.run) return line.exitCode;

  host::InstallStopSignals(modtool::stopRequested, host::record::RemoveUnfinishedFiles, modtool::kModProgramName);
  switch (line.options.command) {
    case modtool::ModCommand::kCheck:
      return modtool::RunCheck(line.options, stdout, stderr);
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

void Complain(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", modtool::kModProgramName.data(), message.c_str());
}

}  // namespace

// What the system refuses the command (memory, a thread: ulimit -v, ulimit
// -u) ends it with one line and status 1; unwinding on the way drops every
// unfinished file.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    Complain("out of memory");
  } catch (const std::exception& e) {
    Complain(std::string("cannot go on: ") + e.what());
  }
  return modtool::kExitFailure;
}
