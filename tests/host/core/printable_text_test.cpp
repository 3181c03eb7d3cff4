#include "host/core/printable_text.h"

#include <gtest/gtest.h>

namespace {

// What reaches a terminal of each kind of byte: text of any script as it is,
// every control and every byte outside valid UTF-8 as \xNN.
TEST(PrintableText, ControlsAndBrokenUtf8AreEscapedLettersStay) {
  const struct {
    std::string in;
    std::string shown;
  } cases[] = {
      {"song 1.mod", "song 1.mod"},
      {"s\xC3\xA4vel \xE2\x99\xAA \xF0\x9F\x8E\xB5", "s\xC3\xA4vel \xE2\x99\xAA \xF0\x9F\x8E\xB5"},  // ä, a note, an emoji
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1B[2J\t\r\n\x7F", "\\x1B[2J\\x09\\x0D\\x0A\\x7F"},
      {"\xC2\x9B" "31m", "\\xC2\\x9B31m"},   // CSI as UTF-8 encodes it: a C1 control
      {"\xC2\xA0", "\xC2\xA0"},              // the first character after the C1 block
      {"\x9B" "31m", "\\x9B31m"},            // CSI as one byte, no UTF-8
      {"\xC0\x80", "\\xC0\\x80"},            // an overlong NUL
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},   // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xE2\x99", "\\xE2\\x99"},            // cut short at the end
      {"\xE2" "a", "\\xE2a"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::PrintableText(c.in), c.shown) << c.shown;
}

}  // namespace
