#include "host/record/wav_writer.h"

#include <sndfile.h>

#include <cerrno>

#include "host/record/audio_timeline.h"

namespace host::record {

WavWriter::~WavWriter() { Abandon(); }

bool WavWriter::Open(const std::string& path, std::string& error) {
  // libsndfile completes the header's sizes at the close: it must rewind.
  if (!file_.Prepare(path, OutputTarget::kSeekable, error)) return false;
  const int fd = file_.Open(error);
  if (fd < 0) {
    file_.Discard();
    return false;
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(kRecordRateHz);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  errno = 0;
  sound_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
  if (sound_ == nullptr) {
    // The system's reason, where there is one, reads better than the
    // library's wrapping of it.
    error = errno != 0 ? ErrnoMessage("cannot write", path, errno)
                       : "cannot write " + path + ": " + sf_strerror(nullptr);
    file_.Discard();
    return false;
  }
  return true;
}

// The card hands over a retrace's worth of sound (630 frames) at a time;
// gathered into 64 KB writes, a song render makes a few hundred write calls
// instead of tens of thousands. The bytes are the same either way.
bool WavWriter::Write(const int16_t* samples, size_t frames, std::string& error) {
  if (pending_.size() + 2 * frames > kPendingSamples) {
    if (!Flush(error)) return false;
  }
  if (2 * frames >= kPendingSamples) return WriteThrough(samples, frames, error);
  pending_.insert(pending_.end(), samples, samples + 2 * frames);
  return true;
}

bool WavWriter::Flush(std::string& error) {
  if (pending_.empty()) return true;
  const bool written = WriteThrough(pending_.data(), pending_.size() / 2, error);
  pending_.clear();
  return written;
}

bool WavWriter::WriteThrough(const int16_t* samples, size_t frames, std::string& error) {
  const sf_count_t items = static_cast<sf_count_t>(2 * frames);
  errno = 0;
  if (sf_write_short(sound_, samples, items) != items) {
    error = errno != 0 ? ErrnoMessage("writing", file_.Path(), errno)
                       : "writing " + file_.Path() + ": " + sf_strerror(sound_);
    return false;
  }
  return true;
}

bool WavWriter::Finish(std::string& error) {
  if (sound_ == nullptr) return false;
  if (!Flush(error)) {
    Abandon();
    return false;
  }
  // libsndfile rewrites the header's sizes on close; a failure there leaves
  // a header that does not match the data.
  sf_write_sync(sound_);
  errno = 0;
  const int syncError = sf_error(sound_);
  const int closeError = sf_close(sound_);
  sound_ = nullptr;
  if (syncError != SF_ERR_NO_ERROR || closeError != 0) {
    error = errno != 0 ? ErrnoMessage("writing", file_.Path(), errno)
                       : "writing " + file_.Path() + ": " + sf_error_number(syncError ? syncError : closeError);
    file_.Discard();
    return false;
  }
  return file_.Commit(error);
}

void WavWriter::Abandon() {
  pending_.clear();
  if (sound_ != nullptr) {
    sf_close(sound_);
    sound_ = nullptr;
  }
  file_.Discard();
}

}  // namespace host::record
