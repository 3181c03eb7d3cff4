/*
 * Writes stereo samples to a caller's descriptor as a WAV header followed by PCM data. Begin must
 * come first: it writes either a final header, when the length is known, or one that says zero
 * frames and whose offset it remembers. Write gathers small blocks in a buffer and hands it on
 * when full; Finish flushes the rest, then checks the promised length or rewrites the header in
 * place. The descriptor stays open throughout.
 */
#include "host/record/wav_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "host/core/errno_text.h"
#include "host/record/audio_timeline.h"
#include "host/record/file_calls.h"
#include "host/record/output_file.h"

namespace host::record {

namespace {

constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;
// 2 * 16 / 8 = 4 bytes for a left, right pair. The divisor in kMostWavFrames must agree, or the
// header's sizes could overflow.
constexpr uint16_t kFrameBytes = kChannels * kBitsPerSample / 8;
constexpr uint16_t kPcmFormat = 1;
constexpr uint32_t kFormatChunkBytes = 16;

// Low byte first whatever the host's order, moving the caller's cursor on: 44100 in 4 bytes
// becomes 44 AC 00 00 in hex.
void PutLittle(uint8_t*& at, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) *at++ = static_cast<uint8_t>(value >> (8 * i));
}

// The array type admits only four-character literals, hence the space in "fmt "; the closing NUL
// is not copied.
void PutTag(uint8_t*& at, const char (&four)[5]) {
  std::memcpy(at, four, 4);
  at += 4;
}

// pwrite leaves the descriptor's own position alone. Short writes go on from where they stopped,
// and on failure errno is left for the caller.
bool WriteAllAt(int fd, const uint8_t* bytes, size_t count, int64_t offset) {
  while (count > 0) {
    const ssize_t n = pwrite(fd, bytes, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
    offset += n;
  }
  NoteFileCall(FileCall::kWrite, fd);
  return true;
}

}  // namespace

std::array<uint8_t, kWavHeaderBytes> WavHeader(uint64_t frames) {
  // Clamped before the multiplication so that both sizes fit 32 bits: at most 1073741814 frames
  // give 4294967256 data bytes, and 36 more for the RIFF size.
  const uint32_t dataBytes = static_cast<uint32_t>(std::min(frames, kMostWavFrames) * kFrameBytes);
  std::array<uint8_t, kWavHeaderBytes> header{};
  uint8_t* at = header.data();
  PutTag(at, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 bytes: one second of sound has 176400
  // data bytes and 176436 here.
  PutLittle(at, static_cast<uint32_t>(kWavHeaderBytes - 8) + dataBytes, 4);
  PutTag(at, "WAVE");
  PutTag(at, "fmt ");
  PutLittle(at, kFormatChunkBytes, 4);
  PutLittle(at, kPcmFormat, 2);
  PutLittle(at, kChannels, 2);
  PutLittle(at, kRecordRateHz, 4);
  PutLittle(at, kRecordRateHz * kFrameBytes, 4);  // bytes per second
  PutLittle(at, kFrameBytes, 2);                   // block align
  PutLittle(at, kBitsPerSample, 2);
  PutTag(at, "data");
  PutLittle(at, dataBytes, 4);
  return header;
}

bool CanCompleteInPlace(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  // The seek by 0 moves nothing; it fails on a pipe.
  return flags >= 0 && (flags & O_APPEND) == 0 && lseek(fd, 0, SEEK_CUR) >= 0;
}

bool WavStream::Fail(int errnoValue, std::string& error) {
  error = "writing " + where_ + ": " + ErrnoText(errnoValue);
  return false;
}

bool WavStream::Begin(int fd, const std::string& where, std::optional<uint64_t> knownFrames, std::string& error) {
  fd_ = fd;
  where_ = where;
  knownFrames_ = knownFrames;
  frames_ = 0;
  bytesOut_ = kWavHeaderBytes;
  buffer_.clear();
  buffer_.reserve(kBufferBytes);
  headerOffset_ = -1;
  if (!knownFrames) {
    if (!CanCompleteInPlace(fd)) {
      error = "writing " + where_ + ": its header cannot be completed there without the length beforehand";
      return false;
    }
    // The descriptor may already stand past the start of a file, so the header's place is asked
    // for, not taken as 0.
    headerOffset_ = lseek(fd, 0, SEEK_CUR);
  } else if (*knownFrames > kMostWavFrames) {
    error = "writing " + where_ + ": the sound is too long for one WAV file";
    return false;
  }
  const std::array<uint8_t, kWavHeaderBytes> header = WavHeader(knownFrames.value_or(0));
  return WriteAll(fd, header.data(), header.size()) || Fail(errno, error);
}

bool WavStream::Write(const int16_t* samples, size_t frames, std::string& error) {
  // Checked before anything is counted or written, so a block that does not fit is refused whole:
  // with 100 frames known and 90 taken, a block of 20 adds nothing.
  if (frames_ + frames > knownFrames_.value_or(kMostWavFrames)) {
    error = "writing " + where_ + (knownFrames_ ? ": the sound is longer than its header says"
                                                : ": the sound is too long for one WAV file");
    return false;
  }
  frames_ += frames;
  if constexpr (std::endian::native == std::endian::little) {
    // A whole chunk or more goes out from where it is, without a copy.
    const size_t bytes = 2 * frames * sizeof(int16_t);
    // Bytes still in the buffer are earlier sound and must go out first, so the shortcut needs it
    // empty. It starts at 65536 bytes, or 16384 frames.
    if (buffer_.empty() && bytes >= kBufferBytes) {
      const bool written = WriteAll(fd_, reinterpret_cast<const uint8_t*>(samples), bytes);
      bytesOut_ += bytes;
      return written || Fail(errno, error);
    }
  }
  size_t left = 2 * frames;
  while (left > 0) {
    // Counted in single samples, not frames. Never 0 here, since a full buffer is flushed at once
    // below.
    const size_t room = (kBufferBytes - buffer_.size()) / sizeof(int16_t);
    const size_t n = std::min(left, room);
    const size_t at = buffer_.size();
    buffer_.resize(at + n * sizeof(int16_t));
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(buffer_.data() + at, samples, n * sizeof(int16_t));
    } else {
      for (size_t i = 0; i < n; ++i) {
        const auto s = static_cast<uint16_t>(samples[i]);
        buffer_[at + 2 * i] = static_cast<uint8_t>(s);
        buffer_[at + 2 * i + 1] = static_cast<uint8_t>(s >> 8);
      }
    }
    samples += n;
    left -= n;
    if (buffer_.size() == kBufferBytes && !Flush(error)) return false;
  }
  return true;
}

// The buffer is emptied and its bytes counted even when the write fails, so a failed chunk is not
// tried again.
bool WavStream::Flush(std::string& error) {
  const bool written = WriteAll(fd_, buffer_.data(), buffer_.size());
  bytesOut_ += buffer_.size();
  buffer_.clear();
  return written || Fail(errno, error);
}

bool WavStream::Finish(std::string& error) {
  // The data goes out before the header is completed, so the header does not claim sound that was
  // not yet written.
  if (!Flush(error)) return false;
  if (knownFrames_) {
    if (frames_ == *knownFrames_) return true;
    error = "writing " + where_ + ": the sound is shorter than its header says";
    return false;
  }
  const std::array<uint8_t, kWavHeaderBytes> header = WavHeader(frames_);
  // BytesOut stays as it is: Begin has already counted these 44 bytes.
  return WriteAllAt(fd_, header.data(), header.size(), headerOffset_) || Fail(errno, error);
}

}  // namespace host::record
