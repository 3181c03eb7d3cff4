/*
 * Writes stereo 16-bit sound to a WAV file, a FLAC file or standard output behind one interface of
 * Write and Finish. The two Open functions choose the class and return it ready for writing, or
 * return null with the error set. Finish completes the output, and its result must be checked, as
 * a file is kept only after it succeeds. Standard output that cannot be rewound is held in memory
 * until Finish, because its header has to carry the sizes before the first sample.
 */
#include "host/sammalkuu_mod/sound_destination.h"

#include <optional>
#include <vector>

#include "host/record/output_file.h"
#include "host/record/wav_stream.h"
#include "host/record/wav_writer.h"
#include "host/sammalkuu_mod/flac_encoder.h"

namespace modtool {

namespace {

constexpr const char* kStandardOutput = "standard output";

class WavFile final : public SoundDestination {
 public:
  bool Open(const std::string& path, std::string& error) { return writer_.Open(path, error); }
  bool Write(const int16_t* samples, size_t frames, std::string& error) override {
    return writer_.Write(samples, frames, error);
  }
  bool Finish(std::string& error) override { return writer_.Finish(error); }

 private:
  host::record::WavWriter writer_;  // removes the file unless finished
};

class FlacFile final : public SoundDestination {
 public:
  bool Open(const std::string& path, std::string& error) {
    // The module first: without libsndfile nothing is created.
    encoder_ = OpenFlacEncoder(error);
    if (!encoder_) {
      error = "cannot write " + path + ": " + error;
      return false;
    }
    // libsndfile completes the stream info at the close: the file must rewind.
    if (!file_.Prepare(path, host::record::OutputTarget::kSeekable, error)) return false;
    const int fd = file_.Open(error);
    return fd >= 0 && encoder_->Open(fd, path, error);
  }
  bool Write(const int16_t* samples, size_t frames, std::string& error) override {
    return encoder_->Write(samples, frames, error);
  }
  // The encoder must finish first, since it still writes to the file. If that fails, Commit is
  // skipped and the file is removed.
  bool Finish(std::string& error) override { return encoder_->Finish(error) && file_.Commit(error); }

 private:
  host::record::OutputFile file_;  // removed unless committed
  // Declared after the file so that it is destroyed before it, while the file it writes to still
  // exists.
  std::unique_ptr<FlacEncoder> encoder_;
};

// Standard output that seeks: the header is completed where it began.
class SeekableStandardOutput final : public SoundDestination {
 public:
  // The length is not known yet, hence no frame count.
  bool Open(int fd, std::string& error) { return stream_.Begin(fd, kStandardOutput, std::nullopt, error); }
  bool Write(const int16_t* samples, size_t frames, std::string& error) override {
    return stream_.Write(samples, frames, error);
  }
  bool Finish(std::string& error) override { return stream_.Finish(error); }

 private:
  host::record::WavStream stream_;
};

// A pipe: the whole sound, then its header with the sizes and the data.
class PipedStandardOutput final : public SoundDestination {
 public:
  explicit PipedStandardOutput(int fd) : fd_(fd) {}
  bool Write(const int16_t* samples, size_t frames, std::string& error) override {
    // Two samples make a frame. The limit is tested before anything is added, so a refused Write
    // leaves the buffer as it was.
    if (samples_.size() / 2 + frames > host::record::kMostWavFrames) {
      error = std::string("writing ") + kStandardOutput + ": the sound is too long for one WAV file";
      return false;
    }
    samples_.insert(samples_.end(), samples, samples + 2 * frames);
    return true;
  }
  bool Finish(std::string& error) override {
    host::record::WavStream stream;
    // The frame count is final here, so Begin can write a complete header into the pipe.
    const uint64_t frames = samples_.size() / 2;
    return stream.Begin(fd_, kStandardOutput, frames, error) && stream.Write(samples_.data(), frames, error) &&
           stream.Finish(error);
  }

 private:
  int fd_;
  // Interleaved left and right, 4 bytes a frame: ten minutes at 48000 frames a second take about
  // 115 MB.
  std::vector<int16_t> samples_;
};

}  // namespace

std::unique_ptr<SoundDestination> OpenSoundFile(const std::string& path, SoundFormat format, std::string& error) {
  if (format == SoundFormat::kFlac) {
    auto flac = std::make_unique<FlacFile>();
    if (!flac->Open(path, error)) return nullptr;
    return flac;
  }
  auto wav = std::make_unique<WavFile>();
  if (!wav->Open(path, error)) return nullptr;
  return wav;
}

std::unique_ptr<SoundDestination> OpenStandardOutputWav(int fd, std::string& error) {
  // The piped case opens nothing and cannot fail here; an error in writing to the pipe first shows
  // in Finish.
  if (!host::record::CanCompleteInPlace(fd)) return std::make_unique<PipedStandardOutput>(fd);
  auto seekable = std::make_unique<SeekableStandardOutput>();
  if (!seekable->Open(fd, error)) return nullptr;
  return seekable;
}

}  // namespace modtool
