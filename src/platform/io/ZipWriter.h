// ZipWriter: writes a zip archive of named entries through libzip.
//
// Entries are copied from the caller's bytes; each is either deflated or stored as it is (sound
// that is compressed already gains nothing from deflate). The archive is built in a temporary file
// and renamed over the target on success, so a failure never leaves a half archive under the name.
// Every entry carries one fixed time, so the same entries give the same bytes whenever written.
// Depends on: libzip (only in the .cpp).
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace tiles {

class ZipWriter {
 public:
  // 2000-01-01 12:00 UTC: midday, so the archive's local-time stamp keeps its date in any zone.
  static constexpr long long kEntryTime = 946728000;

  struct Entry {
    std::string name;
    std::vector<unsigned char> bytes;
    bool deflate = true;
  };

  // Writes `entries` in order to `path`, replacing any file there. Entry names must be non-empty
  // and distinct. On failure returns false with one line in `error` naming the path.
  static bool WriteFile(const std::string& path, const std::vector<Entry>& entries,
                        std::string& error);
};

}  // namespace tiles
