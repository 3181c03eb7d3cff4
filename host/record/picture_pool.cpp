/*
 * Lends a fixed set of FFmpeg frames between threads: all_ owns them, free_ lists those not lent
 * out, and Take sleeps on changed_ until Give or Cancel wakes it.
 */
#include "host/record/picture_pool.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

#include <algorithm>

namespace host::record {

int PicturePool::Allocate(int count, int width, int height, int format) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < count; ++i) {
    AVFrame* picture = av_frame_alloc();
    if (picture == nullptr) return AVERROR(ENOMEM);
    // Listed before its buffers exist, so that Free also releases a picture whose buffer
    // allocation failed.
    all_.push_back(picture);
    picture->format = format;
    picture->width = width;
    picture->height = height;
    const int code = av_frame_get_buffer(picture, 0);
    if (code < 0) return code;
  }
  free_ = all_;
  return 0;
}

// Pictures still lent out are freed too, so no thread may be using one by now.
void PicturePool::Free() {
  std::lock_guard lock(mutex_);
  for (AVFrame*& picture : all_) av_frame_free(&picture);
  all_.clear();
  free_.clear();
}

AVFrame* PicturePool::Take() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !free_.empty() || cancelled_; });
  // Tested before free_ is used, so that a cancelled pool refuses even while pictures are free.
  if (cancelled_) return nullptr;
  AVFrame* picture = free_.back();
  free_.pop_back();
  return picture;
}

void PicturePool::Give(AVFrame* picture) {
  std::lock_guard lock(mutex_);
  free_.push_back(picture);
  changed_.notify_all();
}

bool PicturePool::Owns(const AVFrame* frame) {
  std::lock_guard lock(mutex_);
  return std::find(all_.begin(), all_.end(), frame) != all_.end();
}

void PicturePool::Cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  changed_.notify_all();
}

}  // namespace host::record
