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
// Gives the browser's event loop the thread until the page hands it back:
// not before page time earliestNs, unless the run is to stop; while the
// page is not paused, by latestNs, when it wakes for it if it has not woken
// for something else since earliestNs.
void YieldToPage(int64_t earliestNs, int64_t latestNs);

}  // namespace web
