// Log: the debug log of single text lines.
//
// Every line goes into a short in-memory history that tests read and to the event log as a
// `log` event (with its level) when one is open. Warnings and errors also go to standard
// error; debug lines only when the run is verbose. Lines never carry a newline.
//
// Lines may come from other threads (a library's own log output): they reach the terminal and
// the history at once, and the event log with the main thread's next line (or Flush()).
#pragma once

#include <string>
#include <vector>

namespace tiles {

class Log {
 public:
  enum class Level { Debug, Warning, Error };

  // printf-style; the result is one line (newlines are replaced by spaces). Line is a warning:
  // bad data, a facility that is missing, anything the player or a developer should see.
  static void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // Detail of what the run does, for a look into it (--verbose, the event log).
  static void Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // What stops the run.
  static void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void Write(const std::string& line, Level level = Level::Warning);
  // Writes the other threads' waiting lines into the event log (main thread).
  static void Flush();

  // The most recent lines, oldest first (a bounded history, enough for tests).
  static const std::vector<std::string>& Recent();
  static bool Contains(const std::string& fragment);
  static void Clear();

  // Standard error is on by default; tests and benchmarks may quiet it.
  static void SetEcho(bool echo);
  // Debug lines reach standard error too (off by default).
  static void SetVerbose(bool verbose);
};

}  // namespace tiles
