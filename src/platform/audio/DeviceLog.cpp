#include "platform/audio/DeviceLog.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/core/Log.h"

namespace tiles {
namespace {

// ALSA's error handler, as libasound declares it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetHandler = int (*)(AlsaErrorHandler handler);

struct Caught {
  std::mutex mutex;  // ALSA also reports from OpenAL Soft's mixing thread
  std::string firstAlsa;
  int openAlLog = -1;  // our end of OpenAL Soft's log file
  off_t openAlRead = 0;
};

Caught& C() {
  static Caught* caught = new Caught();  // ALSA may still call in while the process exits
  return *caught;
}

void OnAlsaLine(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char message[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(message, sizeof message, fmt, args);
  va_end(args);
  std::string text = message;
  if (err != 0) text += std::string(": ") + std::strerror(err > 0 ? err : -err);
  Log::Debug("alsa: %s:%d (%s) %s", file ? file : "?", line, function ? function : "?", text.c_str());
  std::lock_guard lock(C().mutex);
  if (C().firstAlsa.empty()) C().firstAlsa = text;
}

// libasound stays loaded from here on, so the handler holds for the copy OpenAL Soft uses.
void CatchAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
  if (!alsa) return;  // no ALSA, no ALSA lines
  if (auto set = reinterpret_cast<AlsaSetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&OnAlsaLine);
}

// OpenAL Soft reads these once, as its first call starts it.
void CatchOpenAl() {
  if (std::getenv("ALSOFT_LOGLEVEL") || std::getenv("ALSOFT_LOGFILE")) return;
  const int fd = memfd_create("tiles-openal-log", MFD_CLOEXEC);
  if (fd < 0) {
    setenv("ALSOFT_LOGLEVEL", "0", 0);  // nowhere to keep them: no lines at all
    return;
  }
  C().openAlLog = fd;
  setenv("ALSOFT_LOGFILE", ("/proc/self/fd/" + std::to_string(fd)).c_str(), 0);
}

// "AL lib: (EE) what" (older versions) or "[ALSOFT] (EE) what": the level and the text.
std::string_view StripOpenAlPrefix(std::string_view line, bool& isError) {
  for (std::string_view prefix : {"AL lib: ", "[ALSOFT] "}) {
    if (line.substr(0, prefix.size()) == prefix) line.remove_prefix(prefix.size());
  }
  isError = line.substr(0, 5) == "(EE) ";
  if (line.size() > 5 && line[0] == '(' && line[3] == ')' && line[4] == ' ') line.remove_prefix(5);
  return line;
}

// The OpenAL Soft lines written since the last read; returns its last error.
std::string ReadOpenAlLines() {
  std::fflush(nullptr);  // OpenAL Soft's stream of the file is buffered, and not ours to flush alone
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = pread(C().openAlLog, buffer, sizeof buffer, C().openAlRead);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    C().openAlRead += n;
  }
  std::string lastError;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    bool isError = false;
    const std::string line(StripOpenAlPrefix(std::string_view(text).substr(start, end - start), isError));
    if (!line.empty()) Log::Debug("openal: %s", line.c_str());
    if (isError) lastError = line;
    start = end + 1;
  }
  return lastError;
}

}  // namespace

void DeviceLog::Catch() {
  static std::once_flag once;
  std::call_once(once, [] {
    CatchAlsa();
    CatchOpenAl();
  });
}

std::string DeviceLog::Collect() {
  const std::string openAl = C().openAlLog >= 0 ? ReadOpenAlLines() : "";
  std::string alsa;
  {
    std::lock_guard lock(C().mutex);
    alsa.swap(C().firstAlsa);
  }
  if (!alsa.empty()) return "ALSA: " + alsa;
  return openAl;
}

}  // namespace tiles
