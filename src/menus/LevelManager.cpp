#include "menus/LevelManager.h"

#include <algorithm>

#include "audio/SfxManager.h"
#include "content/DataManager.h"
#include "menus/InfoLevel.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/RectTransform.h"
#include "services/GameManager.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

LevelManager::~LevelManager() {
  if (instance != this) return;
  instance = nullptr;
  isLoadDone = false;  // a new world loads again
}

void LevelManager::Created() {
  if (!instance) instance = this;
}

void LevelManager::Started() {
  const float offset = GameManager::instance ? GameManager::instance->uiDown() : 0.0f;
  if (offset != 0) transform()->anchoredPosition.y = -offset;
}

void LevelManager::LoadLevel() {
  isLoadDone = false;
  Scheduler::Start(this, SpawnLevel());
}

Task LevelManager::SpawnLevel() {
  const size_t count = DataManager::listLevels.size();
  for (size_t i = 0; i < count;) {
    // A batch of rows a step, within a few milliseconds of a frame: the shipped list is
    // built in one frame, a long one a batch a frame, and the frames stay smooth.
    for (const size_t end = std::min(count, i + kRowsPerStep); i < end; ++i) BuildRow(static_cast<int>(i));
    co_await Seconds(0.005f);
  }
  isLoadDone = true;
}

void LevelManager::BuildRow(int position) {
  const InfoDataLevel& entry = DataManager::listLevels[position];
  GameObject* row = GameObject::Instantiate(*LevelTemplate, Content->gameObject());
  row->SetActive(true);
  row->rect().localZ = 0;
  row->rect().localScale = {1, 1, 1};
  row->name = "Level" + std::to_string(entry.idLevel);  // the script's path to a row
  InfoLevel* info = row->GetComponent<InfoLevel>();
  lstLevel.push_back(info);
  if (entry.status == 1) lstLevelNew.push_back(entry.idLevel);
  if (entry.status == 2) lstLevelHot.push_back(entry.idLevel);
  if (DataManager::instance && DataManager::instance->GetLevel_Fav(entry.idLevel) == 1) {
    lstLevelFavorite.push_back(entry.idLevel);
  }
  const Sprite* badge = entry.status == 1 ? sprNew : entry.status == 2 ? sprHot : nullptr;
  if (info) info->GetDataLevel(entry.idLevel, entry.nameLevel, entry.singer, entry.status, sprAvatar(position), badge);
}

void LevelManager::ButtonMenuTop(int idMenu) {
  if (SfxManager::instance) SfxManager::instance->SFX_Click_Status();
  idMenuToping = idMenu;
  const int tabs = static_cast<int>(lstFrameOn.size());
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
    default:
      ShowAll();
  }
  ShowEmptyFav();
}

// An empty Favourites tab says how to fill it instead of showing nothing.
void LevelManager::ShowEmptyFav() {
  if (EmptyFav) EmptyFav->SetActive(isShowFAV && lstLevelFavorite.empty());
}

void LevelManager::ShowAll() {
  isShowFAV = false;
  for (InfoLevel* row : lstLevel) row->gameObject()->SetActive(true);
}

void LevelManager::ShowLevelOther(const std::vector<int>& lstLevelOther) {
  size_t j = 0;
  for (size_t i = 0; i < lstLevel.size(); ++i) {
    const bool shown = j < lstLevelOther.size() && lstLevelOther[j] == static_cast<int>(i) + 1;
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
    auto at = favourites.begin();
    while (at != favourites.end() && *at <= id) ++at;
    favourites.insert(at, id);
    ShowEmptyFav();
    return;
  }
  std::erase(favourites, id);
  if (isShowFAV && Level) Level->SetActive(false);
  ShowEmptyFav();
}

const Sprite* LevelManager::sprAvatar(int idLevel) const {
  if (idLevel < 0 || idLevel >= static_cast<int>(lstHead.size())) return nullptr;
  return lstHead[idLevel];
}

void LevelManager::Bind(TypeRegistry& types) {
  types.Register<LevelManager>("LevelManager")
      .Field("lstHead", &LevelManager::lstHead)
      .Field("LevelTemplate", &LevelManager::LevelTemplate)
      .Field("Content", &LevelManager::Content)
      .Field("sprHot", &LevelManager::sprHot)
      .Field("sprNew", &LevelManager::sprNew)
      .Field("lstFrameOn", &LevelManager::lstFrameOn)
      .Field("EmptyFav", &LevelManager::EmptyFav)
      .Op("ButtonMenuTop", &LevelManager::ButtonMenuTop)
      .Op("ShowAll", &LevelManager::ShowAll);
}

}  // namespace tiles
