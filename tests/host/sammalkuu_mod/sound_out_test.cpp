// A render's sound written as it comes, holding back only the fade's end:
// the same bytes as the whole sound faded at once, for every fade and
// however the sound arrives, to a file that seeks and to a pipe.
#include "host/sammalkuu_mod/sound_out.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/record/wav_stream.h"

namespace {

using modtool::SoundOut;

// A sound whose last frame is silent or not, with a few samples at full scale.
std::vector<int16_t> Sound(size_t frames, bool endsSounding) {
  // Two interleaved samples make a frame, so sizes and indexes here are twice the frame counts.
  std::vector<int16_t> samples(2 * frames);
  // Bits 16 to 31 of a multiplied index: a scattered pattern that is the same on every run. Index
  // 1 gives 0x9E37, which is -25033.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i * 2654435761u) >> 16);
  // The step is odd, so the indexes alternate between even and odd and both extremes occur: 0 gets
  // the maximum, 997 the minimum, 1994 the maximum.
  for (size_t i = 0; i < samples.size(); i += 997) samples[i] = i % 2 ? INT16_MIN : INT16_MAX;
  // Done last, so that no full-scale sample is left in the final frame. The check for zero frames
  // keeps size() - 1 from wrapping.
  if (!endsSounding && frames > 0) samples[samples.size() - 1] = samples[samples.size() - 2] = 0;
  return samples;
}

// The whole sound faded at once, as a WAV.
std::string Expected(std::vector<int16_t> samples, std::optional<size_t> fadeFrames) {
  // A fade of 0 is a given length and means none; only nullopt takes the length from the sound
  // itself, measured before it is faded.
  modtool::FadeOutEnd(samples, fadeFrames ? *fadeFrames : modtool::ClickFadeFrames(samples));
  const auto header = host::record::WavHeader(samples.size() / 2);
  std::string bytes(header.begin(), header.end());
  bytes.append(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(int16_t));
  return bytes;
}

// Runs one whole render and is false if opening or finishing fails. The descriptor stays with the
// caller, who still reads from it or closes it afterwards.
bool Render(SoundOut& sound, int fd, const std::vector<int16_t>& samples, size_t blockFrames, std::string& error) {
  if (!sound.Open("", modtool::SoundFormat::kWav, fd, error)) return false;
  // Steps in samples but hands over frames, and the last block takes what is left: 100000 frames
  // in blocks of 630 end with one of 460. An empty sound gets no Add at all.
  for (size_t at = 0; at < samples.size(); at += 2 * blockFrames) {
    sound.Add(samples.data() + at, std::min(blockFrames, (samples.size() - at) / 2));
  }
  return sound.Finish(error);
}

// Counts the sound before its fade, which is what Clipped must match even where the fade then
// lowers those samples. The pattern may reach full scale by itself, so the samples are counted,
// not worked out from the step of 997.
uint64_t FullScale(const std::vector<int16_t>& samples) {
  return static_cast<uint64_t>(
      std::count_if(samples.begin(), samples.end(), [](int16_t s) { return s == INT16_MAX || s == INT16_MIN; }));
}

TEST(SoundOut, StreamedIsTheWholeSoundFadedAtOnce) {
  // The block sizes run from one frame to the whole sound, so blocks fall both inside and across
  // the part held back for the fade.
  struct Case {
    const char* what;
    size_t frames;
    bool endsSounding;
    std::optional<size_t> fadeFrames;
    size_t blockFrames;
  } cases[] = {
      {"default fade, sounding end", 100000, true, std::nullopt, 630},
      {"default fade, silent end", 100000, false, std::nullopt, 630},
      {"default fade, shorter sound", 500, true, std::nullopt, 7},
      {"no fade", 40000, true, 0, 40000},
      {"a fade longer than the chunks", 200000, true, 70000, 630},
      {"a fade longer than the sound", 30000, true, 44100, 1},
      {"a fade as long as the sound", 30000, true, 30000, 16384},
      {"nothing at all", 0, true, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    const std::vector<int16_t> samples = Sound(c.frames, c.endsSounding);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    SoundOut sound(c.fadeFrames);
    std::string error;
    EXPECT_TRUE(Render(sound, fileno(file), samples, c.blockFrames, error)) << c.what << ": " << error;
    EXPECT_EQ(sound.Clipped(), FullScale(samples)) << c.what;
    std::string written;
    // Back to the start, so that the comparison covers the header with its sizes as well as the
    // samples.
    std::rewind(file);
    // An int keeps the byte 0xFF apart from EOF.
    for (int ch; (ch = std::fgetc(file)) != EOF;) written += static_cast<char>(ch);
    std::fclose(file);
    EXPECT_EQ(written, Expected(samples, c.fadeFrames)) << c.what;
  }
}

TEST(SoundOut, APipeGetsTheSameBytesWithTheRealSizes) {
  const std::vector<int16_t> samples = Sound(60000, true);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string received;
  // The pipe must be drained while the render writes: 60000 frames are 240000 bytes, and a full
  // pipe would block the writer for good.
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(n));
  });
  SoundOut sound(std::nullopt);
  std::string error;
  EXPECT_TRUE(Render(sound, ends[1], samples, 630, error)) << error;
  // Closing the write end is what lets read return 0. Joining first would wait for ever, and
  // received may be looked at only after the join.
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(received, Expected(samples, std::nullopt));
}

}  // namespace
