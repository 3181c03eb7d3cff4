// The fan-out's polls: every sink is asked each time, so that none keeps
// a stop or a key press back from the machine.
#include "host/core/fan_out_sink.h"

#include <gtest/gtest.h>

#include <utility>

#include "host/memory/memory_host.h"

namespace host {
namespace {

class Keyboard final : public machine::HostSink {
 public:
  uint32_t presses = 0;
  bool stop = false;
  int stopPolls = 0;
  uint32_t TakeKeyPresses() override { return std::exchange(presses, 0); }
  bool StopRequested() override {
    ++stopPolls;
    return stop;
  }
};

TEST(FanOutSink, KeyPressesOfEverySinkAddUpAndAreTakenOnce) {
  Keyboard window;
  Keyboard other;
  FanOutSink sink{&window, &other};
  window.presses = 2;
  other.presses = 3;
  EXPECT_EQ(sink.TakeKeyPresses(), 5u);
  EXPECT_EQ(sink.TakeKeyPresses(), 0u);
}

TEST(FanOutSink, AnySinkStopsTheRunAndEveryOneIsPolled) {
  Keyboard first;
  Keyboard second;
  FanOutSink sink{&first, &second};
  EXPECT_FALSE(sink.StopRequested());
  first.stop = true;
  EXPECT_TRUE(sink.StopRequested());
  EXPECT_EQ(second.stopPolls, 2);
}

TEST(FanOutSink, StandardErrorReachesEverySink) {
  MemoryHost first;
  MemoryHost second;
  FanOutSink sink{&first, &second};
  const uint8_t message[] = {'n', 'o', '\n'};
  sink.OnStderr(message, sizeof message);
  EXPECT_EQ(first.Stderr(), "no\n");
  EXPECT_EQ(second.Stderr(), "no\n");
}

// The card makes samples and the VGA draws pictures if any sink wants them.
TEST(FanOutSink, HearsAndSeesIfAnySinkDoes) {
  class Deaf final : public machine::HostSink {
    bool HearsAudio() const override { return false; }
    bool SeesPictures() const override { return false; }
  };
  Deaf first;
  Deaf second;
  MemoryHost memory;
  const FanOutSink neither{&first, &second};
  const FanOutSink one{&first, &memory};
  EXPECT_FALSE(neither.HearsAudio());
  EXPECT_FALSE(neither.SeesPictures());
  EXPECT_TRUE(one.HearsAudio());
  EXPECT_TRUE(one.SeesPictures());
}

}  // namespace
}  // namespace host
