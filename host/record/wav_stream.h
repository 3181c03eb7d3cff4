// The card's output as a RIFF WAVE stream: a 44-byte header, then 16-bit
// little-endian PCM, stereo, at 44100 Hz. The header's two sizes (the RIFF
// chunk's and the data's) are the whole sound's, so the header is completed
// last: written again where it began on a descriptor that can seek, or, on
// one that cannot (a pipe), written first from a length known beforehand.
// The bytes are those that libsndfile writes for the same samples, so a
// file from here and one from libsndfile compare equal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host::record {

inline constexpr size_t kWavHeaderBytes = 44;
// The most stereo frames whose data the header's 32-bit sizes can count
// (about 6 h 45 min at 44100 Hz).
inline constexpr uint64_t kMostWavFrames = (uint64_t{UINT32_MAX} - (kWavHeaderBytes - 8)) / 4;

// The header of a WAV that holds this many stereo frames (at most kMostWavFrames).
std::array<uint8_t, kWavHeaderBytes> WavHeader(uint64_t frames);

// True when the header can be completed in place on this descriptor: it
// seeks, and its writes land where it points (not O_APPEND, where every
// write, a positioned one too, goes to the end).
bool CanCompleteInPlace(int fd);

class WavStream {
 public:
  // Writes the header at the descriptor's position. knownFrames: the length
  // for a descriptor that cannot complete the header in place; the sound
  // must then be exactly that long. where names the output in messages
  // ("writing out.wav: No space left on device").
  bool Begin(int fd, const std::string& where, std::optional<uint64_t> knownFrames, std::string& error);
  // Interleaved left, right pairs.
  bool Write(const int16_t* samples, size_t frames, std::string& error);
  // Writes what is buffered and completes the header. Closes nothing.
  bool Finish(std::string& error);

  uint64_t FramesWritten() const { return frames_; }
  // The bytes handed to the descriptor so far, the header's included.
  uint64_t BytesOut() const { return bytesOut_; }

 private:
  bool Flush(std::string& error);
  bool Fail(int errnoValue, std::string& error);

  static constexpr size_t kBufferBytes = 1 << 16;
  int fd_ = -1;
  std::string where_;
  std::optional<uint64_t> knownFrames_;
  int64_t headerOffset_ = -1;  // where the header was written, when it is completed in place
  uint64_t frames_ = 0;        // handed to Write so far
  uint64_t bytesOut_ = 0;      // written to the descriptor
  std::vector<uint8_t> buffer_;  // little-endian bytes not yet written
};

}  // namespace host::record
