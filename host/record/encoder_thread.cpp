#include "host/record/encoder_thread.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <pthread.h>

#include <new>
#include <utility>

namespace host::record {

void EncoderThread::Start(Encode encode, PicturePool& pictures) {
  encode_ = std::move(encode);
  pictures_ = &pictures;
  thread_ = std::thread([this] { Loop(); });
  // Named for top -H and profiles, beside x264's own threads.
  pthread_setname_np(thread_.native_handle(), "encoder");
}

void EncoderThread::Release(const Job& job) {
  AVFrame* frame = job.frame;
  // A repeated picture comes as a frame of its own that shares the pool
  // picture's buffers.
  if (job.video && pictures_->Owns(frame)) {
    pictures_->Give(frame);
  } else {
    av_frame_free(&frame);
  }
}

void EncoderThread::Loop() {
  for (;;) {
    Job job;
    bool skip;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !jobs_.empty(); });
      job = jobs_.front();
      jobs_.pop_front();
      skip = failed_ || discard_;
    }
    if (job.frame == nullptr) return;
    std::string error;
    bool encoded = skip;
    // Out of memory on this thread fails the video as a full disk does,
    // rather than ending the process from here.
    try {
      encoded = encoded || encode_(job.frame, job.video, error);
    } catch (const std::bad_alloc&) {
      error = "encoding the video: out of memory";
    }
    Release(job);
    if (encoded) continue;
    std::lock_guard lock(mutex_);
    if (!failed_) {
      failed_ = true;
      error_ = error;
      // The machine may be waiting for a picture that no longer matters.
      pictures_->Cancel();
    }
  }
}

bool EncoderThread::Submit(AVFrame* frame, bool video, std::string& error) {
  std::unique_lock lock(mutex_);
  if (failed_) {
    error = error_;
    lock.unlock();
    Release({frame, video});
    return false;
  }
  jobs_.push_back({frame, video});
  changed_.notify_all();
  return true;
}

void EncoderThread::Stop(bool discard) {
  // Makes a second Stop, such as the destructor's, or one without a Start do nothing.
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    if (discard) discard_ = true;
    jobs_.push_back({nullptr, false});
    changed_.notify_all();
  }
  thread_.join();
}

bool EncoderThread::Failed(std::string& error) const {
  std::lock_guard lock(mutex_);
  if (failed_) error = error_;
  return failed_;
}

}  // namespace host::record
