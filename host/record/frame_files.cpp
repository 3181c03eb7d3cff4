#include "host/record/frame_files.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include "host/record/file_calls.h"
#include "host/record/frame_picture.h"
#include "host/record/output_file.h"

namespace host::record {

namespace {
constexpr int kWriters = 8;
// Files each writer completes with one sync of the file system before their
// renames: a sync per file would set the pace, however many write at once.
// Every writer's batch is a temporary file at once (see output_file.cpp).
constexpr size_t kBatch = 6;
// Pictures waiting for a writer: enough to keep them all busy, little
// enough that the machine does not run far ahead.
constexpr size_t kMostQueued = 2 * kWriters;
// A long unchanged stretch is handed out in parts, so that its files do not
// all wait for the picture to change.
constexpr size_t kMostPathsPerJob = 64;
}  // namespace

FrameFiles::FrameFiles(std::string directory) : directory_(std::move(directory)) {}

bool FrameFiles::Start(std::string& error) {
  try {
    while (workers_.size() < static_cast<size_t>(kWriters)) workers_.emplace_back([this] { WorkOrFail(); });
  } catch (const std::system_error& e) {
    Stop(true);
    error = "cannot write frames to " + directory_ + ": cannot start its writers (" + e.code().message() + ")";
    return false;
  }
  return true;
}

FrameFiles::~FrameFiles() { Stop(true); }

bool FrameFiles::Failed(std::string& error) const {
  std::lock_guard lock(mutex_);
  if (failed_) error = error_;
  return failed_;
}

bool FrameFiles::Add(const machine::VgaFrame& frame, std::string& error) {
  if (Failed(error)) return false;
  char name[32];
  std::snprintf(name, sizeof name, "%06" PRIu64 ".png", frame.number);
  std::string path = (std::filesystem::path(directory_) / name).string();
  if (pending_ && !pending_->picture.SamePicture(frame)) {
    Submit();
  } else if (pending_ && pending_->paths.size() >= kMostPathsPerJob) {
    auto next = std::make_unique<Job>();
    next->picture = pending_->picture;
    Submit();
    pending_ = std::move(next);
  }
  if (!pending_) {
    pending_ = std::make_unique<Job>();
    pending_->picture.Keep(frame);
  }
  pending_->paths.push_back(std::move(path));
  return true;
}

void FrameFiles::Submit() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return jobs_.size() < kMostQueued || failed_; });
  if (!failed_) jobs_.push_back(std::move(pending_));
  pending_.reset();
  changed_.notify_all();
}

namespace {

// Files written under their temporary names, waiting for the sync that
// lets them take their own.
class Batch {
 public:
  bool Add(const std::string& path, const std::vector<uint8_t>& png, std::string& error) {
    auto file = std::make_unique<OutputFile>();
    if (!file->Prepare(path, OutputTarget::kRegularFile, error)) return false;
    const int fd = file->Open(error);
    if (fd < 0) return false;
    if (!WriteAll(fd, png.data(), png.size())) {
      error = ErrnoMessage("writing", path, errno);
      return false;
    }
    if (fd_ < 0) fd_ = fd;
    files_.push_back(std::move(file));
    return true;
  }
  bool Full() const { return files_.size() >= kBatch; }
  bool Commit(std::string& error) {
    if (files_.empty()) return true;
    bool ok = SyncFileSystem(fd_) == 0;
    if (!ok) error = ErrnoMessage("writing", files_.front()->Path(), errno);
    for (auto& file : files_) ok = ok && file->Commit(error, true);
    files_.clear();  // what was not committed is removed
    fd_ = -1;
    return ok;
  }

 private:
  std::vector<std::unique_ptr<OutputFile>> files_;
  int fd_ = -1;
};

}  // namespace

void FrameFiles::Fail(const std::string& reason) {
  std::lock_guard lock(mutex_);
  if (!failed_) {
    failed_ = true;
    error_ = reason;
  }
  changed_.notify_all();
}

// A writer that runs out of memory fails the frames, as a full disk does,
// rather than ending the process: the other outputs are still finished.
void FrameFiles::WorkOrFail() {
  try {
    Work();
  } catch (const std::bad_alloc&) {
    Fail("writing frames to " + directory_ + ": out of memory");
  } catch (const std::exception& e) {
    Fail("writing frames to " + directory_ + ": " + e.what());
  }
}

void FrameFiles::Work() {
  std::vector<uint8_t> png;
  Batch batch;
  std::string error;
  bool ok = true;
  for (;;) {
    std::unique_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      // Nothing more to do for now: the batch is finished rather than kept
      // under its temporary names.
      if (jobs_.empty() && !stopping_) {
        lock.unlock();
        ok = batch.Commit(error);
        lock.lock();
      }
      if (ok) changed_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
      if (ok && !jobs_.empty() && !discard_ && !failed_) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
        changed_.notify_all();
      }
    }
    if (ok && job) {
      ok = EncodePng(job->picture.Frame(), png, error);
      for (size_t i = 0; ok && i < job->paths.size(); ++i) {
        ok = batch.Add(job->paths[i], png, error);
        if (ok && batch.Full()) ok = batch.Commit(error);
      }
      if (ok) continue;
    }
    std::lock_guard lock(mutex_);
    if (!ok && !failed_) {
      failed_ = true;
      error_ = error;
    }
    changed_.notify_all();
    if (!ok || discard_ || failed_) return;  // the batch's files are removed
    if (jobs_.empty()) {
      // Stopping with everything taken: the last batch, outside the lock.
      break;
    }
  }
  std::string finalError;
  if (!batch.Commit(finalError)) Fail(finalError);
}

void FrameFiles::Stop(bool discard) {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    discard_ = discard_ || discard;
    changed_.notify_all();
  }
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

bool FrameFiles::Finish(std::string& error) {
  if (pending_ && !Failed(error)) Submit();
  Stop(false);
  return !Failed(error);
}

}  // namespace host::record
