/*
 * Turns parsed levels into the catalogue text. FromSource joins a level's header fields with the
 * song time its chart worked out, Check goes through the finished list, and ToJson prints it.
 * ToJson checks nothing itself, so a list should pass Check before it is printed.
 */
#include "LevelCatalogue.h"

#include <nlohmann/json.hpp>

#include "LevelChart.h"
#include "LevelSource.h"

namespace tiles {

LevelCatalogue::Level LevelCatalogue::FromSource(const LevelSource& source, const LevelChart& chart) {
  return Level{source.id, source.title, source.singer, chart.timesong, source.status,
               source.startEdm ? 1 : 0, source.prices};
}

bool LevelCatalogue::Check(const std::vector<Level>& levels, std::string& error) {
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string where = "catalogue entry " + std::to_string(i + 1);
    // The id must equal the position counted from 1: for ids 1, 2, 4 the third entry fails, with 3
    // expected.
    if (levels[i].id != static_cast<int>(i) + 1) {
      error = where + ": id " + std::to_string(levels[i].id) + " where " + std::to_string(i + 1) +
              " was expected (source files must be numbered 1, 2, 3 ... without gaps)";
      return false;
    }
    // Written as a negated comparison so that a NaN song time fails too.
    if (!(levels[i].speed > 0)) {
      error = where + ": song time must be above 0";
      return false;
    }
  }
  if (levels.empty()) error = "the catalogue has no levels";
  return !levels.empty();
}

std::string LevelCatalogue::ToJson(const std::vector<Level>& levels, int version) {
  std::string text = "{\"version\":" + std::to_string(version) + ",\"Level\":[\n";
  for (size_t i = 0; i < levels.size(); ++i) {
    const Level& l = levels[i];
    // The JSON library adds the quotes and escapes; its dump throws on text that is not valid
    // UTF-8.
    text += "{\"id\":" + std::to_string(l.id) + ",\"name\":" + nlohmann::json(l.name).dump() +
            ",\"singer\":" + nlohmann::json(l.singer).dump() +
            ",\"speed\":" + LevelChart::FloatText(l.speed) +
            ",\"status\":" + std::to_string(l.status) + ",\"istartedm\":" + std::to_string(l.istartedm);
    for (int m = 0; m < 4; ++m) text += ",\"price" + std::to_string(m + 1) + "\":" + std::to_string(l.prices[m]);
    text += std::string("}") + (i + 1 < levels.size() ? ",\n" : "\n");
  }
  return text + "]}\n";
}

}  // namespace tiles
