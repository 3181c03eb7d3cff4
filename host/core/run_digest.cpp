/*
 * Reduces a run to hashes while the machine reports it. Each frame gets an entry of its own, while
 * sound and standard output each keep one running hash, which goes back in as the seed for the
 * next block, so the order of the calls counts. Json only reads this state.
 */
#include "host/core/run_digest.h"

#include <cinttypes>
#include <cstdio>

#include "host/core/byte_hash.h"

namespace host {

namespace {

constexpr size_t kPaletteBytes = 256 * 3;

std::string Hex(uint64_t value) {
  // Sixteen digits, padded with zeros, and the terminator.
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

}  // namespace

uint64_t FrameHash(const machine::VgaFrame& frame) {
  const size_t pixels = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  // The pixels' hash seeds the palette's, so a change of palette alone changes the result. Width
  // and height are not hashed, which is why OnFrame stores them beside it.
  return HashBytes(frame.palette, kPaletteBytes, HashBytes(frame.pixels, pixels));
}

void RunDigest::OnFrame(const machine::VgaFrame& frame) {
  frames_.push_back({frame.number, frame.time, frame.width, frame.height, FrameHash(frame)});
}

void RunDigest::OnAudio(const machine::AudioBlock& block) {
  // Two 16-bit samples for each audio frame.
  audioHash_ = HashBytes(block.samples, 2 * size_t{block.frames} * sizeof(int16_t), audioHash_);
  audioFrames_ += block.frames;
}

bool RunDigest::OnStdout(const uint8_t* bytes, size_t count) {
  stdoutHash_ = HashBytes(bytes, count, stdoutHash_);
  stdoutBytes_ += count;
  return true;
}

std::string RunDigest::Json(int exitCode) const {
  std::string json = "{\"frames\":[";
  for (size_t i = 0; i < frames_.size(); ++i) {
    const FrameDigest& f = frames_[i];
    if (i > 0) json += ',';
    json += '[' + std::to_string(f.number) + ',' + std::to_string(f.time) + ',' + std::to_string(f.width) +
            ',' + std::to_string(f.height) + ",\"" + Hex(f.hash) + "\"]";
  }
  json += "],\"audioFrames\":" + std::to_string(audioFrames_) + ",\"audioHash\":\"" + Hex(audioHash_) +
          "\",\"stdoutBytes\":" + std::to_string(stdoutBytes_) + ",\"stdoutHash\":\"" + Hex(stdoutHash_) +
          "\",\"exitCode\":" + std::to_string(exitCode) + "}";
  return json;
}

}  // namespace host
