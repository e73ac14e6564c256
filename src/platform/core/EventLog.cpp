/*
 * Writes events as JSON lines to a file or standard output, to memory, or to both. All calls share
 * one static state: SetTime stores the time that Write stamps on the events after it, and IsOpen
 * is true when either target is set. There is no lock, so calls must come from one thread at a
 * time.
 */
#include "platform/core/EventLog.h"

#include <cstdio>
#include <vector>

#include "platform/core/Log.h"

namespace tiles {
namespace {

struct State {
  FILE* file = nullptr;
  bool ownsFile = false;
  bool capture = false;
  double time = 0.0;
  std::vector<nlohmann::json> captured;
};

State& S() {
  static State state;
  return state;
}

}  // namespace

bool EventLog::Open(const std::string& path) {
  // Close also ends capture and drops the captured lines, so CaptureInMemory has to come after
  // Open.
  Close();
  State& s = S();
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
  if (s.file && s.ownsFile) std::fclose(s.file);
  if (s.file && !s.ownsFile) std::fflush(s.file);
  s.file = nullptr;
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
  // Ordered, so t and ev stay first; a field with either name replaces the value in place.
  nlohmann::ordered_json line;
  line["t"] = s.time;
  line["ev"] = ev;
  if (fields.is_object()) {
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  }
  if (s.file) {
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fputs(text.c_str(), s.file);
    std::fputc('\n', s.file);
    // Flushed at each line, so a run that aborts keeps what it wrote.
    std::fflush(s.file);
  }
  if (s.capture) s.captured.push_back(nlohmann::json::parse(line.dump()));
}

void EventLog::CaptureInMemory(bool capture) { S().capture = capture; }

const std::vector<nlohmann::json>& EventLog::Captured() { return S().captured; }

}  // namespace tiles
