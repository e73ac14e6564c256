/*
 * Makes the level list, its rows, the mode popup, the popup's entries and the rank reveal known to
 * the layout. All five types follow one pattern: fields for the parts and values the layout fills
 * in, ops for the taps its buttons pass on. The lists and their entries are separate types, so a
 * change to a row is registered with the row and not with the manager that holds the list.
 */
#include "app/Registration.h"
#include "menus/InfoLevel.h"
#include "menus/InfoMode.h"
#include "menus/LevelManager.h"
#include "menus/ModeController.h"
#include "menus/RankShowManager.h"
#include "platform/scene/Image.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

void RegisterMenuTypes() {
  TypeRegistry& types = TypeRegistry::Get();
  // LevelTemplate and Content come from the layout, as do the sprites.
  types.Register<LevelManager>("LevelManager")
      .Field("lstHead", &LevelManager::lstHead)
      .Field("LevelTemplate", &LevelManager::LevelTemplate)
      .Field("Content", &LevelManager::Content)
      .Field("sprHot", &LevelManager::sprHot)
      .Field("sprNew", &LevelManager::sprNew)
      .Field("lstFrameOn", &LevelManager::lstFrameOn)
      .Op("ButtonMenuTop", &LevelManager::ButtonMenuTop)
      .Op("ShowAll", &LevelManager::ShowAll);
  // HEADLEVEL and STATUS are fields; the two ops handle a tap on the row and on its favourite
  // button.
  types.Register<InfoLevel>("InfoLevel")
      .Field("HEADLEVEL", &InfoLevel::HEADLEVEL)
      .Field("STATUS", &InfoLevel::STATUS)
      .Field("ButtonFAV", &InfoLevel::ButtonFAV)
      .Field("NAMESONG", &InfoLevel::NAMESONG)
      .Field("SINGER", &InfoLevel::SINGER)
      .Field("sprFavOn", &InfoLevel::sprFavOn)
      .Field("sprFavOff", &InfoLevel::sprFavOff)
      .Field("lstRank", &InfoLevel::lstRank)
      .Field("clRankOn", &InfoLevel::clRankOn)
      .Field("clRankOff", &InfoLevel::clRankOff)
      .Op("Button_Play_Click", &InfoLevel::Button_Play_Click)
      .Op("ButtonFAV_Click", &InfoLevel::ButtonFAV_Click);
  // Close_Click is the popup's only op. Starting a mode is bound on InfoMode instead.
  types.Register<ModeController>("ModeController")
      .Field("MovePopup", &ModeController::MovePopup)
      .Field("lstMode", &ModeController::lstMode)
      .Field("lstStar", &ModeController::lstStar)
      .Field("txtNameSong", &ModeController::txtNameSong)
      .Field("imgBG", &ModeController::imgBG)
      .Field("imgAvatar", &ModeController::imgAvatar)
      .Op("Close_Click", &ModeController::Close_Click);
  // idMode is a field, so each entry in the layout can carry its own number. Fields and ops do not
  // pair up by name: there is a ModeGold_Click but no ButtonGold, and a ButtonLock without an op.
  types.Register<InfoMode>("InfoMode")
      .Field("idMode", &InfoMode::idMode)
      .Field("BestStar", &InfoMode::BestStar)
      .Field("ButtonPlay", &InfoMode::ButtonPlay)
      .Field("ButtonAds", &InfoMode::ButtonAds)
      .Field("ButtonLock", &InfoMode::ButtonLock)
      .Field("txtPrice", &InfoMode::txtPrice)
      .Op("ModePlay_Click", &InfoMode::ModePlay_Click)
      .Op("ModeGold_Click", &InfoMode::ModeGold_Click)
      .Op("ModeAds_Click", &InfoMode::ModeAds_Click);
  // ShowRank can be named by a binding as well as called from C++.
  types.Register<RankShowManager>("RankShowManager")
      .Field("imgBGRank", &RankShowManager::imgBGRank)
      .Field("imgRank", &RankShowManager::imgRank)
      .Field("ParRank", &RankShowManager::ParRank)
      .Field("LightParRank", &RankShowManager::LightParRank)
      .Field("lstRank", &RankShowManager::lstRank)
      .Op("ShowRank", &RankShowManager::ShowRank);
}

}  // namespace tiles
