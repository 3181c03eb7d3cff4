// sammalkuu-web-reference: the digest of a native run, for the browser test
// to compare the page's with. It runs the same PC as the page does for the
// same words: the presentation (with --with-song FILE, with that song in
// place of the built-in one, as sammalkuu --song runs it), or with --song
// FILE the song alone as the page's song player plays it, on the in-memory
// side of the host.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/options.h"
#include "host/core/run_digest.h"
#include "host/core/runner.h"
#include "host/core/seek.h"
#include "host/core/song_file.h"
#include "host/core/song_session.h"

namespace {

constexpr const char* kName = "sammalkuu-web-reference";

void Usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: %s [--song FILE | --with-song FILE] [OPTION]...\n"
               "Prints the digest (frame hashes, sound and stdout hashes) of one run as one\n"
               "line of JSON. OPTION: any of sammalkuu's options that choose the PC\n"
               "(--clock, --machine, --heap-kb, --gus-port, --gus-memory-kb, --linger), and\n"
               "--start S for the run from S seconds on, as the page's seek makes it.\n"
               "With --song, the song alone as the page plays it (the clock: 12:00:00);\n"
               "with --with-song, the presentation with that song, as sammalkuu --song.\n",
               kName);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args;
  std::string songPath;
  bool withPresentation = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      Usage(stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("%s %s\n", kName, SAMMALKUU_VERSION);
      return 0;
    }
    if (arg == "--song" || arg == "--with-song") {
      if (i + 1 == argc || !songPath.empty()) {
        std::fprintf(stderr, "%s: %s wants a file, and one song at the most\n", kName, argv[i]);
        return 2;
      }
      withPresentation = arg == "--with-song";
      songPath = argv[++i];
      continue;
    }
    args.push_back(arg);
  }
  const host::CommandLine line = host::ParseCommandLine(args);
  if (!line.run) {
    // The program's complaint, its first line, in this program's name.
    std::string complaint = line.stderrText.substr(0, line.stderrText.find('\n'));
    const std::string programPrefix = "sammalkuu: ";
    if (complaint.rfind(programPrefix, 0) == 0) complaint.erase(0, programPrefix.size());
    std::fprintf(stderr, "%s: %s (see --help)\n", kName, complaint.c_str());
    return 2;
  }
  host::RunDigest digest;
  int exitCode = 0;
  std::vector<uint8_t> song;
  if (!songPath.empty()) {
    std::string error;
    if (!host::ReadSongFile(songPath, song, error)) {
      std::fprintf(stderr, "%s: %s\n", kName, error.c_str());
      return 1;
    }
  }
  if (songPath.empty() || withPresentation) {
    const machine::MachineConfig config = line.options.MachineConfig(DosTime{12, 0, 0, 0});
    // From --start on through the seek, as the page's run from a moment.
    exitCode = host::RunPresentationFrom(config, digest, line.options.start, line.options.LingerNs(),
                                         songPath.empty() ? nullptr : &song)
                   .result.exitCode;
  } else {
    const machine::MachineConfig config = line.options.MachineConfig(DosTime{12, 0, 0, 0});
    ModPlaySettings settings;
    settings.song = &song;
    ModPlayOutcome outcome;
    machine::Machine pc(config, digest);
    host::RunSongSession(pc, settings, outcome);
    if (!outcome.Playable()) {
      std::fprintf(stderr, "%s: the player cannot play '%s'\n", kName, songPath.c_str());
      return 1;
    }
  }
  std::printf("%s\n", digest.Json(exitCode).c_str());
  return 0;
}
