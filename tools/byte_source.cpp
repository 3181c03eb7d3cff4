/*
 * Turns bytes into hexadecimal text, one table lookup per nibble; no bytes give an empty text.
 */
#include "tools/byte_source.h"

namespace tools {

std::string ByteArrayBody(const std::vector<uint8_t>& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  // Five characters a byte, plus the newlines.
  text.reserve(bytes.size() * 5 + bytes.size() / 16 + 1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    text += "0x";
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
    text += ',';
    if (i % 16 == 15 || i + 1 == bytes.size()) text += '\n';
  }
  return text;
}

}  // namespace tools
