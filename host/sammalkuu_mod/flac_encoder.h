// FLAC through libsndfile, which only the FLAC module (sammalkuu-flac.so)
// links: libsndfile brings its codec libraries (FLAC, Vorbis, Opus, MPEG)
// into every process that links it, so the programs themselves do not, and
// only a render to FLAC loads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace modtool {

class FlacEncoder {
 public:
  virtual ~FlacEncoder() = default;
  // A 16-bit stereo stream at 44100 Hz on the descriptor, which must seek
  // (the stream info is completed last); path names it in messages.
  virtual bool Open(int fd, const std::string& path, std::string& error) = 0;
  virtual bool Write(const int16_t* samples, size_t frames, std::string& error) = 0;
  // Completes the stream on the descriptor; the descriptor stays open.
  virtual bool Finish(std::string& error) = 0;
};

// An encoder from the FLAC module, loading it on first use; nullptr with a
// one-line reason (the module or libsndfile missing).
std::unique_ptr<FlacEncoder> OpenFlacEncoder(std::string& error);

}  // namespace modtool
