// LevelChart: a level's chart, the "ListNote" entries the play field scrolls past the tap line.
//
// Each entry has a kind ("typenode": 1 double, 2 convert, else plain), a start ("startpos", in
// node heights) and a length ("longnode", node heights; 0 for a plain tile). The text has one
// entry a line, so a reader's message can name the line of the entry at fault.
//
// Timing: the song starts 0.4 s after the start tap and the scroll 0.5 s after it, so the song
// leads the scroll by 0.1 s. The scroll takes `timesong` seconds (at pitch 1) from its start to
// the last entry, linearly in "startpos", so entry k sounds at 0.1 + timesong × startpos(k) ÷
// startpos(last) seconds into the song.
#pragma once

#include <string>
#include <vector>

namespace tiles {

class LevelSource;

class LevelChart {
 public:
  static constexpr double kSongLeadsScroll = 0.1;  // seconds
  static constexpr size_t kMinEntries = 8;         // the play field deals eight tiles at once
  static constexpr int kDouble = 1;
  static constexpr int kConvert = 2;

  struct Entry {
    int typenode = 0;
    float startpos = 0;
    float longnode = 0;
    int line = 0;  // line of the chart text (or of the source) the entry came from
  };

  std::vector<Entry> entries;
  float timesong = 0;  // seconds; set by FromSource, not stored in the chart text

  // The chart of a parsed source, with its song time.
  static LevelChart FromSource(const LevelSource& source);

  // The chart text: {"ListNote":[ ... ]} with one entry a line.
  std::string ToJson() const;

  // Reads chart text strictly: JSON, a "ListNote" array of at least 8 entries, each with the
  // three keys as finite numbers ("typenode" a whole number), lengths not negative, starts not
  // negative and rising, each tile starting no earlier than the previous one ends (so the last
  // start is above 0). On failure returns false with "path:line: message" in `error`.
  static bool Parse(const std::string& path, const std::string& text, LevelChart& out,
                    std::string& error);

  // Whether the play field treats the entry as a long node (length above one canvas unit at
  // the smallest node size the game uses).
  static bool IsLong(const Entry& entry) { return entry.longnode * kSmallestNode > 1.0f; }

  // Seconds into the song at pitch 1 at which entry k reaches the tap line.
  double EntrySongTime(size_t k, float songTime) const;

  // The shortest decimal that reads back as the same float: how the tools write numbers.
  static std::string FloatText(float value);

 private:
  static constexpr float kSmallestNode = 320.0f;  // canvas units: a quarter of the 1280 play area
};

}  // namespace tiles
