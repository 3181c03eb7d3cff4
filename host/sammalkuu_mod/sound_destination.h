// The three places a render's finished samples go: a WAV file, a FLAC file,
// or WAV on standard output. A file is written under a temporary name until
// it is whole (host/record/output_file.h).
//
// Standard output gets the same bytes as a file. Where it can seek (a file,
// /dev/null) the header is completed at the end; where it cannot (a pipe,
// or a file opened for appending), the header's sizes must come before the
// data, and a render's length is not known until it has ended (Ctrl+C ends
// it anywhere), so the sound is kept in memory and written whole at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/sammalkuu_mod/mod_command_line.h"

namespace modtool {

class SoundDestination {
 public:
  virtual ~SoundDestination() = default;
  virtual bool Write(const int16_t* samples, size_t frames, std::string& error) = 0;
  // Completes the output; a file is synced and moved to its name.
  virtual bool Finish(std::string& error) = 0;
};

// Ready for writing; nullptr with a one-line reason.
std::unique_ptr<SoundDestination> OpenSoundFile(const std::string& path, SoundFormat format, std::string& error);
std::unique_ptr<SoundDestination> OpenStandardOutputWav(int fd, std::string& error);

}  // namespace modtool
