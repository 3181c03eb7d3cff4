// The recorder behind --record, --frames and --screenshot: it fans the
// machine's frames and sound out to the writers that the request names.
//
// Every output is opened before the run starts, so a path that cannot be
// written is reported before any time is spent. The first write that fails
// makes the recorder ask the run to stop; that output is then removed, and
// the others are finished as they would be after Ctrl+C: complete, playable
// files of the part that was recorded.
#include "host/record/recorder.h"


#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>

#include "host/record/audio_timeline.h"
#include "host/record/frame_files.h"
#include "host/record/frame_folder.h"
#include "host/record/frame_picture.h"
#include "host/record/media_output.h"
#include "host/record/output_file.h"
#include "host/record/wav_writer.h"

namespace host {

namespace {

using record::AudioTimeline;
using record::MediaContainer;
using record::WavWriter;

// "12.345 s": virtual time as the user gave it.
std::string Seconds(machine::VirtualTime t) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRIu64 ".%03" PRIu64 " s", t / machine::kNanosecondsPerSecond,
                t % machine::kNanosecondsPerSecond / 1'000'000);
  return text;
}

// The length of n retraces on the recording's audio clock.
uint64_t AudioFramesOfVideo(uint64_t videoFrames) {
  const uint64_t numerator = uint64_t{record::kRecordRateHz} * record::kVideoRateDenominator;
  return (videoFrames * numerator + record::kVideoRateNumerator / 2) / record::kVideoRateNumerator;
}

class FileRecorder final : public Recorder {
 public:
  FileRecorder() : timeline_([this](const int16_t* samples, size_t frames) { Sound(samples, frames); }) {}

  bool Open(const RecordingRequest& request, std::string& error);

  void OnFrame(const machine::VgaFrame& frame) override;
  void OnAudio(const machine::AudioBlock& block) override;
  bool StopRequested() override { return failed_; }

  bool Finish(std::string& error) override;
  bool Failed() const override { return failed_; }
  uint64_t FramesWritten() const override { return framesWritten_; }
  uint64_t VideoFrames() const override { return media_ ? media_->VideoFrames() : 0; }

 private:
  struct PendingScreenshot {
    machine::VirtualTime time;
    std::string path;
  };

  void Sound(const int16_t* samples, size_t frames);
  void Fail(const std::string& reason);
  void TakeScreenshots(const machine::VgaFrame& next);
  bool WritePng(const machine::VgaFrame& frame, const std::string& path, record::OutputTarget target);

  std::unique_ptr<record::MediaOutput> media_;  // from the video module
  std::optional<WavWriter> wav_;
  std::optional<record::FrameFolder> frameFolder_;  // held (locked) while its frames are written
  std::optional<record::FrameFiles> frameFiles_;
  std::vector<PendingScreenshot> screenshots_;  // by time, latest first
  AudioTimeline timeline_;

  // The frame on display, kept while screenshots wait for their time.
  bool haveShown_ = false;
  machine::VgaFrame shown_{};
  std::vector<uint8_t> shownPixels_;
  std::vector<uint8_t> shownPalette_;

  std::vector<uint8_t> png_;
  uint64_t framesWritten_ = 0;
  bool failed_ = false;
  bool wavFailed_ = false;
  bool mediaFailed_ = false;
  bool finished_ = false;
  std::string failure_;
};

bool FileRecorder::Open(const RecordingRequest& request, std::string& error) {
  const MediaKind kind = MediaKindOf(request.mediaPath);
  if (kind == MediaKind::kUnknown) {
    error = "cannot record to " + request.mediaPath + ": the name must end in .mkv, .mp4 or .wav";
    return false;
  }
  if (!request.soundPath.empty() && (!IsVideo(kind) || MediaKindOf(request.soundPath) != MediaKind::kWav)) {
    error = "cannot record to " + request.soundPath + ": the sound beside a video is a .wav";
    return false;
  }
  if (IsVideo(kind)) {
    const int w = request.videoWidth;
    const int h = request.videoHeight;
    if (!RecordSizeFits(w, h)) {
      error = "cannot record at " + std::to_string(w) + "x" + std::to_string(h) +
              ": width and height must be even, from " + std::to_string(kMinRecordSide) + "x" +
              std::to_string(kMinRecordSide) + " to " + std::to_string(kMaxRecordWidth) + "x" +
              std::to_string(kMaxRecordHeight);
      return false;
    }
    media_ = record::OpenMediaOutput(error);
    if (!media_) return false;
    const MediaContainer container = kind == MediaKind::kMatroska ? MediaContainer::kMatroska : MediaContainer::kMp4;
    if (!media_->Open(request.mediaPath, container, record::VideoSettingsOf(request), error)) return false;
  } else if (kind == MediaKind::kWav) {
    wav_.emplace();
    if (!wav_->Open(request.mediaPath, error)) return false;
  }
  if (!request.soundPath.empty()) {
    wav_.emplace();
    if (!wav_->Open(request.soundPath, error)) return false;
  }

  if (!request.framesDir.empty()) {
    frameFolder_.emplace();
    if (!frameFolder_->Open(request.framesDir, request.overwriteFrames, error)) return false;
    frameFiles_.emplace(request.framesDir);
    if (!frameFiles_->Start(error)) return false;
  }

  for (const RecordingRequest::Screenshot& shot : request.screenshots) {
    // Tried now, so that a bad name is known before the run.
    record::OutputFile probe;
    if (!probe.Prepare(shot.path, record::OutputTarget::kAnything, error)) return false;
    screenshots_.push_back({shot.time, shot.path});
  }
  std::stable_sort(screenshots_.begin(), screenshots_.end(),
                   [](const PendingScreenshot& a, const PendingScreenshot& b) { return a.time > b.time; });
  return true;
}

void FileRecorder::Fail(const std::string& reason) {
  if (failed_) return;
  failed_ = true;
  failure_ = reason;
}

bool FileRecorder::WritePng(const machine::VgaFrame& frame, const std::string& path,
                            record::OutputTarget target) {
  std::string error;
  if (!record::EncodePng(frame, png_, error) ||
      !record::WriteWholeFile(path, target, png_.data(), png_.size(), error)) {
    Fail(error);
    return false;
  }
  return true;
}

void FileRecorder::TakeScreenshots(const machine::VgaFrame& next) {
  // A screenshot's time has come once the frame after it is delivered; before
  // the first retrace nothing has been shown yet, so the first frame stands in.
  while (!screenshots_.empty() && screenshots_.back().time < next.time && !failed_) {
    WritePng(haveShown_ ? shown_ : next, screenshots_.back().path, record::OutputTarget::kAnything);
    screenshots_.pop_back();
  }
}

void FileRecorder::OnFrame(const machine::VgaFrame& frame) {
  if (failed_ || finished_) return;
  TakeScreenshots(frame);
  if (failed_) return;
  std::string error;
  if (media_ && !media_->WriteFrame(frame, error)) {
    mediaFailed_ = true;
    Fail(error);
    return;
  }
  if (frameFiles_ && !frameFiles_->Add(frame, error)) {
    Fail(error);
    return;
  }
  ++framesWritten_;
  if (!screenshots_.empty()) {
    shownPixels_.assign(frame.pixels, frame.pixels + record::FramePixels(frame));
    shownPalette_.assign(frame.palette, frame.palette + 256 * 3);
    shown_ = frame;
    shown_.pixels = shownPixels_.data();
    shown_.palette = shownPalette_.data();
    haveShown_ = true;
  }
}

void FileRecorder::OnAudio(const machine::AudioBlock& block) {
  if (failed_ || finished_) return;
  timeline_.Add(block);
}

void FileRecorder::Sound(const int16_t* samples, size_t frames) {
  if (failed_) return;
  std::string error;
  if (wav_ && !wav_->Write(samples, frames, error)) {
    wavFailed_ = true;
    Fail(error);
    return;
  }
  if (media_ && !media_->WriteAudio(samples, frames, error)) {
    mediaFailed_ = true;
    Fail(error);
  }
}

bool FileRecorder::Finish(std::string& error) {
  if (finished_) {
    error = failure_;
    return !failed_;
  }
  finished_ = true;
  if (!failed_) {
    timeline_.Finish();
    // Without a card the sound is silence as long as the picture (a video
    // holds at least the black frame of a run that ended before its first).
    const uint64_t videoFrames = media_ ? std::max<uint64_t>(framesWritten_, 1) : framesWritten_;
    if (!timeline_.ReceivedAny()) timeline_.PadTo(AudioFramesOfVideo(videoFrames));
  }
  // Screenshots after the last retrace show the last frame while it was
  // still on screen; a later time was never reached.
  while (!failed_ && !screenshots_.empty()) {
    const PendingScreenshot& shot = screenshots_.back();
    const machine::VirtualTime shownUntil =
        haveShown_ ? shown_.time + machine::kVgaDotsPerFrame * machine::kNanosecondsPerSecond /
                                       machine::kVgaDotClockHz
                   : 0;
    if (!haveShown_ || shot.time >= shownUntil) {
      Fail("no screenshot " + shot.path + ": the run ended before " + Seconds(shot.time));
      break;
    }
    WritePng(shown_, shot.path, record::OutputTarget::kAnything);
    screenshots_.pop_back();
  }

  // A failed output is removed; the others are still worth finishing.
  std::string finishError;
  if (frameFiles_ && !frameFiles_->Finish(finishError)) Fail(finishError);
  if (wav_) {
    if (wavFailed_) {
      wav_->Abandon();
    } else if (!wav_->Finish(finishError)) {
      Fail(finishError);
    }
  }
  if (media_) {
    if (mediaFailed_) {
      media_->Abandon();
    } else if (!media_->Finish(finishError)) {
      Fail(finishError);
    }
  }
  error = failure_;
  return !failed_;
}

}  // namespace

std::unique_ptr<Recorder> Recorder::Open(const RecordingRequest& request, std::string& error) {
  auto recorder = std::make_unique<FileRecorder>();
  if (!recorder->Open(request, error)) return nullptr;
  return recorder;
}

}  // namespace host
