// The program's standard output as a terminal shows it: the DOS bytes are
// code page 437, and a UTF-8 terminal would show 0x84 as a broken character.
// Only a terminal gets this; a file or a pipe gets the DOS bytes unchanged.
//
// CR LF becomes one line end ("\n"); a CR alone stays a CR, an LF alone is
// a line end. BEL is dropped (the PC did not show it either), BS and TAB keep
// their meaning, NUL is a blank. Every other byte is the character that the
// PC's screen showed for it: below 0x20 the symbols of the text font (so an
// ESC never reaches the terminal as an escape sequence), 0x7F the house,
// 0x80..0xFF the letters, box drawing and symbols of code page 437.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// The Unicode code point of a code page 437 character as the screen showed it.
char32_t Cp437CodePoint(uint8_t byte);

class TerminalText {
 public:
  // The UTF-8 text for the next bytes of the stream. A CR at the end of
  // bytes is held until the next byte shows whether an LF follows.
  std::string Convert(const uint8_t* bytes, size_t count);
  // What is still held at the end of the stream.
  std::string Finish();

 private:
  bool heldCarriageReturn_ = false;
};

}  // namespace host
