#include "host/web/page_json.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// A song's title and instrument names come from the file: whatever bytes it
// holds, the page gets one well-formed JSON string back.
TEST(PageJsonTest, StringsFromAFileStayOneJsonString) {
  const struct {
    std::string_view text;
    std::string_view json;
  } cases[] = {
      {"", R"("")"},
      {"plain words", R"("plain words")"},
      {R"(a "quoted" \ name)", R"("a \"quoted\" \\ name")"},
      {std::string_view("nul\0tab\tend\x1f", 12), R"("nul\u0000tab\u0009end\u001f")"},
      {"\"]}, \"x\":1", R"("\"]}, \"x\":1")"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(PageJsonTest, TheTimelineNamesEachPartAtItsTime) {
  RunTimeline timeline;
  timeline.lastFrameTime = 47'000'000'000;
  timeline.marks = {{PresentationPart::kSetUp, 0}, {PresentationPart::kTitle, 298'454'817}};
  EXPECT_EQ(TimelineJson(timeline), R"({"lastFrameNs":47000000000,"marks":[{"part":"set-up","timeNs":0},)"
                                    R"({"part":"title","timeNs":298454817}]})");
}

}  // namespace
}  // namespace host
