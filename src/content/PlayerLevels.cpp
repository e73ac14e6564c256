/*
 * Keeps the player's own levels in memory and mirrors them in a JSON list beside one zip bundle
 * per level. Load rebuilds the sorted vector and the id counter from that list, dropping entries
 * that fail the checks. Add and Remove work on a copy of the vector, write the copy out, and
 * replace the one in memory only when the write succeeded, so a failed write leaves memory as it
 * was.
 */
#include "content/PlayerLevels.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "platform/io/ZipWriter.h"

namespace tiles {
namespace {

using nlohmann::json;

json EntryJson(const InfoDataLevel& level) {
  json entry = {{"id", level.idLevel}, {"name", level.nameLevel}, {"singer", level.singer},
                {"speed", level.timesong}, {"status", level.status}, {"istartedm", level.istartedm}};
  // Keys count from 1 while the vector counts from 0: lstPrice[0] is written as "price1".
  for (size_t mode = 0; mode < level.lstPrice.size(); ++mode) entry["price" + std::to_string(mode + 1)] = level.lstPrice[mode];
  return entry;
}

// One entry of the list; false for one this game did not write (it is left out, logged).
bool ReadEntry(const json& entry, InfoDataLevel& out) {
  if (!entry.is_object()) return false;
  // A missing key yields a JSON null here, which fails the type checks below instead of throwing.
  const json id = entry.value("id", json()), name = entry.value("name", json()), speed = entry.value("speed", json());
  if (!id.is_number_integer() || !PlayerLevels::IsMine(id.get<int>()) || !name.is_string() || !speed.is_number() ||
      !(speed.get<double>() > 0)) {
    return false;
  }
  // Starts from the defaults, so a missing, negative or non-integer price keeps its default: an
  // entry with only "price2": 50 gives 0, 50, 200, 300.
  std::vector<int> prices = PlayerLevels::Prices();
  for (size_t mode = 0; mode < prices.size(); ++mode) {
    const json price = entry.value("price" + std::to_string(mode + 1), json());
    if (price.is_number_integer() && price.get<int>() >= 0) prices[mode] = price.get<int>();
  }
  const json singer = entry.value("singer", json());
  out = InfoDataLevel(id.get<int>(), name.get<std::string>(), singer.is_string() ? singer.get<std::string>() : "",
                      speed.get<float>(), 0, 0, std::move(prices));
  return true;
}

}  // namespace

void PlayerLevels::Forget() {
  levels_.clear();
  next_ = kFirstId;
}

void PlayerLevels::Load() {
  Forget();
  std::vector<std::uint8_t> bytes;
  if (!Files::Exists(kList) || !Files::ReadAllBytes(kList, bytes)) return;
  // With exceptions off, malformed text gives a discarded value that is not an object, so it ends
  // in the unreadable-list branch below.
  const json root = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  const json list = root.is_object() ? root.value("Level", json()) : json();
  if (!list.is_array()) {
    Log::Line("the player's levels: %s cannot be read; none are listed this run", kList);
    return;
  }
  for (const json& entry : list) {
    InfoDataLevel level;
    // When two entries share an id, the first one in the file wins.
    if (!ReadEntry(entry, level) || Find(level.idLevel)) {
      Log::Line("the player's levels: an entry of %s is not a level; it is left out", kList);
      continue;
    }
    levels_.push_back(std::move(level));
  }
  std::sort(levels_.begin(), levels_.end(), [](const auto& a, const auto& b) { return a.idLevel < b.idLevel; });
  const json next = root.value("next", json());
  // The counter must pass every listed id: "next" 1000003 with a last id of 1000005 gives 1000006,
  // while "next" 1000009 stays, keeping removed ids retired.
  next_ = std::max(next.is_number_integer() ? next.get<int>() : kFirstId, levels_.empty() ? kFirstId : levels_.back().idLevel + 1);
}

const InfoDataLevel* PlayerLevels::Find(int idLevel) {
  for (const InfoDataLevel& level : levels_) {
    if (level.idLevel == idLevel) return &level;
  }
  return nullptr;
}

// The next id no list has named and no bundle holds (one saved by a run that died before its
// list was written keeps its id).
int PlayerLevels::FreeId() {
  int id = std::max(next_, kFirstId);
  while (Files::Exists(FileName(id))) ++id;
  return id;
}

const InfoDataLevel* PlayerLevels::Add(const Made& made, std::string& error) {
  const int id = FreeId();
  const std::string name = FileName(id), path = Files::PathOf(name);
  if (Files::PrivateDir().empty() || path.empty()) {
    error = "there is no storage to keep the level in";
    return nullptr;
  }
  const std::vector<ZipWriter::Entry> entries = {
      {"level_" + std::to_string(id), std::vector<unsigned char>(made.chart.begin(), made.chart.end()), true},
      {"song_" + std::to_string(id), std::vector<unsigned char>(made.song.begin(), made.song.end()), false}};
  if (!ZipWriter::WriteFile(path, entries, error)) return nullptr;
  std::vector<InfoDataLevel> levels = levels_;
  levels.emplace_back(id, made.title, made.singer, made.timesong, 0, 0, Prices());
  if (!WriteList(levels, id + 1)) {
    // Without a list entry the bundle would be an orphan that uses up its id, so it goes too.
    Files::Delete(name);
    error = std::string("the list of the player's levels (") + kList + ") could not be written";
    return nullptr;
  }
  // Replacing the vector invalidates pointers that Find or Add returned earlier. The new id is
  // above all listed ones, so appending keeps the order.
  levels_ = std::move(levels);
  next_ = id + 1;
  return &levels_.back();
}

bool PlayerLevels::Remove(int idLevel) {
  std::vector<InfoDataLevel> levels = levels_;
  const auto gone = std::erase_if(levels, [idLevel](const InfoDataLevel& level) { return level.idLevel == idLevel; });
  // next_ is written unchanged, so removing the newest level does not free its id.
  if (gone == 0 || !WriteList(levels, next_)) return false;
  levels_ = std::move(levels);
  Files::Delete(FileName(idLevel));
  return true;
}

bool PlayerLevels::WriteList(const std::vector<InfoDataLevel>& levels, int next) {
  json list = json::array();
  for (const InfoDataLevel& level : levels) list.push_back(EntryJson(level));
  // The replace handler swaps invalid UTF-8 in a title or singer for a replacement character; the
  // default handler would throw.
  const std::string text = json{{"next", next}, {"Level", list}}.dump(1, ' ', false, json::error_handler_t::replace);
  return Files::WriteAllBytes(kList, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace tiles
