/*
 * Sends a text line to standard error, a bounded history and the event log. Line, Debug and Error
 * format their text and pass it to Write, which does the first two under the mutex on whichever
 * thread calls. The event log is written only from the main thread: lines from other threads wait
 * in a queue that Flush empties, and Write calls Flush before adding its own line.
 */
#include "platform/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/EventLog.h"

namespace tiles {
namespace {

constexpr size_t kHistory = 512;

// Set before main() runs, on the thread that runs it.
const std::thread::id kMainThread = std::this_thread::get_id();

struct State {
  std::mutex mutex;
  std::vector<std::string> history;
  std::vector<std::pair<std::string, Log::Level>> forEventLog;  // from other threads
  bool echo = true;
  bool verbose = false;
};

State& S() {
  static State state;
  return state;
}

const char* LevelName(Log::Level level) {
  switch (level) {
    case Log::Level::Debug: return "debug";
    case Log::Level::Warning: return "warning";
    case Log::Level::Error: return "error";
  }
  return "warning";
}

void ToEventLog(const std::string& line, Log::Level level) {
  if (EventLog::IsOpen()) EventLog::Write("log", {{"line", line}, {"level", LevelName(level)}});
}

void WriteFormatted(Log::Level level, const char* format, va_list args) {
  // Longer text is cut to 1023 characters plus the closing null.
  char buffer[1024];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  Log::Write(buffer, level);
}

}  // namespace

void Log::Line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(Level::Warning, format, args);
  va_end(args);
}

void Log::Debug(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(Level::Debug, format, args);
  va_end(args);
}

void Log::Error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(Level::Error, format, args);
  va_end(args);
}

void Log::Write(const std::string& text, Level level) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  const bool onMain = std::this_thread::get_id() == kMainThread;
  {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // With echo off no level is printed; a debug line needs both echo and verbose.
    if (s.echo && (level != Level::Debug || s.verbose)) std::fprintf(stderr, "tiles: %s\n", line.c_str());
    if (s.history.size() >= kHistory) s.history.erase(s.history.begin());
    s.history.push_back(line);
    // The event log is the main thread's: the line waits for it.
    if (!onMain) {
      // The history took a copy above, so the string can be moved here.
      s.forEventLog.emplace_back(std::move(line), level);
      return;
    }
  }
  // Called after the block above has released the mutex, as Flush locks it again and it is not
  // recursive; and before this line is written, so the waiting ones come first in the event log.
  Flush();
  ToEventLog(line, level);
}

void Log::Flush() {
  if (std::this_thread::get_id() != kMainThread) return;
  std::vector<std::pair<std::string, Level>> waiting;
  {
    std::lock_guard lock(S().mutex);
    // Swapping empties the queue in one step, so the lock is not held while the event log writes.
    waiting.swap(S().forEventLog);
  }
  for (const auto& [line, level] : waiting) ToEventLog(line, level);
}

const std::vector<std::string>& Log::Recent() { return S().history; }

bool Log::Contains(const std::string& fragment) {
  std::lock_guard lock(S().mutex);
  for (const auto& line : S().history) {
    if (line.find(fragment) != std::string::npos) return true;
  }
  return false;
}

// Only the history goes; lines still waiting for the event log are kept.
void Log::Clear() {
  std::lock_guard lock(S().mutex);
  S().history.clear();
}

void Log::SetEcho(bool echo) {
  std::lock_guard lock(S().mutex);
  S().echo = echo;
}

void Log::SetVerbose(bool verbose) {
  std::lock_guard lock(S().mutex);
  S().verbose = verbose;
}

}  // namespace tiles
