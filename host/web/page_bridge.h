// What the C++ side asks of the page (host/web/page.js), as plain functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace web {

// The page's clock in nanoseconds: it stands still while the page is paused.
int64_t PageNowNs();
// True while the page is paused.
bool PagePaused();
// Hands a block of interleaved stereo samples to the page's sound.
void PageAudio(const int16_t* samples, uint32_t frames, uint64_t firstFrame, uint64_t firstFrameTime,
               uint32_t rateHz);
// Hands bytes the program wrote to standard output to the page.
void PageStdout(const uint8_t* bytes, size_t count);
// A row that the player started, as a line of text, at virtual time t.
void PageRow(const char* text, uint64_t t);
// A frame whose picture differs from the one before it has been queued.
void PagePictureQueued();
// Gives the browser's event loop a turn of about this many milliseconds.
void YieldToPage(int milliseconds);

}  // namespace web
