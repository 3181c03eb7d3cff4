#include "host/web/page_bridge.h"

#include <emscripten.h>

#include <cstddef>

#include "host/web/web_host.h"

// page.js and picture.js read ShownFrame field by field at these offsets.
static_assert(offsetof(host::ShownFrame, pixels) == 0 && offsetof(host::ShownFrame, colours) == 4 &&
              offsetof(host::ShownFrame, width) == 8 && offsetof(host::ShownFrame, height) == 12 &&
              offsetof(host::ShownFrame, number) == 16 && offsetof(host::ShownFrame, time) == 24 &&
              offsetof(host::ShownFrame, graphicsMode) == 32 && offsetof(host::ShownFrame, pixelsChanged) == 33 &&
              offsetof(host::ShownFrame, coloursChanged) == 34 && offsetof(host::ShownFrame, hash) == 40 &&
              offsetof(host::ShownFrame, changedX) == 48 && offsetof(host::ShownFrame, changedHeight) == 60,
              "the page reads the shown frame at these offsets");
static_assert(offsetof(host::StageView, pixels) == 0 && offsetof(host::StageView, width) == 4 &&
                  offsetof(host::StageView, height) == 8 && offsetof(host::StageView, changedX) == 12 &&
                  offsetof(host::StageView, changedHeight) == 24,
              "the page reads the stage at these offsets");

// The page's side of each function is in page.js, as sammalkuuPage.*.
// Times above 2^53 ns (104 days) would lose bits as JavaScript numbers; a
// run is minutes long.

EM_JS(double, JsPageNowNs, (), { return sammalkuuPage.clockNs(); });
EM_JS(int, JsPagePaused, (), { return sammalkuuPage.paused() ? 1 : 0; });
EM_JS(void, JsPageAudio, (const int16_t* samples, uint32_t frames, double firstFrame, double time, uint32_t rate),
      { sammalkuuPage.audio(samples, frames, firstFrame, time, rate); });
EM_JS(void, JsPageStdout, (const uint8_t* bytes, size_t count), { sammalkuuPage.stdout(bytes, count); });
EM_JS(void, JsPageRow, (const char* text, double time), { sammalkuuPage.row(UTF8ToString(text), time); });
EM_JS(void, JsPagePictureQueued, (), { sammalkuuPage.pictureQueued(); });
// Through Asyncify: the run's stack unwinds to the event loop here and is
// rewound when the page's promise resolves.
EM_ASYNC_JS(void, JsYieldToPage, (double earliestNs, double latestNs),
            { await sammalkuuPage.yieldRun(earliestNs, latestNs); });

namespace web {

int64_t PageNowNs() { return static_cast<int64_t>(JsPageNowNs()); }
bool PagePaused() { return JsPagePaused() != 0; }

void PageAudio(const int16_t* samples, uint32_t frames, uint64_t firstFrame, uint64_t firstFrameTime,
               uint32_t rateHz) {
  JsPageAudio(samples, frames, static_cast<double>(firstFrame), static_cast<double>(firstFrameTime), rateHz);
}

void PageStdout(const uint8_t* bytes, size_t count) { JsPageStdout(bytes, count); }
void PageRow(const char* text, uint64_t t) { JsPageRow(text, static_cast<double>(t)); }
void PagePictureQueued() { JsPagePictureQueued(); }

void YieldToPage(int64_t earliestNs, int64_t latestNs) {
  JsYieldToPage(static_cast<double>(earliestNs), static_cast<double>(latestNs));
}

}  // namespace web
