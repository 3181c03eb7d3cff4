// The DOS bytes as a terminal shows them.
#include "host/core/terminal_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string Convert(host::TerminalText& text, const std::string& bytes) {
  return text.Convert(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(TerminalTextTest, TheCreditsReadAsUtf8Lines) {
  host::TerminalText text;
  EXPECT_EQ(Convert(text, "sammalkuu vallitta - syd\x84mell\x84\r\n"),
            "sammalkuu vallitta - syd\u00E4mell\u00E4\n");
  EXPECT_EQ(Convert(text, "\r\n"), "\n");
  EXPECT_EQ(text.Finish(), "");
}

TEST(TerminalTextTest, ControlBytesAndTheUpperHalf) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case kCases[] = {
      {"a\rb", "a\rb"},                 // a CR alone stays one
      {"a\nb", "a\nb"},                 // an LF alone is a line end
      {"\r\r\n", "\r\n"},               // only the CR before the LF goes
      {"a\x07z", "az"},                 // the bell is not shown
      {"ab\x08\x09!", "ab\b\t!"},
      {std::string(1, '\0'), " "},
      {"\x1B[2J", "\u2190[2J"},         // ESC is the screen's arrow, never an escape
      {"\x01\x7F", "\u263A\u2302"},
      {"\xC9\xCD\xBB", "\u2554\u2550\u2557"},
      {"\xE1\xF9\xFF", "\u00DF\u2219\u00A0"},
  };
  for (const Case& c : kCases) {
    host::TerminalText text;
    EXPECT_EQ(Convert(text, c.bytes) + text.Finish(), c.shown) << c.shown;
  }
}

TEST(TerminalTextTest, ACarriageReturnAtTheEndOfAWriteWaitsForTheNext) {
  host::TerminalText text;
  EXPECT_EQ(Convert(text, "one\r"), "one");
  EXPECT_EQ(Convert(text, "\ntwo\r"), "\ntwo");
  EXPECT_EQ(Convert(text, "x"), "\rx");
  EXPECT_EQ(Convert(text, "three\r"), "three");
  EXPECT_EQ(text.Finish(), "\r");
}

TEST(TerminalTextTest, EveryByteButTheBlanksShowsADifferentCharacter) {
  std::set<char32_t> seen;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == ' ') continue;
    const char32_t c = host::Cp437CodePoint(static_cast<uint8_t>(byte));
    EXPECT_NE(c, U' ') << byte;
    EXPECT_TRUE(seen.insert(c).second) << "byte " << byte << " repeats another";
  }
  EXPECT_EQ(host::Cp437CodePoint(0x84), U'\u00E4');
}

}  // namespace
