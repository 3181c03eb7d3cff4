/*
 * Finishes a complete stereo sound held in memory and writes it out. The first functions count
 * full-scale samples and fade the end; they expect left and right samples in turn. SoundFile then
 * takes two steps: Open prepares the path, and WriteAll, called later with the whole sound,
 * encodes it through libsndfile and commits the file only if every step succeeded. WriteWavStream
 * builds its header by hand instead, because a pipe cannot be rewound to fill in the sizes.
 */
#include "tools/sammalkuu_mod/sound_out.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace modtool {

namespace {

constexpr int kChannels = 2;
// An even number, so a full chunk never splits a stereo frame: libsndfile takes item counts only
// in multiples of the channels.
constexpr size_t kWriteChunk = 1 << 16;  // samples per library call

// Lowest byte first: 44100 (0xAC44) in four bytes becomes 44 AC 00 00. Bits above count bytes are
// dropped.
void PutLittle(std::vector<uint8_t>& bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A pipe may take only part of the bytes, so the loop goes on from where write stopped. A call
// interrupted by a signal is repeated, not reported.
bool WriteBytes(int fd, const uint8_t* bytes, size_t count, std::string& error) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::string("writing standard output: ") + std::strerror(errno);
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

uint64_t CountClipped(const std::vector<int16_t>& samples) {
  return static_cast<uint64_t>(std::count_if(samples.begin(), samples.end(),
                                             [](int16_t s) { return s == INT16_MAX || s == INT16_MIN; }));
}

size_t ClickFadeFrames(const std::vector<int16_t>& samples) {
  if (samples.size() < kChannels) return 0;
  // The last two samples are the left and right of the last frame; one of them sounding is enough
  // to need a fade.
  const bool sounding = samples[samples.size() - 1] != 0 || samples[samples.size() - 2] != 0;
  return sounding ? std::min(kClickFadeFrames, samples.size() / kChannels) : 0;
}

void FadeOutEnd(std::vector<int16_t>& samples, size_t frames) {
  const size_t total = samples.size() / kChannels;
  // A fade longer than the sound covers all of it, and first cannot go below zero.
  frames = std::min(frames, total);
  if (frames == 0) return;
  const size_t first = total - frames;
  for (size_t k = 0; k < frames; ++k) {
    // From just below full level down to 0 on the last frame.
    const int64_t remaining = static_cast<int64_t>(frames - 1 - k);
    for (size_t c = 0; c < kChannels; ++c) {
      int16_t& s = samples[(first + k) * kChannels + c];
      // With four frames at level 1000 the result is 750, 500, 250, 0. The product is taken in 64
      // bits, since a long fade at full scale would overflow 32.
      s = static_cast<int16_t>(int64_t{s} * remaining / static_cast<int64_t>(frames));
    }
  }
}

SoundFile::~SoundFile() { Close(); }

// The library's handle goes first, as sf_close may still write through the descriptor that file_
// owns.
void SoundFile::Close() {
  if (sound_ != nullptr) sf_close(sound_);
  sound_ = nullptr;
  file_.Discard();
}

bool SoundFile::Open(const std::string& path, SoundFormat format, std::string& error) {
  format_ = format;
  // libsndfile completes the header (WAV sizes, FLAC's stream info) at the
  // close: the file must rewind.
  return file_.Prepare(path, host::record::OutputTarget::kSeekable, error);
}

bool SoundFile::WriteAll(const std::vector<int16_t>& samples, std::string& error) {
  // SF_FALSE below leaves the descriptor with file_, so sf_close does not close it.
  const int fd = file_.Open(error);
  if (fd < 0) {
    file_.Discard();
    return false;
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(kSoundRateHz);
  info.channels = kChannels;
  info.format = (format_ == SoundFormat::kFlac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  // errno is cleared before the library call, so a nonzero value afterwards points to the system's
  // reason; otherwise libsndfile's own text is used.
  errno = 0;
  sound_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
  if (sound_ == nullptr) {
    error = errno != 0 ? host::record::ErrnoMessage("cannot write", file_.Path(), errno)
                       : "cannot write " + file_.Path() + ": " + sf_strerror(nullptr);
    file_.Discard();
    return false;
  }
  // 160000 samples go out as 65536, 65536 and 28928.
  for (size_t at = 0; at < samples.size(); at += kWriteChunk) {
    const sf_count_t items = static_cast<sf_count_t>(std::min(kWriteChunk, samples.size() - at));
    errno = 0;
    if (sf_write_short(sound_, samples.data() + at, items) != items) {
      // The message is built before Close, because sf_strerror needs the handle.
      error = errno != 0 ? host::record::ErrnoMessage("writing", file_.Path(), errno)
                         : "writing " + file_.Path() + ": " + sf_strerror(sound_);
      Close();
      return false;
    }
  }
  sf_write_sync(sound_);
  errno = 0;
  // Read while the handle still exists. The result of sf_close counts as well, since closing
  // completes the header and can fail on its own.
  const int syncError = sf_error(sound_);
  const int closeError = sf_close(sound_);
  // Cleared so that the destructor does not close the handle a second time.
  sound_ = nullptr;
  if (syncError != SF_ERR_NO_ERROR || closeError != 0) {
    error = errno != 0
                ? host::record::ErrnoMessage("writing", file_.Path(), errno)
                : "writing " + file_.Path() + ": " + sf_error_number(syncError ? syncError : closeError);
    file_.Discard();
    return false;
  }
  return file_.Commit(error);
}

bool WriteWavStream(int fd, const std::vector<int16_t>& samples, std::string& error) {
  const uint64_t dataBytes = uint64_t{samples.size()} * sizeof(int16_t);
  // The RIFF size field holds 36 plus the data in 32 bits, so the check comes before any byte is
  // written.
  if (dataBytes > UINT32_MAX - 36) {
    error = "writing standard output: the sound is too long for one WAV file";
    return false;
  }
  std::vector<uint8_t> header;
  const auto tag = [&](const char* four) { header.insert(header.end(), four, four + 4); };
  tag("RIFF");
  // The 36 bytes are WAVE (4), the format chunk with its head (24) and the head of the data chunk
  // (8). One second of sound is 176400 bytes of data, giving 176436 here.
  PutLittle(header, static_cast<uint32_t>(36 + dataBytes), 4);
  tag("WAVE");
  tag("fmt ");
  PutLittle(header, 16, 4);  // the format chunk's size
  PutLittle(header, 1, 2);   // PCM
  PutLittle(header, kChannels, 2);
  PutLittle(header, kSoundRateHz, 4);
  // Bytes per second, 176400; the next field is the bytes of one stereo frame, 4.
  PutLittle(header, kSoundRateHz * kChannels * sizeof(int16_t), 4);
  PutLittle(header, kChannels * sizeof(int16_t), 2);
  PutLittle(header, 16, 2);
  tag("data");
  PutLittle(header, static_cast<uint32_t>(dataBytes), 4);
  if (!WriteBytes(fd, header.data(), header.size(), error)) return false;
  // The samples as little-endian bytes, whatever the host's order.
  std::vector<uint8_t> chunk;
  for (size_t at = 0; at < samples.size(); at += kWriteChunk) {
    chunk.clear();
    const size_t end = std::min(samples.size(), at + kWriteChunk);
    // The cast keeps the bit pattern of negative samples: -2 becomes 0xFFFE and is written as FE
    // FF.
    for (size_t i = at; i < end; ++i) PutLittle(chunk, static_cast<uint16_t>(samples[i]), 2);
    if (!WriteBytes(fd, chunk.data(), chunk.size(), error)) return false;
  }
  return true;
}

}  // namespace modtool
