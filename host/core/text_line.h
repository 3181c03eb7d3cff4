// Small helpers for the one-line texts that the programs print about songs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// A printf-style line; anything past 200 characters is cut off.
std::string FormatLine(const char* format, auto... values) {
  char line[200];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

// A four-byte tag as text, with bytes that are not printable ASCII as '.'.
inline std::string TagText(const uint8_t (&tag)[4]) {
  std::string text;
  for (uint8_t byte : tag) text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
  return text;
}

}  // namespace host
