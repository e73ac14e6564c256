#include "content/DataManager.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "content/PlayerLevels.h"
#include "content/PublishedCatalogue.h"
#include "platform/core/EventLog.h"
#include "platform/io/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/scene/Text.h"
#include "platform/anim/Tween.h"
#include "platform/scene/TypeRegistry.h"
#include "services/GameManager.h"

namespace tiles {

void DataManager::ForgetCatalogue() {
  // The flag falls together with the list, so nobody waiting on it goes ahead with an empty
  // catalogue.
  listLevels.clear();
  isLoadDone = false;
  startupError.clear();
}

namespace {

KeyValueStore& Store() { return KeyValueStore::Default(); }

void NoteBalance(int gold) {
  if (EventLog::IsOpen()) EventLog::Write("balance", {{"gold", gold}});
}

}  // namespace

DataManager::~DataManager() {
  if (instance == this) instance = nullptr;
}

DataManager::Transaction::Transaction() { Store().Begin(); }

DataManager::Transaction::~Transaction() {
  Store().Commit();
  if (instance) instance->CheckSaving();
}

// --- the notice of a store that cannot save

void DataManager::Put(const std::string& key, int value) {
  Store().SetInt(key, value);
  CheckSaving();
}

void DataManager::CheckSaving() {
  if (isToldNotSaving || Store().IsInTransaction() || Store().IsSaving()) return;
  isToldNotSaving = true;
  Scheduler::Start(this, TellNotSaving());
}

// A frame later: at start-up the notice's owner is created after the store.
Task DataManager::TellNotSaving() {
  co_await NextFrame();
  if (GameManager::instance) GameManager::instance->ShowSaveFail();
}

std::string DataManager::KeyOf(const std::string& name, int idLevel) {
  return name + std::to_string(idLevel);
}

// The underscore keeps the numbers apart: level 1 mode 12 ends in "1_12" and level 11 mode 2 in
// "11_2", where both would otherwise end in "112".
std::string DataManager::KeyOf(const std::string& name, int idLevel, int idMode) {
  return name + std::to_string(idLevel) + "_" + std::to_string(idMode);
}

// --- start-up

// The layout loader sets every field before it calls Created(), so the versions and the
// catalogue asset are known here, before any other part of the screen set starts.
void DataManager::Created() {
  if (!instance) instance = this;
  // Only the registered component prepares the store, so a second one cannot run the version check
  // again.
  if (instance == this) StartStore();
}

void DataManager::StartStore() {
  if (AssetData) {
    strData = AssetData->text;
  } else {
    Log::Line("DataManager: no catalogue text (AssetData) was given");
  }
  // A broken catalogue is named now, before the advertising phase, not when the list loads.
  std::vector<InfoDataLevel> check;
  startupError.clear();
  if (!ReadCatalogue(strData, check, startupError)) Log::Line("%s", startupError.c_str());
  // The server's signed catalogue is asked for while the advertising phase runs.
  if (startupError.empty()) PublishedCatalogue::Start(strData);
  // A store that cannot be used has said so; there is nothing to check or wipe.
  if (!Store().IsOpen()) {
    LoadDataMoney();
    CheckSaving();
    return;
  }
  // A new progress version wipes everything, the rating keys included; the rating reset
  // below then writes those again. Only a fresh store (no version yet) is wiped unsaid.
  // Each reset is one write, so a disk that fills in the middle never leaves half of one.
  if (Store().GetInt(KEY_OPENGAME) != Version) {
    if (Store().HasKey(KEY_OPENGAME)) {
      Log::Line("store: the saved progress is of another version (%s is not %d); all progress is wiped",
                KEY_OPENGAME.c_str(), Version);
    }
    Transaction wipe;
    Store().DeleteAll();
    Put(KEY_LEVEL_SELECTED, 1);
    Put(KEY_OPENGAME, Version);
  }
  if (Store().GetInt(KEY_RATE) != VersionRate) {
    Transaction reset;
    Put(KEY_RATE_COUNT, 0);
    Put(KEY_RATE_SHOW, 2);
    Put(KEY_RATE, VersionRate);
  }
  LoadDataMoney();
  NoteBalance(Get_Money_Gold());  // the balance the run starts from
  CheckSaving();
}

// --- display

void DataManager::ShowBalance(Text* text, int balance) {
  // With no label this returns before the kill, so a reveal running on the menu label goes on.
  if (!text) return;
  // A reveal still running would finish on an older figure over this one.
  revealGold_.Kill();
  text->text = std::to_string(balance);
}

void DataManager::LoadDataMoney() { ShowBalance(tmpMoneyGold, Get_Money_Gold()); }

// --- progress

void DataManager::SetLevel_Mode(int idLevel, int idMode) {
  Put(KeyOf(KEY_LEVEL_MODE, idLevel, idMode), 1);
}

int DataManager::GetLevel_Mode(int idLevel, int idMode) {
  return Store().GetInt(KeyOf(KEY_LEVEL_MODE, idLevel, idMode));
}

void DataManager::SetLevel_BestStar_Mode(int idLevel, int idMode, int iStar) {
  Put(KeyOf(KEY_LEVEL_STAR_MODE, idLevel, idMode), iStar);
}

int DataManager::GetLevel_BestStar_Mode(int idLevel, int idMode) {
  return Store().GetInt(KeyOf(KEY_LEVEL_STAR_MODE, idLevel, idMode));
}

void DataManager::SetLevel_BestScore_Mode(int idLevel, int idMode, int score) {
  Put(KeyOf(KEY_LEVEL_SCORE_MODE, idLevel, idMode), score);
}

int DataManager::GetLevel_BestScore_Mode(int idLevel, int idMode) {
  return Store().GetInt(KeyOf(KEY_LEVEL_SCORE_MODE, idLevel, idMode));
}

void DataManager::SetLevel_Fav(int id, int isFav) { Put(KeyOf(KEY_LEVEL_FAV, id), isFav); }

int DataManager::GetLevel_Fav(int id) { return Store().GetInt(KeyOf(KEY_LEVEL_FAV, id)); }

void DataManager::SetLevel(int idLevel) { Put(KeyOf(KEY_LEVEL, idLevel), 1); }

int DataManager::GetLevel(int idLevel) { return Store().GetInt(KeyOf(KEY_LEVEL, idLevel)); }

void DataManager::SetLevel_Selected(int id) { Put(KEY_LEVEL_SELECTED, id); }

int DataManager::GetLevel_Selected() { return Store().GetInt(KEY_LEVEL_SELECTED); }

// --- gold

int DataManager::Get_Money_Gold() { return Store().GetInt(KEY_MONEY_GOLD); }

// Additions are unbounded in play, but an int32 balance must not wrap: it stops at the top.
int DataManager::AddGold(int iPlus) {
  const std::int64_t sum = static_cast<std::int64_t>(Get_Money_Gold()) + iPlus;
  const std::int64_t top = std::numeric_limits<std::int32_t>::max();
  const std::int64_t bottom = std::numeric_limits<std::int32_t>::min();
  const int balance = static_cast<int>(sum > top ? top : (sum < bottom ? bottom : sum));
  Put(KEY_MONEY_GOLD, balance);
  NoteBalance(balance);
  return balance;
}

void DataManager::SetGold_Plus(int iPlus) { AddGold(iPlus); }

// The gold is added before ShowBalance looks at the label, so it counts even when there is none.
void DataManager::SetGold_Plus_TextMenu(int iplus) { ShowBalance(tmpMoneyGold, AddGold(iplus)); }

// The menu's figure too: a gift's coins that land after Home (its ad paid as the end screen
// went) count on a menu already showing, whose figure was read before them.
void DataManager::SetGold_Plus_TextEG(int iplus) {
  const int balance = AddGold(iplus);
  ShowBalance(tmpMoneyGold_EG, balance);
  ShowBalance(tmpMoneyGold, balance);
}

bool DataManager::isUnlockLevelGold(int price) {
  // A negative price would pay the player; the balance only ever falls here.
  if (price < 0) {
    Log::Line("DataManager: refused a negative price %d", price);
    return false;
  }
  const int balance = Get_Money_Gold();
  if (balance < price) return false;
  const int left = balance - price;
  Put(KEY_MONEY_GOLD, left);
  NoteBalance(left);
  if (tmpMoneyGold) {
    revealGold_.Kill();
    revealGold_ = tween::TextReveal(tmpMoneyGold, std::to_string(left), 0.25f, true);
  }
  return true;
}

// --- rank and rating

bool DataManager::isRankOn(int _idLevel, int _idMode, int _iStar) {
  Transaction rank;
  Put(KEY_LEVEL_SELECTED, _idLevel);
  if (_iStar == 3 && GetLevel_BestStar_Mode(_idLevel, _idMode) < 3) {
    SetLevel_BestStar_Mode(_idLevel, _idMode, 3);
    return true;
  }
  return false;
}

bool DataManager::CheckShowRate() {
  Transaction rating;
  const int count = Get_Rate_Count();
  const int show = Get_Rate_Show();
  if (count < show) {
    Set_Rate_Count(count + 1);
    return false;
  }
  Set_Rate_Count(0);
  Set_Rate_Show(show + 2);
  return true;
}

void DataManager::Set_Rate_Count(int value) { Put(KEY_RATE_COUNT, value); }

int DataManager::Get_Rate_Count() { return Store().GetInt(KEY_RATE_COUNT); }

void DataManager::Set_Rate_Show(int value) { Put(KEY_RATE_SHOW, value); }

int DataManager::Get_Rate_Show() { return Store().GetInt(KEY_RATE_SHOW); }

// --- developer fill

void DataManager::TESTDATA() {
  Transaction fill;
  Store().DeleteAll();
  for (int id = 0; id <= 49; ++id) {
    SetLevel(id);
    for (int mode = 1; mode <= 4; ++mode) {
      SetLevel_BestStar_Mode(id, mode, 3);
      SetLevel_Mode(id, mode);
    }
  }
  Put(KEY_LEVEL_SELECTED, 1);
  Put(KEY_MONEY_GOLD, 200);
  LoadDataMoney();
}

// --- catalogue

void DataManager::GetJsonData() {
  // Lowered before the task starts, so a reload is not taken for finished on the strength of the
  // last one.
  isLoadDone = false;
  Scheduler::Start(this, SpawnData());
}

Task DataManager::SpawnData() {
  // The server's catalogue, once it has answered (or could not), is read over the built-in one.
  co_await Until(PublishedCatalogue::IsSettled);
  strData = PublishedCatalogue::Text(strData);
  std::vector<InfoDataLevel> levels;
  std::string error;
  if (!ReadCatalogue(strData, levels, error)) {
    // Start-up stops here: the loading waits on isLoadDone, and the run is told why.
    startupError = error;
    Log::Line("%s", error.c_str());
    co_return;
  }
  listLevels = std::move(levels);
  PlayerLevels::Load();
  isLoadDone = true;
  co_return;
}

namespace {

using nlohmann::json;

// One entry's reading; `fail` gets the reason without the entry's name.
bool ReadInt(const json& entry, const char* key, int& out, std::string& fail) {
  const auto it = entry.find(key);
  if (it == entry.end()) {
    fail = std::string("the key \"") + key + "\" is missing";
    return false;
  }
  // Unsigned values are tested first, because a huge one read as a signed 64-bit number could turn
  // negative and pass. 3000000000 fails against 2147483647, -5 takes the signed branch, and 3.0
  // fails as it is not an integer type.
  const bool fits = it->is_number_unsigned()
                        ? it->get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()
                        : it->is_number_integer() &&
                              it->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                              it->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
  if (!fits) {
    fail = std::string("\"") + key + "\" is not a 32-bit whole number";
    return false;
  }
  out = it->get<int>();
  return true;
}

bool ReadString(const json& entry, const char* key, std::string& out, std::string& fail) {
  const auto it = entry.find(key);
  if (it == entry.end()) {
    fail = std::string("the key \"") + key + "\" is missing";
    return false;
  }
  if (!it->is_string()) {
    fail = std::string("\"") + key + "\" is not a text";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// Reads into locals and fills `out` only at the end, so a rejected entry leaves it as it was. The
// first fault found is the one reported.
bool ReadEntry(const json& entry, int position, InfoDataLevel& out, std::string& fail) {
  if (!entry.is_object()) {
    fail = "it is not an object";
    return false;
  }
  int id = 0, status = 0, istartedm = 0;
  std::string name, singer;
  if (!ReadInt(entry, "id", id, fail) || !ReadString(entry, "name", name, fail) ||
      !ReadString(entry, "singer", singer, fail)) {
    return false;
  }
  const auto speed = entry.find("speed");
  if (speed == entry.end()) {
    fail = "the key \"speed\" is missing";
    return false;
  }
  // Anything that is not a number becomes 0 and fails the same test as a time of 0 or less. The
  // upper limit keeps the later cast to float in range.
  const double seconds = speed->is_number() ? speed->get<double>() : 0.0;
  if (!(seconds > 0) || seconds > std::numeric_limits<float>::max()) {
    fail = "\"speed\" (the song time) must be a number above 0";
    return false;
  }
  if (!ReadInt(entry, "status", status, fail) || !ReadInt(entry, "istartedm", istartedm, fail)) {
    return false;
  }
  std::vector<int> prices(4);
  for (int mode = 1; mode <= 4; ++mode) {
    const std::string key = "price" + std::to_string(mode);
    // The keys count from 1 and the vector from 0: "price1" goes to prices[0] and "price4" to
    // prices[3].
    if (!ReadInt(entry, key.c_str(), prices[mode - 1], fail)) return false;
    if (prices[mode - 1] < 0) {
      fail = "\"" + key + "\" is below 0";
      return false;
    }
  }
  // Since each id must equal its place in the list, a duplicate, a gap or a swap all fail here,
  // and level N is found at index N - 1.
  if (id != position) {
    fail = "its id is " + std::to_string(id) + "; ids must run 1, 2, 3 ... in order";
    return false;
  }
  out = InfoDataLevel(id, std::move(name), std::move(singer), static_cast<float>(seconds), status,
                      istartedm,
                      std::move(prices));
  return true;
}

}  // namespace

const InfoDataLevel* DataManager::LevelOf(int idLevel) {
  if (PlayerLevels::IsMine(idLevel)) return PlayerLevels::Find(idLevel);
  if (idLevel < 1 || idLevel > static_cast<int>(listLevels.size())) return nullptr;
  return &listLevels[idLevel - 1];
}

bool DataManager::ReadCatalogue(const std::string& text, std::vector<InfoDataLevel>& out,
                                std::string& error) {
  out.clear();
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& e) {  // a syntax fault, or a number too large for a double
    error = std::string("level catalogue: the text is not JSON (") + e.what() + ")";
    return false;
  }
  // A root that is not an object gets the same end marker as a missing key, and the next line
  // tests for it before looking into the list.
  const auto list = root.is_object() ? root.find("Level") : root.end();
  if (list == root.end() || !list->is_array()) {
    error = "level catalogue: there is no \"Level\" list";
    return false;
  }
  if (list->empty()) {
    error = "level catalogue: the \"Level\" list is empty";
    return false;
  }
  out.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    const int position = static_cast<int>(i) + 1;
    InfoDataLevel level;
    std::string fail;
    if (!ReadEntry((*list)[i], position, level, fail)) {
      error = "level catalogue: entry " + std::to_string(position) + ": " + fail;
      // Entries already read are dropped as well, so a failure never returns part of a catalogue.
      out.clear();
      return false;
    }
    out.push_back(std::move(level));
  }
  return true;
}

void DataManager::Bind(TypeRegistry& types) {
  types.Register<DataManager>("DataManager")
      .Field("tmpMoneyGold", &DataManager::tmpMoneyGold)
      .Field("tmpMoneyGold_EG", &DataManager::tmpMoneyGold_EG)
      .Field("KEY_OPENGAME", &DataManager::KEY_OPENGAME)
      .Field("KEY_LEVEL", &DataManager::KEY_LEVEL)
      .Field("KEY_LEVEL_MODE", &DataManager::KEY_LEVEL_MODE)
      .Field("KEY_LEVEL_STAR_MODE", &DataManager::KEY_LEVEL_STAR_MODE)
      .Field("KEY_LEVEL_SCORE_MODE", &DataManager::KEY_LEVEL_SCORE_MODE)
      .Field("KEY_LEVEL_SELECTED", &DataManager::KEY_LEVEL_SELECTED)
      .Field("KEY_LEVEL_FAV", &DataManager::KEY_LEVEL_FAV)
      .Field("KEY_MONEY_GOLD", &DataManager::KEY_MONEY_GOLD)
      .Field("KEY_RATE", &DataManager::KEY_RATE)
      .Field("KEY_RATE_SHOW", &DataManager::KEY_RATE_SHOW)
      .Field("KEY_RATE_COUNT", &DataManager::KEY_RATE_COUNT)
      .Field("Version", &DataManager::Version)
      .Field("VersionRate", &DataManager::VersionRate)
      .Field("AssetData", &DataManager::AssetData)
      .Op("LoadDataMoney", &DataManager::LoadDataMoney)
      .Op("GetJsonData", &DataManager::GetJsonData)
      .Op("TESTDATA", &DataManager::TESTDATA);
}

}  // namespace tiles
