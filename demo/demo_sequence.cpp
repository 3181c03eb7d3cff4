// The presentation: set-up in text mode, the title and its fade, the
// background fades, the timed scene while the song plays, the dedication, and
// the credits on standard output.
//
// Outside the scene every step is paced by the display's retrace; inside it,
// by the player's timer ticks, so the motion keeps its speed however fast the
// frames are drawn. No result of the sound side is tested: the show goes on
// with or without a card and whatever the loader reports.
#include "demo/demo_sequence.h"

#include <cstring>
#include <utility>

#include "assets/embedded_assets.h"
#include "demo/program_image.h"
#include "demo/screen.h"
#include "demo/tick_hook.h"
#include "gus/gf1.h"
#include "gus/voice.h"
#include "modload/loader.h"
#include "platform/bios.h"
#include "platform/block_memory.h"
#include "platform/dos.h"
#include "platform/heap.h"
#include "platform/ports.h"
#include "platform/random.h"
#include "platform/video.h"
#include "player/player_clock.h"
#include "player/player_state.h"

Palette targetPalette;
uint8_t* workBuffer;
uint8_t* backgroundBuffer;
int16_t firstSpriteX;
int16_t secondSpriteX;
uint8_t savedPicMask;

namespace {

constexpr uint16_t kPicMaskPort = 0x21;
constexpr uint8_t kKeyboardIrqBit = 0x02;

constexpr uint8_t kTextColour = 10;
constexpr uint8_t kLastFadedEntry = 100;
constexpr uint8_t kFirstFlashEntry = 1;
constexpr uint8_t kLastFlashEntry = 31;
constexpr int kFadeSteps = 64;

// Length-prefixed texts, as DrawText takes them.
constexpr uint8_t kTitleText[] = {18, 'S', 'a', 'm', 'm', 'a', 'l', 'k', 'u', 'u', ' ',
                                  'v', 'a', 'l', 'l', 'i', 't', 't', 'a'};
// The last credits line in capitals, 0xF9 (code page 437's centred dot)
// between the letters of each word.
constexpr uint8_t kDedicationText[] = {
    28,   0x54, 0xF9, 0x45, 0xF9, 0x53, 0x20, 0x20, 0x20, 0x4C, 0xF9, 0x4F, 0xF9, 0x56, 0xF9,
    0x45, 0xF9, 0x53, 0x20, 0x20, 0x20, 0x20, 0x4B, 0xF9, 0x4F, 0xF9, 0x50, 0xF9, 0x55};
static_assert(sizeof kTitleText == 1 + 18 && sizeof kDedicationText == 1 + 28);

// The credits, written unchanged: 0x84 is code page 437's a with diaeresis.
constexpr const char* kCreditLines[] = {
    "",
    "sammalkuu vallitta - syd\x84mell\x84",
    "loving code by zuvo",
    "caring music by umo",
    "happy graphics by zuvo",
    "",
    "tes loves kopu",
    "",
};

// The bits of the row number that choose between two forms of a sprite,
// named for how often the form changes as the rows go by.
constexpr uint8_t kFormEveryRow = 1;
constexpr uint8_t kFormEvery2Rows = 2;
constexpr uint8_t kFormEvery4Rows = 4;

void WaitRetraces(int count) {
  for (int i = 0; i < count; ++i) WaitRetrace();
}

void SetEntriesToTarget(int first, int last, bool half) {
  for (int i = first; i <= last; ++i) {
    const DacColour& c = targetPalette[i];
    const int shift = half ? 1 : 0;
    SetDacColour(static_cast<uint8_t>(i), static_cast<uint8_t>(c.red >> shift),
                 static_cast<uint8_t>(c.green >> shift), static_cast<uint8_t>(c.blue >> shift));
  }
}

// One fade step of one component: up towards a ceiling or down towards a floor.
uint8_t Raised(uint8_t value, uint8_t ceiling) {
  return value < ceiling ? static_cast<uint8_t>(value + 1) : value;
}
uint8_t Lowered(uint8_t value, uint8_t floor) {
  return value > floor ? static_cast<uint8_t>(value - 1) : value;
}

// The early ends: the keyboard must never stay masked after the program.
[[noreturn]] void EndEarly(uint8_t exitCode, const char* message) {
  OutPortByte(kPicMaskPort, savedPicMask);
  DosWriteStderr(reinterpret_cast<const uint8_t*>(message),
                 static_cast<uint16_t>(std::strlen(message)));
  DosExit(exitCode);
}

uint8_t* AllocateFrameBuffer() {
  void* block = HeapCanAllocate(kFrameBufferBytes) ? HeapAllocate(kFrameBufferBytes) : nullptr;
  if (block == nullptr) {
    // The process ends here, but give back what was taken so far all the same.
    if (workBuffer != nullptr) HeapFree(workBuffer, kFrameBufferBytes);
    workBuffer = nullptr;
    EndEarly(kExitHeapOverflow,
             "sammalkuu: heap overflow: no memory for a 64000-byte frame buffer\n");
  }
  return static_cast<uint8_t*>(block);
}

void SetUp() {
  savedPicMask = InPortByte(kPicMaskPort);
  OutPortByte(kPicMaskPort, static_cast<uint8_t>(savedPicMask | kKeyboardIrqBit));
  LoadBiosFont();

  const uint8_t* palette = firstPicture + kRixPaletteOffset;
  for (int i = 0; i < 256; ++i) {
    targetPalette[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  }
  // Overlapping moves 778 bytes towards the start: each picture becomes a
  // plain 320 x 200 block in place.
  BlockMove(firstPicture, firstPicture + kRixPixelOffset, kFrameBufferBytes);
  BlockMove(secondPicture, secondPicture + kRixPixelOffset, kFrameBufferBytes);

  workBuffer = AllocateFrameBuffer();
  backgroundBuffer = AllocateFrameBuffer();
  BlockFill(backgroundBuffer, 0, kFrameBufferBytes);
  CopyRect(secondPicture, backgroundBuffer, 0, 0, 210, 140, 50, 10, kScreenWidth);
  CopyScreen(backgroundBuffer, workBuffer);

  GusDetect();
  GusInit();
  PlayerInit();
  LoadModule(programSong, programSongSize);
  masterVolume = 16;
}

void ShowTitle() {
  BiosSetVideoMode(kVideoMode320x200x256);
  SetDacColour(kTextColour, 50, 20, 30);
  DrawText(0, 0, kTextColour, kTitleText, ScreenMemory(), kScreenWidth);
  WaitRetraces(201);
  // Always 64 steps, although the line is black after 50.
  for (int step = 0; step < kFadeSteps; ++step) {
    uint8_t r, g, b;
    GetDacColour(kTextColour, r, g, b);
    SetDacColour(kTextColour, Lowered(r, 0), Lowered(g, 0), Lowered(b, 0));
    WaitRetrace();
  }
}

void ShowBackground() {
  for (int i = 0; i < 256; ++i) SetDacColour(static_cast<uint8_t>(i), 0, 0, 0);
  CopyScreen(backgroundBuffer, ScreenMemory());

  // The fades step what the DAC reports, not a copy kept here.
  for (int step = 0; step < kFadeSteps; ++step) {
    for (int i = 0; i <= kLastFadedEntry; ++i) {
      const DacColour& goal = targetPalette[i];
      uint8_t r, g, b;
      GetDacColour(static_cast<uint8_t>(i), r, g, b);
      SetDacColour(static_cast<uint8_t>(i), Raised(r, goal.red), Raised(g, goal.green),
                   Raised(b, goal.blue));
    }
    WaitRetrace();
  }
  WaitRetraces(31);

  // Entry 0, the field around the picture, keeps its full colour.
  for (int step = 0; step < kFadeSteps; ++step) {
    for (int i = 1; i <= kLastFadedEntry; ++i) {
      const DacColour& goal = targetPalette[i];
      uint8_t r, g, b;
      GetDacColour(static_cast<uint8_t>(i), r, g, b);
      SetDacColour(static_cast<uint8_t>(i), Lowered(r, goal.red >> 1), Lowered(g, goal.green >> 1),
                   Lowered(b, goal.blue >> 1));
    }
    WaitRetrace();
  }
  SetEntriesToTarget(0, 255, false);
}

bool RowBit(uint8_t bit) { return (currentRow & bit) != 0; }

using BlitRoutine = void (*)(const uint8_t*, uint8_t*, const SpriteRect&, int16_t, int16_t);

// The two moving sprites as stages 2 to 5 draw them.
void DrawSpriteA(uint8_t bit, int16_t setY, int16_t clearY, BlitRoutine blit) {
  if (RowBit(bit)) {
    blit(secondPicture, workBuffer, spriteRects[3], firstSpriteX, setY);
  } else {
    blit(firstPicture, workBuffer, spriteRects[0], firstSpriteX, clearY);
  }
}

void DrawSpriteB(BlitRoutine blit) {
  if (RowBit(kFormEvery2Rows)) {
    blit(firstPicture, workBuffer, spriteRects[2], secondSpriteX, 17);
  } else {
    blit(firstPicture, workBuffer, spriteRects[1], secondSpriteX, 20);
  }
}

// Positions are 16-bit and wrap as such; the blits clip what lies off screen.
int16_t Moved(int16_t x, int delta) { return static_cast<int16_t>(x + delta); }

void StartScene() {
  RandomSeedFromClock();
  StartPlayback();
  // Above the player's handler: the counters advance before the song does.
  TickHookInstall(CountTick);
  frameTicks = 0;
  totalTicks = 0;
  firstSpriteX = 110;
}

// The hooks come out last-in, first-out, each putting back what it displaced.
void StopScene() {
  TickHookRemove();
  StopPlayback();
  UnloadModule();
}

void ShowDedication() {
  BiosSetVideoMode(kVideoMode320x200x256);
  SetDacColour(kTextColour, 0, 0, 0);
  DrawText(45, 80, kTextColour, kDedicationText, ScreenMemory(), kScreenWidth);
  WaitRetraces(91);
  for (int i = 0; i <= 63; ++i) {
    SetDacColour(kTextColour, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 2),
                 static_cast<uint8_t>(i >> 1));
    WaitRetrace();
  }
  WaitRetraces(91);
  // Waits only on even steps: the fade out takes half as long as the fade in.
  for (int i = 63; i >= 0; --i) {
    SetDacColour(kTextColour, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 2),
                 static_cast<uint8_t>(i >> 1));
    if (i % 2 == 0) WaitRetrace();
  }
}

void ShutDown() {
  GusStopAllVoices();
  HeapFree(workBuffer, kFrameBufferBytes);
  HeapFree(backgroundBuffer, kFrameBufferBytes);
  workBuffer = nullptr;
  backgroundBuffer = nullptr;
  WaitRetraces(101);
  BiosSetVideoMode(kVideoModeText80x25);
}

void WriteCredits() {
  for (const char* line : kCreditLines) {
    uint8_t bytes[64];
    uint16_t count = 0;
    for (const char* c = line; *c != '\0'; ++c) bytes[count++] = static_cast<uint8_t>(*c);
    bytes[count++] = '\r';
    bytes[count++] = '\n';
    if (!DosWriteStdout(bytes, count)) {
      EndEarly(kExitCreditsWriteFailed,
               "sammalkuu: input/output error: the credits could not be written to "
               "standard output\n");
    }
  }
}

}  // namespace

void ComposeSceneStages() {
  const uint16_t elapsed = lastFrameTicks;
  // Each stage reads the clock afresh, so a frame drawn as a boundary passes
  // may draw the sprites of both stages.
  if (totalTicks < kDriftLeftStart) {
    const int16_t y = RowBit(kFormEvery4Rows) ? 46 : 50;
    BlitSprite(firstPicture, workBuffer, spriteRects[0], firstSpriteX, y);
    secondSpriteX = 380;
  }
  if (const uint16_t t = totalTicks; t >= kDriftLeftStart && t < kCrossBehindStart) {
    secondSpriteX = Moved(secondSpriteX, -2 * elapsed);
    firstSpriteX = Moved(firstSpriteX, -elapsed);
    DrawSpriteA(kFormEvery4Rows, 40, 50, BlitSprite);
    DrawSpriteB(BlitSprite);
  }
  if (const uint16_t t = totalTicks; t >= kCrossBehindStart && t < kReturnBehindStart) {
    firstSpriteX = Moved(firstSpriteX, 2 * elapsed);
    DrawSpriteA(kFormEvery2Rows, 35, 40, BlitBehind);
    secondSpriteX = 400;
  }
  if (const uint16_t t = totalTicks; t >= kReturnBehindStart && t < kStandStillStart) {
    secondSpriteX = Moved(secondSpriteX, -3 * elapsed);
    firstSpriteX = Moved(firstSpriteX, -3 * elapsed);
    DrawSpriteA(kFormEveryRow, 40, 50, BlitBehind);
    DrawSpriteB(BlitBehind);
  }
  if (const uint16_t t = totalTicks; t >= kStandStillStart && t < kStandStillEnd) {
    secondSpriteX = 170;
    firstSpriteX = 60;
    DrawSpriteA(kFormEvery4Rows, 40, 50, BlitSprite);
    DrawSpriteB(BlitSprite);
  }
  if (totalTicks > kThirdSpriteAfter) {
    BlitSprite(firstPicture, workBuffer, spriteRects[4], 125, 60);
  }
}

void RunSceneFrame() {
  // One exchange: a tick between reading and clearing would be lost.
  lastFrameTicks = std::exchange(frameTicks, uint16_t{0});

  // If both flashes hit in one frame, the entries end at full brightness.
  if (RandomBelow(20) == 1) SetEntriesToTarget(kFirstFlashEntry, kLastFlashEntry, true);
  if (RandomBelow(50) == 1) SetEntriesToTarget(kFirstFlashEntry, kLastFlashEntry, false);

  ComposeSceneStages();

  // No retrace wait: frames go out as fast as the machine allows.
  CopyScreen(workBuffer, ScreenMemory());
  CopyScreen(backgroundBuffer, workBuffer);
}

void RunSceneLoop() {
  // Both must hold at the end of a frame: the scene lasts past tick 1500 and
  // ends on the song's row 62 or 63.
  do {
    RunSceneFrame();
  } while (!(totalTicks > kSceneEndsAfter && currentRow >= kSceneEndRow));
}

void Main() {
  SetUp();
  ShowTitle();
  ShowBackground();
  StartScene();
  RunSceneLoop();
  StopScene();
  ShowDedication();
  ShutDown();
  WriteCredits();
  OutPortByte(kPicMaskPort, savedPicMask);
  DosExit(0);
}

void ResetDemoSequenceData() {
  for (DacColour& c : targetPalette) c = {0, 0, 0};
  workBuffer = nullptr;
  backgroundBuffer = nullptr;
  firstSpriteX = 0;
  secondSpriteX = 0;
  savedPicMask = 0;
}
