// EncodedBytes (engine internals): the encoded bytes of a clip that arrived in memory (a level
// bundle's song).
//
// Short clips keep their bytes in memory. A song can be spilled to an unlinked temporary
// file (nothing is left behind, even after a crash): the process then holds none of it,
// so memory does not grow with the length of the song. Reads use pread, so any number of
// decoders share one file without sharing a position.
#pragma once

#include <cstdint>
#include <vector>

namespace tiles {

class EncodedBytes {
 public:
  explicit EncodedBytes(std::vector<uint8_t> bytes);
  ~EncodedBytes();
  EncodedBytes(const EncodedBytes&) = delete;
  EncodedBytes& operator=(const EncodedBytes&) = delete;

  int64_t size() const { return size_; }
  // Copies up to `count` bytes from offset `at`; returns how many.
  int64_t Read(int64_t at, void* out, int64_t count) const;

  // Moves the bytes to a temporary file. False (bytes kept in memory) when no temporary
  // file can be written. Call before any reader shares the bytes.
  bool SpillToDisk();
  bool IsSpilled() const { return fd_ >= 0; }

 private:
  std::vector<uint8_t> bytes_;
  int fd_ = -1;
  int64_t size_ = 0;
};

}  // namespace tiles
