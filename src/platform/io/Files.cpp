/*
 * Reads and writes files by plain name inside one private directory, and reads files elsewhere by
 * full path. The named calls go through PathOf, which checks the name and then asks PrivateDir for
 * the directory, so an empty path means a refused name or no usable directory, and the caller
 * gives up on it. WriteAllBytes, Delete and Rename finish a successful change by telling DiskSync.
 * The chosen directory and the last refused one are the state these calls share.
 */
#include "platform/io/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/io/DiskSync.h"

namespace tiles {
namespace {

// Empty means that no directory was chosen, and PrivateDir then falls back to DefaultDir.
std::string& ChosenDir() {
  static std::string dir;
  return dir;
}

// The dir that could not be made, said once: every write after it is skipped quietly.
std::optional<std::string>& RefusedDir() {
  // The optional tells "nothing refused yet" from a refused "", which is what PrivateDir stores
  // when there is no default directory either.
  static std::optional<std::string> dir;
  return dir;
}

// "/a//b/" is "/a/b": names join to the dir without doubled slashes.
std::string Tidy(const std::string& dir) {
  std::string tidy;
  for (const char c : dir) {
    if (c != '/' || tidy.empty() || tidy.back() != '/') tidy += c;
  }
  // The size test keeps the root "/" whole; emptied, it would read as no directory chosen.
  if (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
  return tidy;
}

// $XDG_DATA_HOME/tiles, else ~/.local/share/tiles.
std::string DefaultDir() {
  // A relative value is passed over, since it would name a different place for each working
  // directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    return std::string(xdg) + "/tiles";
  }
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return std::string(home) + "/.local/share/tiles";
  }
  return "";
}

// A single write may take fewer bytes than offered, so the loop goes on from what was taken: of 10
// bytes, if the first call takes 4, the next offers 6 from offset 4. A call interrupted by a
// signal is repeated. On false, errno still holds the reason.
bool WriteFully(int fd, std::span<const std::uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Makes the rename itself durable.
void SyncDir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The rename has already happened by now, so a directory that cannot be opened is not reported
  // as a failed write.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void Files::SetPrivateDir(const std::string& dir) {
  ChosenDir() = Tidy(dir);
  // Forgetting the refusal gives the directory a new try, even when it is the same one as before.
  RefusedDir().reset();
}

std::string Files::PrivateDir() {
  const std::string dir = ChosenDir().empty() ? Tidy(DefaultDir()) : ChosenDir();
  // An unset optional equals no string, so this matches only a directory already refused, and
  // returns without a second log line or another try at making it.
  if (RefusedDir() == dir) return "";
  if (dir.empty()) {
    Log::Line("storage: no private data dir (set --storage or HOME); playing without saving");
    RefusedDir() = dir;
    return "";
  }
  // Two error codes, so that the is_directory check cannot overwrite the reason create_directories
  // gave. The check decides alone: a directory that was already there is as good as a new one.
  std::error_code made, isDir;
  std::filesystem::create_directories(dir, made);
  if (!std::filesystem::is_directory(dir, isDir)) {
    const std::string why = made ? made.message() : "not a directory";
    Log::Line("storage: %s cannot be a directory (%s); playing without saving", dir.c_str(), why.c_str());
    RefusedDir() = dir;
    return "";
  }
  return dir;
}

bool Files::IsValidName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    // A NUL would end the path early in the C calls, so that a name "a", NUL, "b" would open "a".
    if (c == '/' || c == '\\' || c == '\0') return false;
  }
  return true;
}

std::string Files::PathOf(const std::string& name) {
  if (!IsValidName(name)) {
    Log::Line("files: refused the file name \"%s\"", name.c_str());
    return "";
  }
  const std::string dir = PrivateDir();
  if (dir.empty()) return "";
  // Tidy leaves a trailing slash only on the root, which therefore needs its own case to give
  // "/name" and not "//name".
  return dir == "/" ? "/" + name : dir + "/" + name;
}

bool Files::Exists(const std::string& name) {
  const std::string path = PathOf(name);
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec));
}

std::string Files::RemoveUnlessFile(const std::string& name) {
  namespace fs = std::filesystem;
  const std::string path = PathOf(name);
  std::error_code ec;
  // A default file_status counts as not existing, so an empty path leaves at the next test and
  // never reaches remove_all.
  const fs::file_status status = path.empty() ? fs::file_status() : fs::symlink_status(path, ec);
  if (!fs::exists(status) || fs::is_regular_file(status)) return "";
  const char* what = fs::is_directory(status) ? "a directory"
                     : fs::is_symlink(status) ? "a link"
                     : fs::is_fifo(status)    ? "a pipe"
                                              : "a special file";
  // The returned phrase tells what was found; a removal that failed shows in the log only.
  fs::remove_all(path, ec);  // a link goes itself; what it points to stays
  if (ec) Log::Line("files: cannot remove %s: %s", path.c_str(), ec.message().c_str());
  return what;
}

bool Files::ReadAllBytes(const std::string& name, std::vector<std::uint8_t>& out) {
  out.clear();
  const std::string path = PathOf(name);
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0, std::ios::beg);
  out.resize(static_cast<size_t>(size));
  // A file that shrank since it was measured fails here, and the partly filled buffer is cleared.
  // An empty file skips the read and succeeds.
  if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) {
    out.clear();
    return false;
  }
  return true;
}

bool Files::WriteAllBytes(const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::string path = PathOf(name);
  if (path.empty()) return false;
  // One temporary name per file, hidden by its leading '.': a write cut short by a kill
  // leaves at most that one file behind, and the next write of the name reuses it.
  const std::string dir = path.substr(0, path.rfind('/'));
  const std::string temp = dir + "/." + name + ".tmp";
  // O_TRUNC drops what an interrupted write left, so shorter new bytes never keep an old tail.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Line("files: cannot write %s: %s", temp.c_str(), std::strerror(errno));
    return false;
  }
  // The bytes must be on disk before the rename; otherwise a power cut could leave the final name
  // on a file without its contents.
  const bool written = WriteFully(fd, bytes) && ::fsync(fd) == 0;
  // close may change errno, so the reason of a failed write or fsync is saved first.
  const int writeErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
    Log::Line("files: cannot write %s: %s", path.c_str(),
              std::strerror(written && closed ? errno : writeErrno));
    ::unlink(temp.c_str());
    return false;
  }
  SyncDir(dir);
  DiskSync::Changed();
  return true;
}

bool Files::Delete(const std::string& name) {
  const std::string path = PathOf(name);
  if (path.empty() || ::unlink(path.c_str()) != 0) return false;
  DiskSync::Changed();
  return true;
}

bool Files::Rename(const std::string& from, const std::string& to) {
  const std::string source = PathOf(from), target = PathOf(to);
  if (source.empty() || target.empty()) return false;
  // The file is opened only to be flushed, because its bytes may have been written by other code
  // without a sync. A missing source fails here, before anything is renamed.
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!synced || ::rename(source.c_str(), target.c_str()) != 0) {
    Log::Line("files: cannot rename %s to %s: %s", source.c_str(), to.c_str(), std::strerror(errno));
    return false;
  }
  SyncDir(target.substr(0, target.rfind('/')));
  DiskSync::Changed();
  return true;
}

bool Files::ReadTextFile(const std::string& path, std::string& out) {
  out.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  // For an empty file this insertion sets the failbit of `text`, but str() still gives "" and the
  // call succeeds.
  text << in.rdbuf();
  out = std::move(text).str();
  return true;
}

bool Files::ReadLimitedFile(const std::string& path, std::size_t maxBytes, std::string& out, std::string& why) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    why = std::string("cannot be read (") + std::strerror(errno) + ")";
    if (fd >= 0) ::close(fd);
    return false;
  }
  why.clear();
  // Opening a directory for reading succeeds on POSIX systems, so it has to be told apart here.
  if (S_ISDIR(info.st_mode)) why = "is a directory";
  char chunk[65536];
  // An empty `why` means that all is well so far: the loop ends when it is filled or at the end of
  // the file, and afterwards it decides the result. With a limit of 100000, a first chunk of 65536
  // is kept and a second full one, making 131072, is refused before it is appended. A file of
  // exactly the limit passes.
  while (why.empty()) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = std::string("cannot be read (") + std::strerror(errno) + ")";
    if (n <= 0) break;
    // Stops at the first byte past the limit: an endless source is never held.
    if (out.size() + static_cast<size_t>(n) > maxBytes) why = "is larger than " + std::to_string(maxBytes) + " bytes";
    else out.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  if (why.empty()) return true;
  out.clear();
  return false;
}

bool Files::ReadBinaryFile(const std::string& path, std::vector<std::uint8_t>& out) {
  out.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace tiles
