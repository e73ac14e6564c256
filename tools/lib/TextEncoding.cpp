/*
 * Validates UTF-8 sequence by sequence, then cleans text in one pass; a single bad sequence makes
 * every high byte of the string read as Latin-1.
 */
#include "TextEncoding.h"

namespace tiles {

bool TextEncoding::IsUtf8(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    // Length 0 marks a byte that cannot lead: a continuation byte, C0 or C1 (overlong only), or F5
    // and above.
    const size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    const unsigned char second = length > 1 ? static_cast<unsigned char>(bytes[i + 1]) : 0x80;
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90)) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string TextEncoding::FromUtf8OrLatin1(const std::string& bytes) {
  const bool utf8 = IsUtf8(bytes);
  std::string out;
  for (char c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes inside a multi-byte sequence are all 0x80 or more, so this never splits one.
    if (u < 0x20 || u == 0x7F) continue;
    if (utf8 || u < 0x80) {
      out += c;
    } else if (u >= 0xA0) {  // Latin-1's letters and signs; its C1 controls are dropped
      // 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

}  // namespace tiles
