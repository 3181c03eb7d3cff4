#include "host/core/runner.h"

#include "demo/demo_sequence.h"
#include "demo/program_image.h"

namespace host {

namespace {
// What the DOS user typed at the prompt to start the presentation.
constexpr char kCommand[] = "SAMMALKUU";

// The song replaced for one run only: the next run carries the built-in
// song again unless it asks otherwise.
class ReplacedSong {
 public:
  explicit ReplacedSong(const std::vector<uint8_t>* song) {
    // An empty song is a song (of no bytes), not the built-in one, which a
    // null pointer asks for: an empty vector may have none.
    static constexpr uint8_t kNoBytes = 0;
    if (song != nullptr) {
      ReplaceProgramSong(song->empty() ? &kNoBytes : song->data(), static_cast<uint16_t>(song->size()));
    }
  }
  ~ReplacedSong() { ReplaceProgramSong(nullptr, 0); }
  ReplacedSong(const ReplacedSong&) = delete;
  ReplacedSong& operator=(const ReplacedSong&) = delete;
};

}  // namespace

machine::RunResult RunPresentation(const machine::MachineConfig& config, machine::HostSink& sink,
                                   machine::VirtualTime lingerNs, const std::vector<uint8_t>* song) {
  const ReplacedSong replaced(song);
  machine::Machine pc(config, sink);
  machine::RunResult result = machine::RunProgram(pc, LoadProgramImage, Main, kCommand);
  // A stop in the final screen's time (Ctrl+C, a closed window) is the
  // host's as much as one before it: the program's code stays its own.
  if (!result.stoppedByHost && lingerNs > 0 &&
      pc.IdleUntilKeyPress(lingerNs) == machine::IdleEnd::kStoppedByHost) {
    result.stoppedByHost = true;
  }
  return result;
}

}  // namespace host
