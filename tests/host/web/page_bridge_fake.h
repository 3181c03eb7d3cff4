// The page as the browser host's tests see it: a clock that moves only when
// the run gives the page a turn, a pause switch, and what reached the page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace web {

struct FakePage {
  int64_t nowNs = 0;
  bool paused = false;
  struct Turn {
    int64_t earliestNs;
    int64_t latestNs;
  };
  std::vector<Turn> turns;              // every turn the run gave the page
  bool wakeEarly = false;               // hand the run back at its earliest
  std::function<void()> onTurn;         // runs during a turn (a key, a stop)
  std::vector<uint64_t> audioFirstFrames;
  std::vector<uint32_t> audioFrames;    // the length of each block handed over
  int picturesQueued = 0;               // news of a new picture
  std::string stdoutBytes;
};

// Fresh for each test.
FakePage& Fake();
void ResetFake();

}  // namespace web
