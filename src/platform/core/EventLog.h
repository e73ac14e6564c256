// EventLog: the machine-readable record of a run, one JSON object a line.
//
// Each line is {"t": game seconds, "ev": name, ...fields}. The frame loop sets the game
// time once a frame, so every event of a frame carries the same `t`. Writing is a no-op
// while no log is open; callers on hot paths check IsOpen() before building fields.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tiles {

class EventLog {
 public:
  // "-" is standard output. Returns false (and logs) when the file cannot be opened.
  static bool Open(const std::string& path);
  static void Close();
  static bool IsOpen();

  static void SetTime(double gameSeconds);
  static double Time();

  // `fields` must be a JSON object (or null for none).
  static void Write(std::string_view ev, const nlohmann::json& fields = nullptr);

  // Tests: keep the lines in memory as well (cleared by Close()).
  static void CaptureInMemory(bool capture);
  static const std::vector<nlohmann::json>& Captured();
};

}  // namespace tiles
