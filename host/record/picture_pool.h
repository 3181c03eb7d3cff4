// The pictures in flight between the scaling of a frame and its encoding: a
// fixed pool, so that the machine can run ahead of the encoder by no more
// than the pool holds. The machine's thread takes a picture, the encoding
// thread gives it back once encoded.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

struct AVFrame;

namespace host::record {

class PicturePool {
 public:
  PicturePool() = default;
  ~PicturePool() { Free(); }
  PicturePool(const PicturePool&) = delete;
  PicturePool& operator=(const PicturePool&) = delete;

  // count YUV pictures of width x height in format (an AVPixelFormat);
  // 0 or FFmpeg's error code.
  int Allocate(int count, int width, int height, int format);
  void Free();

  // Waits for a free picture; nullptr once the pool was cancelled.
  AVFrame* Take();
  void Give(AVFrame* picture);
  // True for the pool's own pictures, false for any other frame.
  bool Owns(const AVFrame* frame);
  // Wakes and refuses every Take from now on: nothing will come back.
  void Cancel();

 private:
  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  std::vector<AVFrame*> all_;
  std::vector<AVFrame*> free_;
  bool cancelled_ = false;
};

}  // namespace host::record
