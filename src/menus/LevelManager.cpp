/*
 * Builds the rows of the level menu and decides which of them a tab shows. LoadLevel starts a
 * coroutine that adds the catalogue rows in batches and then the player's own, and sets isLoadDone
 * at the end. AddRow creates a row and files its id in the tab lists; the tabs then only switch
 * rows on or off by comparing those lists with lstLevel. That comparison is a single forward walk,
 * so the id lists must keep the order of the rows. Covers come from the catalogue, the layout or a
 * drawing made here.
 */
#include "menus/LevelManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/SfxManager.h"
#include "content/DataManager.h"
#include "content/PlayerLevels.h"
#include "content/PublishedCatalogue.h"
#include "flow/GameMenuManager.h"
#include "menus/InfoLevel.h"
#include "platform/render/SpriteCache.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/RectTransform.h"
#include "services/GameManager.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

LevelManager::~LevelManager() {
  // isLoadDone outlives the object, so the registered manager resets it on the way out; a second
  // copy must not touch either value.
  if (instance != this) return;
  instance = nullptr;
  isLoadDone = false;  // a new world loads again
}

void LevelManager::Created() {
  if (!instance) instance = this;
}

void LevelManager::Started() {
  const float offset = GameManager::instance ? GameManager::instance->uiDown() : 0.0f;
  // Assigned rather than added, so running it again would not move the list further.
  if (offset != 0) transform()->anchoredPosition.y = -offset;
}

void LevelManager::LoadLevel() {
  isLoadDone = false;
  Scheduler::Start(this, SpawnLevel());
}

Task LevelManager::SpawnLevel() {
  const size_t count = DataManager::listLevels.size();
  // The outer loop has no step of its own: the inner one advances i. With a batch of 8 and 20
  // rows, i would reach 8, 16 and 20, with a pause after each batch.
  for (size_t i = 0; i < count;) {
    // A batch of rows a step, within a few milliseconds of a frame: the shipped list is
    // built in one frame, a long one a batch a frame, and the frames stay smooth.
    for (const size_t end = std::min(count, i + kRowsPerStep); i < end; ++i) BuildRow(static_cast<int>(i));
    co_await Seconds(0.005f);
  }
  // Added after the catalogue rows, so the player's levels stand at the end of lstLevel.
  for (const InfoDataLevel& entry : PlayerLevels::List()) AddMine(entry);
  isLoadDone = true;
}

void LevelManager::BuildRow(int position) {
  AddRow(DataManager::listLevels[position], sprAvatar(position));
}

InfoLevel* LevelManager::AddMine(const InfoDataLevel& entry) {
  // Appended in the same order as the row itself, which the walk in ShowLevelOther relies on.
  // ShowTab then applies the open tab again, so a row that does not belong on it is hidden at
  // once.
  lstLevelMine.push_back(entry.idLevel);
  InfoLevel* info = AddRow(entry, MadeCover(entry.idLevel));
  ShowTab(idMenuToped);
  return info;
}

void LevelManager::RemoveMine(int idLevel) {
  InfoLevel* row = RowOf(idLevel);
  std::erase(lstLevelMine, idLevel);
  std::erase(lstLevelFavorite, idLevel);
  if (!row) return;
  // The menu may still hold this row as the level to play; that pointer and the lstLevel entry are
  // dropped before the object is destroyed.
  if (GameMenuManager::instance && GameMenuManager::instance->infoLevelPlay == row) {
    GameMenuManager::instance->infoLevelPlay = nullptr;
  }
  std::erase(lstLevel, row);
  GameObject::Destroy(row->gameObject());
  ShowEmptyHints();
}

InfoLevel* LevelManager::RowOf(int idLevel) const {
  for (InfoLevel* row : lstLevel) {
    if (row->idLevel == idLevel) return row;
  }
  return nullptr;
}

InfoLevel* LevelManager::AddRow(const InfoDataLevel& entry, const Sprite* head) {
  GameObject* row = GameObject::Instantiate(*LevelTemplate, Content->gameObject());
  // A clone may copy an inactive template, so the row is switched on explicitly.
  row->SetActive(true);
  row->rect().localZ = 0;
  row->rect().localScale = {1, 1, 1};
  row->name = "Level" + std::to_string(entry.idLevel);  // the script's path to a row
  InfoLevel* info = row->GetComponent<InfoLevel>();
  lstLevel.push_back(info);
  // Status 1 files the row under New and 2 under Hot, with the matching badge below; other values
  // get neither. Ids are appended as the rows are built, which keeps these lists in row order.
  if (entry.status == 1) lstLevelNew.push_back(entry.idLevel);
  if (entry.status == 2) lstLevelHot.push_back(entry.idLevel);
  if (DataManager::instance && DataManager::instance->GetLevel_Fav(entry.idLevel) == 1) {
    lstLevelFavorite.push_back(entry.idLevel);
  }
  const Sprite* badge = entry.status == 1 ? sprNew : entry.status == 2 ? sprHot : nullptr;
  if (info) info->GetDataLevel(entry.idLevel, entry.nameLevel, entry.singer, entry.status, head, badge);
  return info;
}

void LevelManager::ButtonMenuTop(int idMenu) {
  if (SfxManager::instance) SfxManager::instance->SFX_Click_Status();
  // Records the tab that was asked for, even one without a frame; idMenuToped changes only in
  // ShowTab.
  idMenuToping = idMenu;
  ShowTab(idMenu);
}

void LevelManager::ShowTab(int idMenu) {
  const int tabs = static_cast<int>(lstFrameOn.size());
  // An index without a frame moves no highlight and leaves idMenuToped alone. Pressing the open
  // tab again skips this step but still refreshes the rows below.
  if (idMenu != idMenuToped && idMenu >= 0 && idMenu < tabs) {
    lstFrameOn[idMenu]->SetActive(true);
    if (idMenuToped >= 0 && idMenuToped < tabs) lstFrameOn[idMenuToped]->SetActive(false);
    idMenuToped = idMenu;
  }
  switch (idMenu) {
    case 1:
      isShowFAV = false;
      ShowLevelOther(lstLevelNew);
      break;
    case 2:
      isShowFAV = false;
      ShowLevelOther(lstLevelHot);
      break;
    case 3:
      isShowFAV = true;
      ShowLevelOther(lstLevelFavorite);
      break;
    case 4:
      isShowFAV = false;
      ShowLevelOther(lstLevelMine);
      break;
    default:
      ShowAll();
  }
  ShowEmptyHints();
}

// An empty Favourites or Mine tab says how to fill it instead of showing nothing.
void LevelManager::ShowEmptyHints() {
  if (EmptyFav) EmptyFav->SetActive(isShowFAV && lstLevelFavorite.empty());
  // Reads idMenuToped, so ShowTab must update it before calling this.
  if (EmptyMine) EmptyMine->SetActive(idMenuToped == 4 && lstLevelMine.empty());
}

void LevelManager::ShowAll() {
  isShowFAV = false;
  for (InfoLevel* row : lstLevel) row->gameObject()->SetActive(true);
}

// Walks the rows once, with j at the next id expected. For rows 1 to 5 and the list {2, 5}, row 2
// moves j on and row 5 then matches. The list {5, 2} would show only row 5, since row 2 has
// already passed. An id without a row would likewise hold j and hide the ids after it, so
// RemoveMine erases ids along with the row.
void LevelManager::ShowLevelOther(const std::vector<int>& lstLevelOther) {
  size_t j = 0;
  for (size_t i = 0; i < lstLevel.size(); ++i) {
    const bool shown = j < lstLevelOther.size() && lstLevelOther[j] == lstLevel[i]->idLevel;
    if (shown) ++j;
    lstLevel[i]->gameObject()->SetActive(shown);
  }
}

void LevelManager::SetupRanks() {
  for (InfoLevel* row : lstLevel) row->SetupRank();
}

void LevelManager::ChangeFav(int id, bool isAdd, GameObject* Level) {
  auto& favourites = lstLevelFavorite;
  if (isAdd) {
    // Inserts by ascending id: 7 into {2, 5, 9} goes before 9. ShowLevelOther needs row order, so
    // this fits rows that ascend by id.
    auto at = favourites.begin();
    while (at != favourites.end() && *at <= id) ++at;
    favourites.insert(at, id);
    ShowEmptyHints();
    return;
  }
  std::erase(favourites, id);
  // Other tabs keep the row visible, because losing the favourite mark does not take it off them.
  if (isShowFAV && Level) Level->SetActive(false);
  ShowEmptyHints();
}

// The catalogue's cover of the level when it carries one, else the layout's picture, else
// one the game draws, so a level the server adds has a picture too.
const Sprite* LevelManager::sprAvatar(int idLevel) const {
  // Despite its name the parameter is a position from 0, and catalogue ids run one higher:
  // position 0 looks up level 1. lstHead below is indexed by the position itself.
  const int id = idLevel + 1;
  if (const PublishedCatalogue::Entry* entry = PublishedCatalogue::EntryOf(id); entry && !entry->coverBytes.empty()) {
    const bool svg = entry->cover.ends_with(".svg");
    std::vector<unsigned char> bytes(entry->coverBytes.begin(), entry->coverBytes.end());
    // A null result from the cache falls through to the layout's picture.
    if (const Sprite* cover = SpriteCache::Put("published_" + entry->cover, std::move(bytes), svg, entry->cover)) return cover;
  }
  if (idLevel >= 0 && idLevel < static_cast<int>(lstHead.size()) && lstHead[idLevel]) return lstHead[idLevel];
  // A negative position has no level to draw for, so it gives no picture.
  return idLevel >= 0 ? MadeCover(id) : nullptr;
}

namespace {

// "#rrggbb" of a hue (degrees) at a saturation and lightness (0..1).
std::string Hsl(int hue, float saturation, float lightness) {
  // c is the strength of the main channel, x that of the second one, and m lifts all three to the
  // lightness. Hue 120 at saturation 1 and lightness 0.5 gives c = 1, h = 2, x = 0 and m = 0,
  // hence "#00ff00".
  const float c = (1 - std::fabs(2 * lightness - 1)) * saturation;
  const float h = static_cast<float>(hue % 360) / 60.0f;
  const float x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1));
  float r = 0, g = 0, b = 0;
  if (h < 1) r = c, g = x; else if (h < 2) r = x, g = c; else if (h < 3) g = c, b = x;
  else if (h < 4) g = x, b = c; else if (h < 5) r = x, b = c; else r = c, b = x;
  const float m = lightness - c / 2;
  // Room for '#', six digits and the terminator; saturation and lightness within 0..1 keep a
  // channel to two digits.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", static_cast<int>((r + m) * 255), static_cast<int>((g + m) * 255),
                static_cast<int>((b + m) * 255));
  return hex;
}

}  // namespace

// A rounded square in a colour of its own (hues a golden angle apart), with a note on it.
const Sprite* LevelManager::MadeCover(int id) {
  // Level 3 gives 411 % 360 = 51, and the gradient ends at hue 91. Hsl wraps the hue itself, so
  // adding 40 may pass 359.
  const int hue = (id * 137) % 360;
  char svg[768];
  // snprintf cuts what does not fit, and a cut drawing would lose its closing tags; enlarge the
  // buffer when adding shapes.
  std::snprintf(svg, sizeof svg,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"160\" height=\"160\" viewBox=\"0 0 160 160\">"
                "<defs><linearGradient id=\"bg\" x1=\"0\" y1=\"0\" x2=\"160\" y2=\"160\" gradientUnits=\"userSpaceOnUse\">"
                "<stop offset=\"0\" stop-color=\"%s\"/><stop offset=\"1\" stop-color=\"%s\"/>"
                "</linearGradient></defs><rect x=\"4\" y=\"4\" width=\"152\" height=\"152\" rx=\"28\" fill=\"url(#bg)\"/>"
                "<ellipse cx=\"66\" cy=\"110\" rx=\"18\" ry=\"14\" fill=\"#ffffff\"/>"
                "<rect x=\"80\" y=\"40\" width=\"8\" height=\"72\" fill=\"#ffffff\"/>"
                "<path d=\"M84 40 q26 8 28 30 q-10 -12 -28 -14 z\" fill=\"#ffffff\"/></svg>",
                Hsl(hue, 0.7f, 0.68f).c_str(), Hsl(hue + 40, 0.6f, 0.38f).c_str());
  const std::string text = svg;
  // The id is part of the key, so two levels do not share one cached drawing.
  return SpriteCache::Put("made_cover_" + std::to_string(id), std::vector<unsigned char>(text.begin(), text.end()), true,
                          "the cover made for level " + std::to_string(id));
}

// ShowAll is bound as an operation besides ButtonMenuTop; called directly it shows the rows
// without moving the tab highlight or refreshing the hints.
void LevelManager::Bind(TypeRegistry& types) {
  types.Register<LevelManager>("LevelManager")
      .Field("lstHead", &LevelManager::lstHead)
      .Field("LevelTemplate", &LevelManager::LevelTemplate)
      .Field("Content", &LevelManager::Content)
      .Field("sprHot", &LevelManager::sprHot)
      .Field("sprNew", &LevelManager::sprNew)
      .Field("lstFrameOn", &LevelManager::lstFrameOn)
      .Field("EmptyFav", &LevelManager::EmptyFav)
      .Field("EmptyMine", &LevelManager::EmptyMine)
      .Op("ButtonMenuTop", &LevelManager::ButtonMenuTop)
      .Op("ShowAll", &LevelManager::ShowAll);
}

}  // namespace tiles
