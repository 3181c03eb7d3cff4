// The VGA on the machine: the retrace as a program polls it, and the frames
// handed to the host.
#include "platform/machine/vga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine/vga_font.h"
#include "platform/ports.h"
#include "platform/video.h"
#include "support/test_machine.h"

namespace {

using machine::VgaTiming;

constexpr uint16_t kInputStatus = 0x3DA;
constexpr uint8_t kRetraceBit = 0x08;

// The presentation's wait: bit 3 set, then bit 3 clear.
void WaitRetrace() {
  InPortByteUntil(kInputStatus, kRetraceBit, kRetraceBit);
  InPortByteUntil(kInputStatus, kRetraceBit, 0);
}

TEST(VgaMachineTest, RetraceWaitReturnsOncePerDisplayedFrame) {
  test::TestMachine t;
  const machine::VirtualTime access = t.pc.Config().profile->portAccessNs;
  for (uint64_t frame = 0; frame < 5; ++frame) {
    WaitRetrace();
    // It returns right after the read that saw the retrace over.
    EXPECT_GE(t.pc.Now(), VgaTiming::RetraceEndNs(frame) + access);
    EXPECT_LT(t.pc.Now(), VgaTiming::RetraceEndNs(frame) + 2 * access);
  }
  EXPECT_EQ(t.host.Frames().size(), 5u);
}

TEST(VgaMachineTest, RetraceWaitInsideARetraceEndsWithIt) {
  test::TestMachine t;
  t.pc.Idle(VgaTiming::RetraceStartNs(3) + 20'000 - t.pc.Now());  // 20 us into retrace 3
  ASSERT_TRUE(VgaTiming::InRetrace(t.pc.Now()));
  WaitRetrace();
  EXPECT_LT(t.pc.Now(), VgaTiming::RetraceEndNs(3) + 2000);
  WaitRetrace();
  EXPECT_GT(t.pc.Now(), VgaTiming::RetraceEndNs(4));
  EXPECT_LT(t.pc.Now(), VgaTiming::RetraceEndNs(4) + 2000);
}

TEST(VgaMachineTest, FramesShowTheScreenAndTheColoursAtTheRetrace) {
  test::TestMachine t(test::DefaultTestConfig(), /*keepPixels=*/true);
  WaitRetrace();  // frame 0 in text mode
  BiosSetVideoMode(kVideoMode320x200x256);
  ScreenMemory()[320 * 199 + 319] = 200;
  OutPortByte(0x3C8, 200);
  OutPortByte(0x3C9, 10);
  OutPortByte(0x3C9, 20);
  OutPortByte(0x3C9, 30);
  WaitRetrace();  // frame 1
  ScreenMemory()[0] = 1;
  WaitRetrace();  // frame 2
  BiosSetVideoMode(kVideoModeText80x25);
  const uint8_t letter = 'A';
  ASSERT_TRUE(DosWriteStdout(&letter, 1));
  WaitRetrace();  // frame 3, back in text mode
  const auto& frames = t.host.Frames();
  ASSERT_EQ(frames.size(), 4u);
  // Power-on's text mode: a blank page in the text colours, the cursor at
  // the top left.
  EXPECT_FALSE(frames[0].graphicsMode);
  EXPECT_EQ(frames[0].width, 720);
  EXPECT_EQ(frames[0].height, 400);
  for (uint32_t i = 0; i < 720 * 400; ++i) {
    const bool cursor = (i / 720 == 13 || i / 720 == 14) && i % 720 < 9;
    ASSERT_EQ(t.host.FramePixels(0)[i], cursor ? 7 : 0) << i;
  }
  EXPECT_EQ(t.host.FramePalette(0)[3 * 7], 0x2A);
  EXPECT_EQ(t.host.FramePalette(0)[3 * 40], 0x15);
  EXPECT_TRUE(frames[1].graphicsMode);
  EXPECT_EQ(frames[1].width, 320);
  EXPECT_EQ(frames[1].height, 200);
  EXPECT_EQ(frames[1].time, VgaTiming::RetraceStartNs(1));
  EXPECT_EQ(t.host.FramePixels(1)[63999], 200);
  EXPECT_EQ(t.host.FramePixels(1)[0], 0);
  EXPECT_EQ(t.host.FramePalette(1)[600], 10);
  EXPECT_EQ(t.host.FramePalette(1)[601], 20);
  EXPECT_EQ(t.host.FramePalette(1)[602], 30);
  EXPECT_EQ(t.host.FramePalette(1)[3 * 40], 0x3F);  // the default red is still there
  EXPECT_EQ(t.host.FramePixels(2)[0], 1);
  EXPECT_NE(frames[1].hash, frames[2].hash);
  // The mode set cleared the page; the A stands in the first cell in light
  // grey (DAC entry 7), with the cursor after it.
  EXPECT_FALSE(frames[3].graphicsMode);
  EXPECT_EQ(frames[3].width, 720);
  const uint8_t* pixels = t.host.FramePixels(3);
  for (int line = 0; line < 16; ++line) {
    for (int dot = 0; dot < 9; ++dot) {
      const bool ink = dot < 8 && (machine::vgaFont8x16['A' * 16 + line] & (0x80 >> dot)) != 0;
      ASSERT_EQ(pixels[line * 720 + dot], ink ? 7 : 0) << "line " << line << ", dot " << dot;
    }
  }
  EXPECT_EQ(pixels[13 * 720 + 9], 7) << "frame 3 shows the cursor under the second cell";
  EXPECT_EQ(pixels[12 * 720 + 9], 0);
  EXPECT_EQ(t.host.FramePalette(3)[3 * 0x3F], 0x3F);
}

// A host that only counts the frames gets each one at the same retrace, in
// the same mode and size, but without pixels: the VGA draws nothing for it.
class FrameCounter final : public machine::HostSink {
 public:
  void OnFrame(const machine::VgaFrame& frame) override { frames.push_back(frame); }
  bool SeesPictures() const override { return false; }
  std::vector<machine::VgaFrame> frames;
};

void ModesAndRetraces() {
  WaitRetrace();
  BiosSetVideoMode(kVideoMode320x200x256);
  WaitRetrace();
  BiosSetVideoMode(kVideoModeText80x25);
  WaitRetrace();
}

TEST(VgaMachineTest, AHostThatDoesNotLookGetsTheFramesWithoutPixels) {
  FrameCounter counter;
  {
    machine::Machine pc(test::DefaultTestConfig(), counter);
    machine::CurrentMachine current(pc);
    ModesAndRetraces();
  }
  test::TestMachine seeing;
  ModesAndRetraces();
  const auto& seen = seeing.host.Frames();
  ASSERT_EQ(counter.frames.size(), seen.size());
  ASSERT_EQ(seen.size(), 3u);
  for (size_t i = 0; i < seen.size(); ++i) {
    const machine::VgaFrame& frame = counter.frames[i];
    EXPECT_EQ(frame.number, seen[i].number);
    EXPECT_EQ(frame.time, seen[i].time);
    EXPECT_EQ(frame.graphicsMode, seen[i].graphicsMode);
    EXPECT_EQ(frame.width, seen[i].width);
    EXPECT_EQ(frame.height, seen[i].height);
    EXPECT_EQ(frame.pixels, nullptr);
    EXPECT_EQ(frame.palette, nullptr);
  }
}

// A text frame is drawn only where it changed since the last one; every
// frame still equals the picture drawn whole: through cell writes, blinking
// cells and the cursor's blink, a moved cursor and a register change.
TEST(VgaTextFrames, DrawnInPartsEqualDrawnWhole) {
  machine::Vga vga;
  vga.SetMode(machine::VgaMode::kText80x25);
  uint8_t* cells = vga.Memory().Text();
  for (int cell = 0; cell < 2000; ++cell) {
    cells[2 * cell] = static_cast<uint8_t>('A' + cell % 26);
    cells[2 * cell + 1] = static_cast<uint8_t>(cell % 7 == 0 ? 0x9E : 0x17);  // some blink
  }
  vga.Cursor().location = 85;
  std::vector<uint8_t> whole(machine::kTextPictureWidth * machine::kTextPictureHeight);
  for (uint64_t frame = 0; frame < 80; ++frame) {
    if (frame == 10) cells[2 * 300] = 'z';
    if (frame == 20) cells[2 * 301 + 1] = 0xC1;
    if (frame == 30) vga.Cursor().location = 1999;
    if (frame == 45) vga.Attributes().modeControl ^= machine::VgaAttributeController::kBlinkEnable;
    if (frame == 60) vga.Attributes().palette[1] = 0x3F;
    const machine::VgaFrame shown = vga.Frame(frame, frame * 14'268'000);
    machine::DrawTextPicture(cells, machine::vgaFont8x16, vga.Attributes(), vga.Cursor(), frame, whole.data());
    ASSERT_TRUE(std::equal(whole.begin(), whole.end(), shown.pixels)) << "frame " << frame;
  }
}

}  // namespace
