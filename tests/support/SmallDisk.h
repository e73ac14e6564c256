// SmallDisk: a real file system of the test's own, where the test may mount one (as root
// with the right to mount): a tmpfs of a few kilobytes that the test fills and frees, or a
// read-only view of a dir. Make() answers null where mounting is not allowed; the test then
// skips. Unmounted (lazily) with the object.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <string>

namespace tiles::testing {

class SmallDisk {
 public:
  // A tmpfs of `bytes` at the existing dir `at`.
  static std::unique_ptr<SmallDisk> Tmpfs(const std::string& at, size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) return nullptr;
    return std::unique_ptr<SmallDisk>(new SmallDisk(at));
  }
  // The dir `from`, seen read only at the existing dir `at`.
  static std::unique_ptr<SmallDisk> ReadOnlyView(const std::string& from, const std::string& at) {
    if (::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) return nullptr;
    auto disk = std::unique_ptr<SmallDisk>(new SmallDisk(at));
    if (::mount(nullptr, at.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) return nullptr;
    return disk;
  }
  ~SmallDisk() { ::umount2(at_.c_str(), MNT_DETACH); }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Fills what room is left with one file; Free() removes it.
  void Fill() {
    std::ofstream out(at_ + "/.filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  void Free() { std::remove((at_ + "/.filler").c_str()); }

 private:
  explicit SmallDisk(std::string at) : at_(std::move(at)) {}
  std::string at_;
};

}  // namespace tiles::testing
