// The card's output as a WAV file (wav_stream.h), under a temporary name
// until it is whole (output_file.h): for `sammalkuu --record` and for
// sammalkuu-mod's renders, without a sound library.
#pragma once

#include <cstdint>
#include <string>

#include "host/record/output_file.h"
#include "host/record/wav_stream.h"

namespace host::record {

class WavWriter {
 public:
  // Creates the file and writes the header, so that a path that cannot be
  // written is reported before any work is done.
  bool Open(const std::string& path, std::string& error);
  bool Write(const int16_t* samples, size_t frames, std::string& error);
  // Completes the header, syncs the file and moves it to its name.
  bool Finish(std::string& error);
  // Removes an incomplete file.
  void Abandon();

 private:
  // The disk takes the file while the sound is still being made, in steps
  // of this many bytes.
  static constexpr uint64_t kWritebackBytes = 4 << 20;
  OutputFile file_;
  WavStream stream_;
  uint64_t writebackAt_ = kWritebackBytes;
};

}  // namespace host::record
