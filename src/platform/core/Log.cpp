#include "platform/core/Log.h"

#include <cstdarg>
#include <cstdio>

#include "platform/core/EventLog.h"

namespace tiles {
namespace {

constexpr size_t kHistory = 512;

std::vector<std::string>& History() {
  static std::vector<std::string> history;
  return history;
}

bool& Echo() {
  static bool echo = true;
  return echo;
}

}  // namespace

void Log::Line(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Write(buffer);
}

void Log::Write(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  if (Echo()) std::fprintf(stderr, "tiles: %s\n", line.c_str());
  auto& history = History();
  if (history.size() >= kHistory) history.erase(history.begin());
  history.push_back(line);
  if (EventLog::IsOpen()) EventLog::Write("log", {{"line", line}});
}

const std::vector<std::string>& Log::Recent() { return History(); }

bool Log::Contains(const std::string& fragment) {
  for (const auto& line : History()) {
    if (line.find(fragment) != std::string::npos) return true;
  }
  return false;
}

void Log::Clear() { History().clear(); }

void Log::SetEcho(bool echo) { Echo() = echo; }

}  // namespace tiles
