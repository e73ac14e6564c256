/*
 * Keeps one process-wide log state and turns each event into a JSON line for a file, standard
 * output, memory or both. Open starts by calling Close, which also ends capturing, so
 * CaptureInMemory has to come after Open. The time set last stays in force across Close and Open.
 */
#include "platform/core/EventLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/Log.h"

namespace tiles {
namespace {

struct State {
  FILE* file = nullptr;
  std::string path;
  bool ownsFile = false;
  bool failed = false;  // a write failed; said once
  bool capture = false;
  double time = 0.0;
  std::vector<nlohmann::json> captured;
};

State& S() {
  static State state;
  return state;
}

// The first write that fails says so; the log line itself is not written to the log.
void WriteFailed(State& s) {
  if (s.failed) return;
  // Set before logging, because Log passes its lines on to an open event log: a failure there
  // returns at once instead of recursing.
  s.failed = true;
  Log::Line("event log %s: a write failed (%s); events are lost while it fails", s.path.c_str(),
            std::strerror(errno));
}

}  // namespace

bool EventLog::Open(const std::string& path) {
  Close();
  State& s = S();
  s.path = path;
  if (path == "-") {
    s.file = stdout;
    s.ownsFile = false;
    return true;
  }
  s.file = std::fopen(path.c_str(), "w");
  if (!s.file) {
    Log::Line("cannot open the event log %s", path.c_str());
    return false;
  }
  s.ownsFile = true;
  return true;
}

void EventLog::Close() {
  State& s = S();
  // Standard output is only flushed, since the rest of the program still uses it. Buffered data
  // can fail to reach the file as late as this, so the result counts as a write.
  const bool closed = !s.file || (s.ownsFile ? std::fclose(s.file) : std::fflush(s.file)) == 0;
  s.file = nullptr;
  if (!closed) WriteFailed(s);
  s.failed = false;
  s.ownsFile = false;
  s.capture = false;
  s.captured.clear();
}

bool EventLog::IsOpen() { return S().file != nullptr || S().capture; }

void EventLog::SetTime(double gameSeconds) { S().time = gameSeconds; }

double EventLog::Time() { return S().time; }

void EventLog::Write(std::string_view ev, const nlohmann::json& fields) {
  State& s = S();
  if (!IsOpen()) return;
  // Ordered, so `t` and `ev` stay first; a field with either name replaces the value in place.
  nlohmann::ordered_json line;
  line["t"] = s.time;
  line["ev"] = ev;
  if (fields.is_object()) {
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  }
  if (s.file) {
    // Invalid UTF-8 becomes the replacement character here instead of throwing. The flush below
    // hands each line to the system before Write returns.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const bool written = std::fputs(text.c_str(), s.file) != EOF && std::fputc('\n', s.file) != EOF &&
                         std::fflush(s.file) == 0;
    if (!written) WriteFailed(s);
  }
  if (s.capture) s.captured.push_back(nlohmann::json::parse(line.dump()));
}

// Turning capture off keeps the lines gathered so far.
void EventLog::CaptureInMemory(bool capture) { S().capture = capture; }

const std::vector<nlohmann::json>& EventLog::Captured() { return S().captured; }

}  // namespace tiles
