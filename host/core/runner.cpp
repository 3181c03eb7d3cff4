#include "host/core/runner.h"

#include "demo/demo_sequence.h"
#include "demo/program_image.h"

namespace host {

namespace {
// What the DOS user typed at the prompt to start the presentation.
constexpr char kCommand[] = "SAMMALKUU";
}  // namespace

machine::RunResult RunPresentation(const machine::MachineConfig& config, machine::HostSink& sink,
                                   machine::VirtualTime lingerNs) {
  machine::Machine pc(config, sink);
  const machine::RunResult result = machine::RunProgram(pc, LoadProgramImage, Main, kCommand);
  if (!result.stoppedByHost && lingerNs > 0) pc.Linger(lingerNs);
  return result;
}

}  // namespace host
