// The WAV writer against libsndfile, which wrote the project's WAV files
// before: the same bytes for every length and however the sound is handed
// over; and the header completed right where the descriptor cannot seek or
// does not begin at 0.
#include "host/record/wav_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "host/record/record_readers.h"

namespace {

using host::record::WavStream;

// Interleaved stereo, the same on every call. The product wraps to 16 bits, giving both signs:
// sample 1 is 7919, while sample 8 is 63353, stored as -2183.
std::vector<int16_t> Samples(size_t frames) {
  std::vector<int16_t> samples(2 * frames);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 7919 + (i >> 3));
  return samples;
}

// Gives the reference bytes. sf_write_short counts single samples, not frames, hence
// samples.size(). The file is read only after sf_close, which completes the header and flushes the
// data.
std::string WrittenByLibsndfile(const std::string& path, const std::vector<int16_t>& samples) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr);
  sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
  return test::ReadBytes(path);
}

// Hands the samples over in blocks of blockFrames.
bool WriteInBlocks(WavStream& stream, const std::vector<int16_t>& samples, size_t blockFrames, std::string& error) {
  // `at` counts samples, so a block moves it by twice its frames. The last block may be short:
  // 16384 frames in blocks of 630 end with one of 4. No samples means no Write and true;
  // blockFrames must be above 0 or the loop never advances.
  for (size_t at = 0; at < samples.size(); at += 2 * blockFrames) {
    const size_t frames = std::min(blockFrames, (samples.size() - at) / 2);
    if (!stream.Write(samples.data() + at, frames, error)) return false;
  }
  return true;
}

TEST(WavStream, TheBytesOfLibsndfileForAnyLengthAndBlocks) {
  const test::ScratchDir scratch("wav-stream");
  // Covers an empty sound, a single frame, and lengths that are and are not a multiple of the
  // block.
  struct Case {
    size_t frames;
    size_t blockFrames;
  } cases[] = {{0, 1}, {1, 1}, {630, 630}, {16384, 630}, {16385, 16385}, {50000, 7}, {50000, 50000}};
  for (const Case& c : cases) {
    const std::vector<int16_t> samples = Samples(c.frames);
    const std::string expected = WrittenByLibsndfile((scratch.path / "libsndfile.wav").string(), samples);
    const std::string path = (scratch.path / "ours.wav").string();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    WavStream stream;
    std::string error;
    // No length is given, so the header can be completed only at the end. The && chain stops at
    // the first failing step, so `error` holds that step's message.
    EXPECT_TRUE(stream.Begin(fd, "ours.wav", std::nullopt, error) && WriteInBlocks(stream, samples, c.blockFrames, error) &&
                stream.Finish(error))
        << error;
    // The test opened the descriptor and closes it; WavStream only borrows it.
    close(fd);
    EXPECT_EQ(test::ReadBytes(path), expected) << c.frames << " frames in blocks of " << c.blockFrames;
  }
}

TEST(WavStream, APipeTakesTheLengthFirstAndHoldsItToIt) {
  const std::vector<int16_t> samples = Samples(20000);
  const test::ScratchDir scratch("wav-pipe");
  const std::string expected = WrittenByLibsndfile((scratch.path / "libsndfile.wav").string(), samples);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_FALSE(host::record::CanCompleteInPlace(ends[1]));
  std::string received;
  // The sound is 80000 bytes, more than the 64 KiB a Linux pipe holds by default, so without a
  // reader running alongside the writes would block for good.
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(n));
  });
  std::string error;
  WavStream unknown;
  // The refusal must come before any byte is written, since the received data is later expected to
  // start with the next stream's header.
  EXPECT_FALSE(unknown.Begin(ends[1], "standard output", std::nullopt, error));
  EXPECT_NE(error.find("without the length beforehand"), std::string::npos) << error;
  WavStream stream;
  EXPECT_TRUE(stream.Begin(ends[1], "standard output", 20000, error) && WriteInBlocks(stream, samples, 630, error) &&
              stream.Finish(error))
      << error;
  // One frame more than the header says is refused, and so is one less.
  WavStream longer;
  // The same descriptor serves again, so the Finish before it must have left it open.
  EXPECT_TRUE(longer.Begin(ends[1], "standard output", 1, error));
  EXPECT_FALSE(longer.Write(samples.data(), 2, error));
  EXPECT_EQ(error, "writing standard output: the sound is longer than its header says");
  WavStream shorter;
  EXPECT_TRUE(shorter.Begin(ends[1], "standard output", 2, error) && shorter.Write(samples.data(), 1, error));
  EXPECT_FALSE(shorter.Finish(error));
  // The reader's loop ends only when the last write end is closed; joining before this would hang.
  close(ends[1]);
  reader.join();
  close(ends[0]);
  // Only the beginning is compared, because the `longer` and `shorter` streams wrote to the same
  // pipe afterwards.
  EXPECT_EQ(received.substr(0, expected.size()), expected);
}

TEST(WavStream, AHeaderAfterOtherBytesIsCompletedWhereItBegan) {
  const test::ScratchDir scratch("wav-offset");
  const std::vector<int16_t> samples = Samples(3000);
  const std::string expected = WrittenByLibsndfile((scratch.path / "libsndfile.wav").string(), samples);
  const std::string path = (scratch.path / "after.wav").string();
  for (const bool append : {false, true}) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | (append ? O_APPEND : 0), 0644);
    ASSERT_GE(fd, 0);
    // The two bytes move the header's start to offset 2. Completing it at offset 0 would overwrite
    // them and leave the real header unfinished.
    ASSERT_EQ(write(fd, "ab", 2), 2);
    // Appending, a positioned write lands at the end: only a length given
    // beforehand makes a right header there.
    EXPECT_EQ(host::record::CanCompleteInPlace(fd), !append);
    WavStream stream;
    std::string error;
    // The length is given only when appending; at a plain offset the stream must go back and fill
    // it in itself.
    const std::optional<uint64_t> known = append ? std::optional<uint64_t>(3000) : std::nullopt;
    EXPECT_TRUE(stream.Begin(fd, "after.wav", known, error) && WriteInBlocks(stream, samples, 1000, error) &&
                stream.Finish(error))
        << error;
    close(fd);
    EXPECT_EQ(test::ReadBytes(path), "ab" + expected) << (append ? "appending" : "at an offset");
  }
}

TEST(WavStream, AFullDiskIsOneLineWithTheName) {
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  WavStream stream;
  std::string error;
  // With the length known the header can go out at once, so the full disk already shows in Begin.
  EXPECT_FALSE(stream.Begin(fd, "out.wav", 10, error));
  close(fd);
  EXPECT_EQ(error, "writing out.wav: No space left on device");
}

}  // namespace
