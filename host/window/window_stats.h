// Figures of one run in the window, for measuring the host rather than for
// the user: how late each frame was presented against its VGA time, how
// many were skipped, whether the sound queue ran dry, and how much CPU time
// the window's thread took, with the share spent inside SDL's calls that
// draw and take events (the graphics driver's work on this thread), and the
// machine's thread beside it; and for each seek, when it was asked for and
// when its first frame was on the screen, on the steady clock (a script
// that presses the keys times them from its own side).
// Printed on stderr at the end when SAMMALKUU_WINDOW_STATS is set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// CPU time of the calling thread, in nanoseconds.
int64_t ThreadCpuNs();

class WindowStats {
 public:
  static bool Wanted();

  void Presented(int64_t latenessNs) { latenessNs_.push_back(latenessNs); }
  void Skipped(uint64_t frames) { skipped_ += frames; }
  void Underrun() { ++underruns_; }
  void QueueSeen(int64_t queuedNs);
  // Adds the thread time spent in a driver call that began at startCpuNs.
  void InDriver(int64_t startCpuNs) { driverCpuNs_ += ThreadCpuNs() - startCpuNs; }

  // A seek to targetNs asked for at wall time wallNs; its first frame shown
  // at wallNs.
  void SeekAsked(int64_t wallNs, uint64_t targetNs);
  void SeekShown(int64_t wallNs);

  // The summary, over wallNs of run, with the CPU time of the window's
  // thread and of the machine's.
  std::string Summary(int64_t wallNs, int64_t windowCpuNs, int64_t machineCpuNs) const;
  // One line for each seek that was shown.
  std::vector<std::string> SeekLines() const;

 private:
  std::vector<int64_t> latenessNs_;
  uint64_t skipped_ = 0;
  uint64_t underruns_ = 0;
  std::vector<int64_t> queuedNs_;
  int64_t driverCpuNs_ = 0;
  struct Seek {
    uint64_t targetNs;
    int64_t askedNs;
    int64_t shownNs;
  };
  std::vector<Seek> seeks_;
  bool seekShown_ = true;  // the last seek's frame is on the screen
};

}  // namespace host
