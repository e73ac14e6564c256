/*
 * Fills a row of the level list from catalogue data and passes its button clicks on to the menu
 * singletons. GetDataLevel is the entry point: it stores the id that the later lookups use, then
 * sets the pictures, title width, rank markers and favourite state from DataManager. The handlers
 * skip a singleton that does not exist, and marker access by mode goes through one range check.
 */
#include "menus/InfoLevel.h"

#include <algorithm>

#include "audio/SfxManager.h"
#include "content/DataManager.h"
#include "content/PlayerLevels.h"
#include "flow/GameMenuManager.h"
#include "menus/LevelDelete.h"
#include "menus/LevelManager.h"
#include "platform/core/EventLog.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/RectTransform.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

// The template's pointers name its own children, so a cloned row needs them mapped to its own
// copies or it would write to the template. The favourite sprites and rank colours need no
// mapping.
void InfoLevel::RemapReferences(const CloneMap& map) {
  map.Remap(HEADLEVEL);
  map.Remap(STATUS);
  map.Remap(ButtonFAV);
  map.Remap(ButtonDelete);
  map.Remap(NAMESONG);
  map.Remap(SINGER);
  for (Image*& marker : lstRank) map.Remap(marker);
}

void InfoLevel::GetDataLevel(int id, const std::string& name, const std::string& singer, int status,
                             const Sprite* sprHead, const Sprite* sprStatus) {
  // Set first, because SetupRank and the favourite lookup below read idLevel.
  idLevel = id;
  nameLevel = name;
  if (NAMESONG) NAMESONG->text = name;
  if (SINGER) SINGER->text = singer;
  if (HEADLEVEL) HEADLEVEL->sprite = sprHead;
  // No badge: the badge's object goes, so nothing is drawn in its place.
  if (STATUS) {
    STATUS->sprite = sprStatus;
    STATUS->gameObject()->SetActive(status != 0 && sprStatus);
  }
  // Must come before FitNameToButtons, which reads the button's active state to choose the width.
  if (ButtonDelete) ButtonDelete->SetActive(PlayerLevels::IsMine(id));
  FitNameToButtons();
  SetupRank();
  isFAV = DataManager::instance && DataManager::instance->GetLevel_Fav(idLevel) == 1;
  ShowFav();
}

void InfoLevel::FitNameToButtons() {
  if (!NAMESONG) return;
  RectTransform& name = NAMESONG->gameObject()->rect();
  // Captured once, before SetSize can narrow the title; reading it again on a refill would take
  // the narrowed width for the full one.
  if (nameWidth_ == 0) nameWidth_ = name.Size().x;
  float width = nameWidth_;
  if (ButtonDelete && ButtonDelete->activeSelf()) {
    constexpr float kGap = 6;
    const RectTransform& button = ButtonDelete->rect();
    const float nameLeft = name.LocalPosition().x + name.RectMin().x;
    const float buttonLeft = button.LocalPosition().x + button.RectMin().x;
    // Example: title left edge at -100, button left edge at 250 and full width 400 give min(400,
    // 250 - 6 + 100) = 344. Both edges are local positions, so the two objects must share a
    // parent.
    width = std::min(width, buttonLeft - kGap - nameLeft);
  }
  name.SetSize({width, name.Size().y});
}

void InfoLevel::SetupRank() {
  for (size_t k = 0; k < lstRank.size(); ++k) {
    // Modes count from 1 and markers from 0, so marker 0 asks for mode 1. Without a DataManager
    // the result is 0 and the marker stays dark.
    const int best = DataManager::instance ? DataManager::instance->GetLevel_BestStar_Mode(idLevel, static_cast<int>(k) + 1) : 0;
    lstRank[k]->color = best == 3 ? clRankOn : clRankOff;
  }
}

void InfoLevel::Button_Play_Click() {
  if (SfxManager::instance) SfxManager::instance->SFX_Play();
  if (GameMenuManager::instance) GameMenuManager::instance->Level_To_ShowMode(this);
}

void InfoLevel::ButtonFAV_Click() {
  if (SfxManager::instance) SfxManager::instance->SFX_Click();
  isFAV = !isFAV;
  if (DataManager::instance) DataManager::instance->SetLevel_Fav(idLevel, isFAV ? 1 : 0);
  if (EventLog::IsOpen()) EventLog::Write("favourite", {{"level", idLevel}, {"on", isFAV}});
  // The row's object goes along so that LevelManager can hide it at once when a favourite is
  // removed while the Favourites tab is open.
  if (LevelManager::instance) LevelManager::instance->ChangeFav(idLevel, isFAV, gameObject());
  ShowFav();
}

void InfoLevel::ButtonDelete_Click() {
  if (SfxManager::instance) SfxManager::instance->SFX_Click();
  if (LevelDelete::instance) LevelDelete::instance->Ask(this);
}

// Falls back to the row's own position when the mode has no marker, so the caller still gets a
// point on the row.
Vec3 InfoLevel::posRank(int idMode) const {
  const Image* marker = Marker(idMode);
  return marker ? marker->transform()->WorldPosition() : transform()->WorldPosition();
}

void InfoLevel::RankOn(int idMode) {
  if (Image* marker = Marker(idMode)) marker->color = clRankOn;
}

void InfoLevel::RankOff(int idMode) {
  if (Image* marker = Marker(idMode)) marker->color = clRankOff;
}

Image* InfoLevel::Marker(int idMode) const {
  // With four markers, modes 1 to 4 map to indices 0 to 3; 0 or 5 gives nullptr, which the callers
  // test for.
  if (idMode < 1 || idMode > static_cast<int>(lstRank.size())) return nullptr;
  return lstRank[idMode - 1];
}

void InfoLevel::ShowFav() {
  if (ButtonFAV) ButtonFAV->sprite = isFAV ? sprFavOn : sprFavOff;
}

void InfoLevel::Bind(TypeRegistry& types) {
  types.Register<InfoLevel>("InfoLevel")
      .Field("HEADLEVEL", &InfoLevel::HEADLEVEL)
      .Field("STATUS", &InfoLevel::STATUS)
      .Field("ButtonFAV", &InfoLevel::ButtonFAV)
      .Field("ButtonDelete", &InfoLevel::ButtonDelete)
      .Field("NAMESONG", &InfoLevel::NAMESONG)
      .Field("SINGER", &InfoLevel::SINGER)
      .Field("sprFavOn", &InfoLevel::sprFavOn)
      .Field("sprFavOff", &InfoLevel::sprFavOff)
      .Field("lstRank", &InfoLevel::lstRank)
      .Field("clRankOn", &InfoLevel::clRankOn)
      .Field("clRankOff", &InfoLevel::clRankOff)
      .Op("Button_Play_Click", &InfoLevel::Button_Play_Click)
      .Op("ButtonFAV_Click", &InfoLevel::ButtonFAV_Click)
      .Op("ButtonDelete_Click", &InfoLevel::ButtonDelete_Click);
}

}  // namespace tiles
