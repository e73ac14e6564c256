// Log: the debug log of single text lines.
//
// Every line goes to standard error, into a short in-memory history that tests read,
// and to the event log as a `log` event when one is open. Lines never carry a newline.
#pragma once

#include <string>
#include <vector>

namespace tiles {

class Log {
 public:
  // printf-style; the result is one line (newlines are replaced by spaces).
  static void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void Write(const std::string& line);

  // The most recent lines, oldest first (a bounded history, enough for tests).
  static const std::vector<std::string>& Recent();
  static bool Contains(const std::string& fragment);
  static void Clear();

  // Standard error is on by default; tests and benchmarks may quiet it.
  static void SetEcho(bool echo);
};

}  // namespace tiles
