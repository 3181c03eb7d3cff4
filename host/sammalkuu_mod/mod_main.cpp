// sammalkuu-mod: hear any song exactly as the presentation's player and card
// play it, and see why a note sounds as it does.
#include <cstdio>
#include <string_view>
#include <vector>

#include "host/core/program_top.h"
#include "host/core/stop_signals.h"
#include "host/record/output_file.h"
#include "host/sammalkuu_mod/mod_command_line.h"
#include "host/sammalkuu_mod/mod_commands.h"
#include "host/sammalkuu_mod/mod_play.h"
#include "host/sammalkuu_mod/raw_terminal.h"
#include "host/sammalkuu_mod/standard_output.h"

namespace {

// A second stop signal ends the process at once: the files it had not
// finished go, and play's terminal gets its settings back.
void CleanUpAtOnce() noexcept {
  modtool::RestoreTerminalAtOnce();
  host::record::RemoveUnfinishedFiles();
}

int Run(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const modtool::ModCommandLine line = modtool::ParseModCommandLine(args);
  modtool::StandardOutput help(stdout);
  help.Write(line.stdoutText);
  std::fputs(line.stderrText.c_str(), stderr);
  if (!help.Finish(stderr)) return modtool::kExitFailure;
  if (!line.run) return line.exitCode;

  host::InstallStopSignals(modtool::stopRequested, CleanUpAtOnce, modtool::kModProgramName);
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

}  // namespace

int main(int argc, char** argv) { return host::RunMain(modtool::kModProgramName, Run, argc, argv); }
