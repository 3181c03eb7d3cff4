// The card's output as a WAV file: 16-bit PCM, stereo, 44100 Hz, written
// with libsndfile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/record/output_file.h"

typedef struct sf_private_tag SNDFILE;

namespace host::record {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool Open(const std::string& path, std::string& error);
  bool Write(const int16_t* samples, size_t frames, std::string& error);
  // Completes the header and moves the file to its name.
  bool Finish(std::string& error);
  // Removes an incomplete file.
  void Abandon();

 private:
  bool Flush(std::string& error);
  bool WriteThrough(const int16_t* samples, size_t frames, std::string& error);

  static constexpr size_t kPendingSamples = 32768;  // 64 KB: 8192 stereo frames
  OutputFile file_;
  SNDFILE* sound_ = nullptr;
  std::vector<int16_t> pending_;  // written, not yet handed to libsndfile
};

}  // namespace host::record
