// Output files as a careful user or a hostile neighbour on a shared machine
// would try them: links planted at the names, two writers to one name,
// names of every valid length, FIFOs, and a run that must end at once.
#include "host/record/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/record/file_calls.h"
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
    request.overwriteFrames = true;  // the planted 000000.png is a frame's name: removed as a name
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

// The two ways a file is made: unnamed until it is complete, or, where the
// file system refuses that, under a temporary name of its own.
class OutputFileKinds : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { host::record::PretendUnnamedFilesRefused(GetParam()); }
  void TearDown() override { host::record::PretendUnnamedFilesRefused(false); }
  bool Named() const { return GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(UnnamedOrNamed, OutputFileKinds, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Named" : "Unnamed"; });

// Two runs to one name each write a file of their own, which nobody sees
// until it is complete; the last to finish wins whole, and no temporary
// file is left by either.
TEST_P(OutputFileKinds, TwoWritersToOneNameEachWriteTheirOwnFile) {
  const test::ScratchDir scratch("two");
  const std::string path = (scratch.path / "same.wav").string();
  OutputFile first, second;
  std::string error;
  ASSERT_TRUE(first.Prepare(path, OutputTarget::kSeekable, error)) << error;
  ASSERT_TRUE(second.Prepare(path, OutputTarget::kSeekable, error)) << error;
  ASSERT_TRUE(WriteTo(first, "the first run, longer than the second"));
  ASSERT_TRUE(WriteTo(second, "the second run"));
  const std::vector<std::string> pending = FilesIn(scratch.path);
  EXPECT_EQ(pending.size(), Named() ? 2u : 0u);
  EXPECT_EQ(std::count(pending.begin(), pending.end(), "same.wav"), 0);

  ASSERT_TRUE(second.Commit(error)) << error;
  EXPECT_EQ(test::ReadBytes(path), "the second run");
  ASSERT_TRUE(first.Commit(error)) << error;
  EXPECT_EQ(test::ReadBytes(path), "the first run, longer than the second");
  EXPECT_EQ(FilesIn(scratch.path), std::vector<std::string>{"same.wav"});
}

// A name that was free when the run came to finish, and that another run
// takes while this one's data is synced: this run's file replaces it, as
// it would have had the other finished a moment sooner.
TEST_P(OutputFileKinds, ANameTakenWhileTheDataIsSyncedIsReplaced) {
  const test::ScratchDir scratch("taken");
  const std::string path = (scratch.path / "same.wav").string();
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Prepare(path, OutputTarget::kSeekable, error)) << error;
  ASSERT_TRUE(WriteTo(file, "this run"));
  host::record::BeforeNextDataSync([&] { std::ofstream(path, std::ios::binary) << "the other run"; });
  ASSERT_TRUE(file.Commit(error)) << error;
  host::record::BeforeNextDataSync(nullptr);
  EXPECT_EQ(test::ReadBytes(path), "this run");
  EXPECT_EQ(FilesIn(scratch.path), std::vector<std::string>{"same.wav"});
}

// The order that makes a file survive a crash whole: its data synced
// before any name points at it, the directory synced after the name is
// there. A new name is the unnamed file's first and only one; a name that
// is taken is replaced by a rename, after the old file's mode is copied.
TEST_P(OutputFileKinds, TheDataIsSyncedBeforeItsNameAndTheDirectoryAfter) {
  using host::record::FileCall;
  const test::ScratchDir scratch("order");
  const std::string path = (scratch.path / "out.wav").string();
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing a file" : "a new name");
    if (replacing) WriteText(path, "old");
    host::record::TraceFileCalls(true);
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Prepare(path, OutputTarget::kSeekable, error)) << error;
    const int fd = file.Open(error);
    ASSERT_TRUE(host::record::WriteAll(fd, reinterpret_cast<const uint8_t*>("new"), 3));
    ASSERT_TRUE(file.Commit(error)) << error;
    std::vector<FileCall> calls;
    std::vector<std::string> names;
    for (const host::record::FileCallRecord& r : host::record::TracedFileCalls()) {
      calls.push_back(r.call);
      names.push_back(r.name);
    }
    host::record::TraceFileCalls(false);
    std::vector<FileCall> expected = {Named() ? FileCall::kCreateNamed : FileCall::kCreateUnnamed, FileCall::kWrite};
    if (replacing) expected.push_back(FileCall::kKeepMode);
    expected.push_back(FileCall::kSyncData);
    if (Named() || replacing) {
      if (!Named()) expected.push_back(FileCall::kLink);
      expected.push_back(FileCall::kRename);
    } else {
      expected.push_back(FileCall::kLink);
    }
    expected.push_back(FileCall::kSyncDirectory);
    EXPECT_EQ(calls, expected);
    // The name made first: the final one itself only where it was free.
    const auto first = std::find_if(calls.begin(), calls.end(),
                                    [](FileCall c) { return c == FileCall::kCreateNamed || c == FileCall::kLink; });
    ASSERT_NE(first, calls.end());
    const std::string& made = names[static_cast<size_t>(first - calls.begin())];
    if (Named() || replacing) {
      EXPECT_TRUE(made.starts_with("out.wav.") && made.ends_with(".part")) << made;
    } else {
      EXPECT_EQ(made, "out.wav");
    }
    EXPECT_EQ(test::ReadBytes(path), "new");
    EXPECT_EQ(FilesIn(scratch.path), std::vector<std::string>{"out.wav"});
  }
}

// A file replaced keeps its permissions (never a set-ID bit); a new one
// gets the usual 0644 less the umask. A hard link to the old file is not
// followed: it keeps the old file, and the name gets the new one.
TEST_P(OutputFileKinds, AReplacedFileKeepsItsModeAndANewOneHasTheUsual) {
  const test::ScratchDir scratch("mode");
  const mode_t umaskBefore = umask(022);
  const struct {
    const char* name;
    int oldMode;  // -1: no file there before
    mode_t newMode;
  } cases[] = {{"private.wav", 0600, 0600}, {"group.wav", 0640, 0640}, {"program.wav", 04755, 0755},
               {"fresh.wav", -1, 0644}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = scratch.path / c.name;
    if (c.oldMode >= 0) {
      WriteText(path, "old");
      ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.oldMode)), 0);
    }
    std::string error;
    ASSERT_TRUE(host::record::WriteWholeFile(path.string(), OutputTarget::kAnything,
                                             reinterpret_cast<const uint8_t*>("new"), 3, error)) << error;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.newMode);
  }
  // A symbolic link replaced as a name gives neither its own mode (0777) nor
  // its target's: the new file is a fresh one.
  WriteText(scratch.path / "target", "old");
  ASSERT_EQ(chmod((scratch.path / "target").c_str(), 0600), 0);
  fs::create_symlink(scratch.path / "target", scratch.path / "symlink.wav");
  std::string linkError;
  ASSERT_TRUE(host::record::WriteWholeFile((scratch.path / "symlink.wav").string(), OutputTarget::kAnything,
                                           reinterpret_cast<const uint8_t*>("new"), 3, linkError)) << linkError;
  struct stat replaced {};
  ASSERT_EQ(lstat((scratch.path / "symlink.wav").c_str(), &replaced), 0);
  EXPECT_TRUE(S_ISREG(replaced.st_mode));
  EXPECT_EQ(replaced.st_mode & 07777, 0644u);
  umask(umaskBefore);

  const fs::path linked = scratch.path / "linked.wav";
  WriteText(scratch.path / "private.wav", "old");
  fs::create_hard_link(scratch.path / "private.wav", linked);
  std::string error;
  ASSERT_TRUE(host::record::WriteWholeFile((scratch.path / "private.wav").string(), OutputTarget::kAnything,
                                           reinterpret_cast<const uint8_t*>("new"), 3, error)) << error;
  EXPECT_EQ(test::ReadBytes(linked.string()), "old");
  EXPECT_EQ(test::ReadBytes((scratch.path / "private.wav").string()), "new");
}

// What a signal handler calls before the process ends at once: the named
// files not finished go, the finished stay; unnamed ones were never seen.
TEST_P(OutputFileKinds, RemovingTheUnfinishedKeepsTheFinished) {
  const test::ScratchDir scratch("unfinished");
  const fs::path& dir = scratch.path;
  OutputFile done, pending, dropped;
  std::string error;
  ASSERT_TRUE(done.Prepare((dir / "done.wav").string(), OutputTarget::kSeekable, error));
  ASSERT_TRUE(pending.Prepare((dir / "pending.wav").string(), OutputTarget::kSeekable, error));
  ASSERT_TRUE(dropped.Prepare((dir / "dropped.wav").string(), OutputTarget::kSeekable, error));
  EXPECT_EQ(pending.Unnamed(), !Named());
  ASSERT_TRUE(WriteTo(done, "done"));
  ASSERT_TRUE(done.Commit(error));
  dropped.Discard();
  EXPECT_EQ(FilesIn(dir).size(), Named() ? 2u : 1u);
  host::record::RemoveUnfinishedFiles();
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"done.wav"});
  EXPECT_EQ(test::ReadBytes((dir / "done.wav").string()), "done");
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

// A path of any length the system takes is written, however long the
// temporary name beside it would be; a longer one is refused for its length.
TEST(OutputFile, PathsUpToTheSystemsLimit) {
  const test::ScratchDir scratch("long");
  constexpr size_t kLongestPath = PATH_MAX - 1;
  fs::path dir = scratch.path;
  while (dir.string().size() + 1 + 200 + 1 + 100 < kLongestPath - 11) dir /= std::string(200, 'd');
  fs::create_directories(dir);
  for (const size_t length : {kLongestPath - 10, kLongestPath}) {
    const size_t nameLength = length - dir.string().size() - 1;
    const std::string path = (dir / (std::string(nameLength - 4, 'n') + ".png")).string();
    ASSERT_EQ(path.size(), length);
    std::string error;
    EXPECT_TRUE(host::record::WriteWholeFile(path, OutputTarget::kAnything, reinterpret_cast<const uint8_t*>("png"),
                                             3, error)) << error;
  }
  const std::string tooLong = (dir / std::string(kLongestPath + 1 - dir.string().size() - 1, 'x')).string();
  ASSERT_EQ(tooLong.size(), kLongestPath + 1);
  std::string error;
  EXPECT_FALSE(host::record::WriteWholeFile(tooLong, OutputTarget::kAnything, reinterpret_cast<const uint8_t*>("png"),
                                            3, error));
  EXPECT_NE(error.find("File name too long"), std::string::npos) << error;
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

}  // namespace
