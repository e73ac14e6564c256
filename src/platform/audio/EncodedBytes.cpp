/*
 * Serves byte ranges of an encoded clip from one of two places: the vector, or after SpillToDisk a
 * temporary file, with `fd_` telling which. `size_` is taken once at construction, so it still
 * holds when the vector has been emptied.
 */
#include "platform/audio/EncodedBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace tiles {

EncodedBytes::EncodedBytes(std::vector<uint8_t> bytes)
    : bytes_(std::move(bytes)), size_(static_cast<int64_t>(bytes_.size())) {}

EncodedBytes::~EncodedBytes() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t EncodedBytes::Read(int64_t at, void* out, int64_t count) const {
  // With 100 bytes held, a read of 20 at 90 gives 10, and one at 120 gives 0. `count` must not be
  // negative.
  count = std::clamp<int64_t>(size_ - at, 0, count);
  if (count == 0) return 0;
  if (fd_ < 0) {
    std::memcpy(out, bytes_.data() + at, static_cast<size_t>(count));
    return count;
  }
  int64_t done = 0;
  // pread may deliver less than asked, so it is repeated until the range is full or nothing more
  // comes.
  while (done < count) {
    const ssize_t n = ::pread(fd_, static_cast<char*>(out) + done, static_cast<size_t>(count - done), at + done);
    if (n <= 0) break;
    done += n;
  }
  return done;
}

namespace {

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool EncodedBytes::SpillToDisk() {
  if (fd_ >= 0) return true;
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) return false;
  std::string name = (dir / "tiles-song-XXXXXX").string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  ::unlink(name.c_str());  // the file lives as long as the descriptor
  if (!WriteAll(fd, bytes_)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<uint8_t>().swap(bytes_);
  return true;
}

}  // namespace tiles
