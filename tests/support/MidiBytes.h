// The bytes of a standard MIDI file, for the tests and benchmarks that write small files of their
// own: big-endian numbers, variable-length quantities and chunks.
#pragma once

#include <cstdint>
#include <string>

namespace tiles::testing {

inline std::string Be(uint32_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

inline std::string Variable(uint32_t value) {
  std::string out(1, static_cast<char>(value & 0x7F));
  while (value >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return out;
}

inline std::string Chunk(const std::string& type, const std::string& body) { return type + Be(body.size(), 4) + body; }

}  // namespace tiles::testing
