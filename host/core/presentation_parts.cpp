#include "host/core/presentation_parts.h"

#include <algorithm>
#include <iterator>

#include "demo/demo_sequence.h"
#include "demo/tick_hook.h"
#include "host/core/runner.h"
#include "platform/cpu.h"
#include "platform/dos.h"

namespace host {

namespace {

// The tick from which each of stages 2 to 6 of the scene draws; stage 6's
// sprite comes after its tick.
constexpr uint16_t kStageStarts[] = {kDriftLeftStart, kCrossBehindStart, kReturnBehindStart, kStandStillStart,
                                     kThirdSpriteAfter + 1};
static_assert(std::size(kStageStarts) ==
              static_cast<size_t>(PresentationPart::kScene6) - static_cast<size_t>(PresentationPart::kScene1));

// The title line lies in the top rows; the background below it.
constexpr int kTitleRows = 8;

// Follows the run frame by frame. It looks at the pixels only in mode 13h
// before the scene, where they cost nothing (the VGA hands over its memory),
// to see the background come on the screen; the scene is the time the frame
// tick hook holds the timer interrupt, its stages are the hook's counts.
class PartWatch final : public machine::HostSink {
 public:
  explicit PartWatch(const std::atomic<bool>* stop) : stop_(stop) {
    timeline.marks.push_back({PresentationPart::kSetUp, 0});
  }

  void OnFrame(const machine::VgaFrame& frame) override {
    timeline.lastFrameTime = frame.time;
    const PresentationPart now = timeline.marks.back().part;
    // The vector table as the program sees it (a read that costs no time).
    const bool inScene = DosGetVector(kTimerVector) == &TickHookHandler;
    switch (now) {
      case PresentationPart::kSetUp:
        if (frame.graphicsMode) Mark(PresentationPart::kTitle, frame);
        break;
      case PresentationPart::kTitle:
        if (inScene) {
          Mark(PresentationPart::kPictures, frame);
          Mark(PresentationPart::kScene1, frame);
        } else if (frame.pixels != nullptr && BackgroundShown(frame)) {
          Mark(PresentationPart::kPictures, frame);
        }
        break;
      case PresentationPart::kPictures:
        if (inScene) Mark(PresentationPart::kScene1, frame);
        break;
      case PresentationPart::kDedication:
        if (!frame.graphicsMode) Mark(PresentationPart::kCredits, frame);
        break;
      case PresentationPart::kCredits:
        break;
      default:  // in the scene
        if (!inScene) {
          Mark(PresentationPart::kDedication, frame);
          break;
        }
        for (PresentationPart stage = now;
             stage != PresentationPart::kScene6 && totalTicks >= NextStageStart(stage); stage = Next(stage)) {
          Mark(Next(stage), frame);
        }
        break;
    }
    seesPictures_ = frame.graphicsMode && timeline.marks.back().part == PresentationPart::kTitle;
  }
  bool HearsAudio() const override { return false; }
  bool SeesPictures() const override { return seesPictures_; }
  bool StopRequested() override { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

  RunTimeline timeline;

 private:
  static PresentationPart Next(PresentationPart stage) {
    return static_cast<PresentationPart>(static_cast<int>(stage) + 1);
  }
  // The tick at which the stage after this one begins.
  static uint16_t NextStageStart(PresentationPart stage) {
    return kStageStarts[static_cast<size_t>(stage) - static_cast<size_t>(PresentationPart::kScene1)];
  }
  static bool BackgroundShown(const machine::VgaFrame& frame) {
    const uint8_t* below = frame.pixels + static_cast<size_t>(kTitleRows) * static_cast<size_t>(frame.width);
    const uint8_t* end = frame.pixels + static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    return std::any_of(below, end, [](uint8_t pixel) { return pixel != 0; });
  }
  void Mark(PresentationPart part, const machine::VgaFrame& frame) { timeline.marks.push_back({part, frame.time}); }

  const std::atomic<bool>* stop_;
  bool seesPictures_ = false;
};

}  // namespace

RunTimeline MeasureTimeline(const machine::MachineConfig& config, machine::VirtualTime lingerNs,
                            const std::vector<uint8_t>* song, machine::VirtualTime limitNs,
                            const std::atomic<bool>* stop) {
  PartWatch watch(stop);
  RunPresentationWithin(config, watch, lingerNs, song, limitNs);
  return watch.timeline;
}

std::string_view PartName(PresentationPart part) {
  switch (part) {
    case PresentationPart::kSetUp: return "set-up";
    case PresentationPart::kTitle: return "title";
    case PresentationPart::kPictures: return "pictures";
    case PresentationPart::kScene1: return "scene 1";
    case PresentationPart::kScene2: return "scene 2";
    case PresentationPart::kScene3: return "scene 3";
    case PresentationPart::kScene4: return "scene 4";
    case PresentationPart::kScene5: return "scene 5";
    case PresentationPart::kScene6: return "scene 6";
    case PresentationPart::kDedication: return "dedication";
    case PresentationPart::kCredits: return "credits";
  }
  return "";
}

PresentationPart PartAt(const RunTimeline& timeline, machine::VirtualTime t) {
  PresentationPart part = PresentationPart::kSetUp;
  for (const PartMark& mark : timeline.marks) {
    if (mark.time > t) break;
    part = mark.part;
  }
  return part;
}

machine::VirtualTime PartStart(const RunTimeline& timeline, PresentationPart part) {
  for (const PartMark& mark : timeline.marks) {
    if (mark.part >= part) return mark.time;
  }
  return timeline.lastFrameTime;
}

}  // namespace host
