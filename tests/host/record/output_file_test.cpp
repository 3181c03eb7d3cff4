// Output files as a careful user or a hostile neighbour on a shared machine
// would try them: links planted at the names, two writers to one name,
// names of every valid length, FIFOs, and a run that must end at once.
#include "host/record/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/record/recorder.h"
#include "host/record/record_readers.h"
#include "host/record/synthetic_run.h"

namespace {

namespace fs = std::filesystem;
using host::record::OutputFile;
using host::record::OutputTarget;

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool WriteTo(OutputFile& file, const std::string& text) {
  std::string error;
  const int fd = file.Open(error);
  return fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool Record(const host::RecordingRequest& request, uint64_t frames, std::string& error) {
  std::unique_ptr<host::Recorder> recorder = host::Recorder::Open(request, error);
  if (!recorder) return false;
  test::SyntheticRun run;
  run.frames = frames;
  run.Feed(*recorder);
  return recorder->Finish(error);
}

// Every name the recorder may write is a link to someone else's file: the
// media file, the screenshot, a frame, and the temporary names that earlier
// versions used beside each. The links are replaced, the files they point
// to keep their bytes, and a link to a missing file creates nothing.
TEST(OutputFileLinks, PlantedLinksAreReplacedAsNamesAndTheirTargetsKeepTheirBytes) {
  for (const char* media : {"run.wav", "run.mkv", "run.mp4"}) {
    SCOPED_TRACE(media);
    const test::ScratchDir scratch("links");
    const fs::path out = scratch.path / "out";
    const fs::path victims = scratch.path / "victims";
    fs::create_directories(out / "frames");
    fs::create_directories(victims);
    const std::vector<std::string> names = {media, "shot.png", "frames/000000.png"};
    std::vector<fs::path> planted;
    for (const std::string& name : names) {
      for (const char* suffix : {"", ".part"}) {
        const std::string victim = "victim" + std::to_string(planted.size());
        WriteText(victims / victim, "do not touch " + victim);
        fs::create_symlink(victims / victim, out / (name + suffix));
        planted.push_back(out / (name + suffix));
      }
    }
    fs::remove(out / (std::string(media) + ".part"));
    fs::create_symlink(victims / "created", out / (std::string(media) + ".part"));

    host::RecordingRequest request;
    request.mediaPath = (out / media).string();
    request.framesDir = (out / "frames").string();
    request.screenshots.push_back({test::RetraceTime(2), (out / "shot.png").string()});
    request.videoWidth = 64;
    request.videoHeight = 64;
    std::string error;
    ASSERT_TRUE(Record(request, 4, error)) << error;

    for (size_t i = 0; i < planted.size(); ++i) {
      const std::string victim = "victim" + std::to_string(i);
      EXPECT_EQ(test::ReadBytes((victims / victim).string()), "do not touch " + victim);
    }
    EXPECT_FALSE(fs::exists(victims / "created"));
    for (const std::string& name : names) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / name))) << name;
      EXPECT_TRUE(fs::is_symlink(out / (name + ".part"))) << name;
    }
    EXPECT_TRUE(test::ReadPng((out / "shot.png").string()).ok);
    EXPECT_TRUE(test::ReadPng((out / "frames/000003.png").string()).ok);
    if (std::string(media) == "run.wav") {
      EXPECT_TRUE(test::ReadWav(request.mediaPath).ok);
    } else {
      EXPECT_EQ(test::ProbeMedia(request.mediaPath).video.packets, 4);
    }
  }
}

// Two runs to one name each write a file of their own; the last to finish
// wins whole, and no temporary file is left by either.
TEST(OutputFile, TwoWritersToOneNameEachWriteTheirOwnFile) {
  const test::ScratchDir scratch("two");
  const std::string path = (scratch.path / "same.wav").string();
  OutputFile first, second;
  std::string error;
  ASSERT_TRUE(first.Prepare(path, OutputTarget::kSeekable, error)) << error;
  ASSERT_TRUE(second.Prepare(path, OutputTarget::kSeekable, error)) << error;
  ASSERT_TRUE(WriteTo(first, "the first run, longer than the second"));
  ASSERT_TRUE(WriteTo(second, "the second run"));
  const std::vector<std::string> pending = FilesIn(scratch.path);
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(std::count(pending.begin(), pending.end(), "same.wav"), 0);

  ASSERT_TRUE(second.Commit(error)) << error;
  EXPECT_EQ(test::ReadBytes(path), "the second run");
  ASSERT_TRUE(first.Commit(error)) << error;
  EXPECT_EQ(test::ReadBytes(path), "the first run, longer than the second");
  EXPECT_EQ(FilesIn(scratch.path), std::vector<std::string>{"same.wav"});
}

TEST(OutputFile, NamesOfEveryValidLengthAndDirectoriesInTheWay) {
  const test::ScratchDir scratch("names");
  const fs::path& dir = scratch.path;
  fs::create_directory(dir / "taken.png");
  fs::create_directory(dir / "y.png.part");
  std::string umlauts;
  for (int i = 0; i < 127; ++i) umlauts += "\xC3\xA4";  // 254 bytes of two-byte characters
  struct Case {
    std::string name;
    const char* mention;  // nullptr: written
  } cases[] = {
      {std::string(251, 'a') + ".png", nullptr},
      {umlauts + "p", nullptr},
      {std::string(252, 'b') + ".png", "File name too long"},
      {"taken.png", "taken.png: Is a directory"},
      {"y.png", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    const std::string path = (dir / c.name).string();
    std::string error;
    const bool written = host::record::WriteWholeFile(path, OutputTarget::kAnything,
                                                      reinterpret_cast<const uint8_t*>("png"), 3, error);
    if (c.mention == nullptr) {
      EXPECT_TRUE(written) << error;
      EXPECT_EQ(test::ReadBytes(path), "png");
    } else {
      EXPECT_FALSE(written);
      EXPECT_NE(error.find(c.mention), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos);
    }
  }
  EXPECT_EQ(FilesIn(dir).size(), 5u);  // the three written and the two directories
}

// A FIFO is not opened by the checks before the run (its reader would see an
// empty file and leave), a format that must rewind is refused on one at
// once, and Matroska streams through one to its reader.
TEST(OutputFile, FifoIsOpenedOnlyToWriteAndNeverAskedToRewind) {
  const test::ScratchDir scratch("fifo");
  const fs::path& dir = scratch.path;
  for (const char* name : {"p.wav", "p.mp4", "p.png", "p.mkv"}) ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0);

  for (const char* name : {"p.wav", "p.mp4"}) {
    host::RecordingRequest request;
    request.mediaPath = (dir / name).string();
    std::string error;
    EXPECT_EQ(host::Recorder::Open(request, error), nullptr) << name;
    EXPECT_NE(error.find("a pipe cannot be rewound"), std::string::npos) << error;
  }
  {
    // No reader: were it opened, this would wait for ever.
    host::RecordingRequest request;
    request.screenshots.push_back({0, (dir / "p.png").string()});
    std::string error;
    EXPECT_NE(host::Recorder::Open(request, error), nullptr) << error;
  }

  std::string copied;
  std::thread reader([&] {
    const int fd = open((dir / "p.mkv").c_str(), O_RDONLY);
    char buffer[65536];
    for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;) copied.append(buffer, static_cast<size_t>(n));
    if (fd >= 0) close(fd);
  });
  host::RecordingRequest request;
  request.mediaPath = (dir / "p.mkv").string();
  request.videoWidth = 64;
  request.videoHeight = 64;
  std::string error;
  EXPECT_TRUE(Record(request, 6, error)) << error;
  reader.join();
  WriteText(dir / "copy.mkv", copied);
  EXPECT_EQ(test::ProbeMedia((dir / "copy.mkv").string()).video.packets, 6);
  struct stat info {};
  ASSERT_EQ(lstat((dir / "p.mkv").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// What a signal handler calls before the process ends at once.
TEST(OutputFile, RemovingTheUnfinishedKeepsTheFinished) {
  const test::ScratchDir scratch("unfinished");
  const fs::path& dir = scratch.path;
  OutputFile done, pending, dropped;
  std::string error;
  ASSERT_TRUE(done.Prepare((dir / "done.wav").string(), OutputTarget::kSeekable, error));
  ASSERT_TRUE(pending.Prepare((dir / "pending.wav").string(), OutputTarget::kSeekable, error));
  ASSERT_TRUE(dropped.Prepare((dir / "dropped.wav").string(), OutputTarget::kSeekable, error));
  ASSERT_TRUE(WriteTo(done, "done"));
  ASSERT_TRUE(done.Commit(error));
  dropped.Discard();
  EXPECT_EQ(FilesIn(dir).size(), 2u);
  host::record::RemoveUnfinishedFiles();
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"done.wav"});
  EXPECT_EQ(test::ReadBytes((dir / "done.wav").string()), "done");
}

}  // namespace
