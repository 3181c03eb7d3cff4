// The encoders and the muxer work on a thread of their own, so that the
// machine and the scaling of the next frame go on meanwhile. Frames are
// encoded in the order they were queued; the first failure stops the work
// and is reported to every later call.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "host/record/picture_pool.h"

struct AVFrame;

namespace host::record {

class EncoderThread {
 public:
  // Encodes one frame, of the video or the sound; false with a reason.
  using Encode = std::function<bool(AVFrame* frame, bool video, std::string& error)>;

  EncoderThread() = default;
  ~EncoderThread() { Stop(true); }
  EncoderThread(const EncoderThread&) = delete;
  EncoderThread& operator=(const EncoderThread&) = delete;

  // The pool's pictures go back to it once encoded; other frames are freed.
  void Start(Encode encode, PicturePool& pictures);
  // Takes the frame in any case; false, with the failure's reason, once the
  // encoding has failed.
  bool Submit(AVFrame* frame, bool video, std::string& error);
  // Ends the thread once the frames queued so far are encoded, or dropped
  // (discard).
  void Stop(bool discard);
  // After Stop: true, with the reason, when an encoding failed.
  bool Failed(std::string& error) const;

 private:
  // A frame to encode, or (nullptr) the end.
  struct Job {
    AVFrame* frame;
    bool video;
  };

  void Loop();
  void Release(const Job& job);

  Encode encode_;
  PicturePool* pictures_ = nullptr;
  std::thread thread_;
  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool failed_ = false;
  bool discard_ = false;
  std::string error_;
};

}  // namespace host::record
