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

  // count YUV 4:2:0 pictures of width x height; 0 or FFmpeg's error code.
  int Allocate(int count, int width, int height);
  void Free();

  // Waits for a free picture; nullptr once the pool was cancelled.
  AVFrame* Take();
  void Give(AVFrame* picture);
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
