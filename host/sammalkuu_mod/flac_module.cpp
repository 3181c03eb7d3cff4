// The FLAC module's entry point (see flac_encoder.h): libsndfile's FLAC
// writer behind the FlacEncoder interface.
#include <sndfile.h>

#include <cerrno>

#include "host/core/errno_text.h"
#include "host/sammalkuu_mod/flac_encoder.h"

namespace modtool {
namespace {

constexpr int kChannels = 2;
constexpr int kRateHz = 44100;

class SndfileFlacEncoder final : public FlacEncoder {
 public:
  ~SndfileFlacEncoder() override {
    if (sound_ != nullptr) sf_close(sound_);
  }

  bool Open(int fd, const std::string& path, std::string& error) override {
    path_ = path;
    SF_INFO info{};
    info.samplerate = kRateHz;
    info.channels = kChannels;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    errno = 0;
    sound_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (sound_ != nullptr) return true;
    // The system's reason, where there is one, reads better than the
    // library's wrapping of it.
    error = "cannot write " + path + ": " + (errno != 0 ? host::ErrnoText(errno) : sf_strerror(nullptr));
    return false;
  }

  bool Write(const int16_t* samples, size_t frames, std::string& error) override {
    const auto items = static_cast<sf_count_t>(kChannels * frames);
    errno = 0;
    if (sf_write_short(sound_, samples, items) == items) return true;
    error = "writing " + path_ + ": " + (errno != 0 ? host::ErrnoText(errno) : sf_strerror(sound_));
    return false;
  }

  bool Finish(std::string& error) override {
    // The encoder's last block and the stream info go out at the close; a
    // failure there leaves a stream that does not match its data.
    errno = 0;
    const int pending = sf_error(sound_);
    const int closed = sf_close(sound_);
    sound_ = nullptr;
    if (pending == SF_ERR_NO_ERROR && closed == 0) return true;
    error = "writing " + path_ + ": " +
            (errno != 0 ? host::ErrnoText(errno) : sf_error_number(pending != SF_ERR_NO_ERROR ? pending : closed));
    return false;
  }

 private:
  std::string path_;
  SNDFILE* sound_ = nullptr;
};

}  // namespace
}  // namespace modtool

extern "C" __attribute__((visibility("default"))) modtool::FlacEncoder* SammalkuuOpenFlacEncoder() {
  return new modtool::SndfileFlacEncoder();
}
