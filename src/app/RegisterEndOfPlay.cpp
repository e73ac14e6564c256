// The end of a play's layout types: the continue offer, the end screen and its stars, the
// gift box and the gold flight.
#include "app/Registration.h"
#include "endofplay/DiamondRewardManager.h"
#include "endofplay/GamePlayManager.h"
#include "endofplay/GiftEG.h"
#include "endofplay/StarEndGame.h"
#include "platform/input/Button.h"
#include "platform/input/PanelGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

// Adds the four component types used when a play ends. The calls only record names and member
// pointers, so no end screen has to exist yet. The member pointers are formed in this free
// function, which means that every member listed must stay accessible from outside its class.
void RegisterEndOfPlayTypes() {
  TypeRegistry& types = TypeRegistry::Get();
  // The field SpawnNodeOnj keeps the member's own spelling. The four ops are the methods that
  // buttons of the continue offer and end screen can name, such as "GamePlayManager.Replay_Click".
  types.Register<GamePlayManager>("GamePlayManager")
      .Field("cgPlay", &GamePlayManager::cgPlay)
      .Field("LOADER", &GamePlayManager::LOADER)
      .Field("PLAY", &GamePlayManager::PLAY)
      .Field("ENDGAME", &GamePlayManager::ENDGAME)
      .Field("CONTINUES", &GamePlayManager::CONTINUES)
      .Field("SpawnNodeOnj", &GamePlayManager::SpawnNodeOnj)
      .Field("MenuEndGame", &GamePlayManager::MenuEndGame)
      .Field("txtScore", &GamePlayManager::txtScore)
      .Field("txtNameSong", &GamePlayManager::txtNameSong)
      .Field("txtTopGold", &GamePlayManager::txtTopGold)
      .Field("txtGoldPlus", &GamePlayManager::txtGoldPlus)
      .Field("BarOn", &GamePlayManager::BarOn)
      .Field("txtCount", &GamePlayManager::txtCount)
      .Op("Button_X", &GamePlayManager::Button_X)
      .Op("Button_ContinuesNow", &GamePlayManager::Button_ContinuesNow)
      .Op("Home_Click", &GamePlayManager::Home_Click)
      .Op("Replay_Click", &GamePlayManager::Replay_Click);

  // REWARD is also a field of GiftEG below. Each is registered under its own type, so the two are
  // set separately.
  types.Register<StarEndGame>("StarEndGame")
      .Field("REWARD", &StarEndGame::REWARD)
      .Field("lstStarWhite", &StarEndGame::lstStarWhite)
      .Field("lstStarColor", &StarEndGame::lstStarColor);

  // ButtonBox and btnBox are two separate fields, and ButtonUnbox is the op; a layout that mixes
  // them up reaches a different member.
  types.Register<GiftEG>("GiftEG")
      .Field("ButtonBox", &GiftEG::ButtonBox)
      .Field("BoxUp", &GiftEG::BoxUp)
      .Field("imgBoxUp", &GiftEG::imgBoxUp)
      .Field("imgBoxAds", &GiftEG::imgBoxAds)
      .Field("RewardInfo", &GiftEG::RewardInfo)
      .Field("REWARD", &GiftEG::REWARD)
      .Field("imgBoxScreen", &GiftEG::imgBoxScreen)
      .Field("btnBox", &GiftEG::btnBox)
      .Op("ButtonUnbox", &GiftEG::ButtonUnbox);

  // valueEase is written in the layout as a word and stored as an Ease value: "OutQuad" gives
  // Ease::OutQuad. Only the four words in this table are mapped, so another curve needs a new pair
  // here before a layout can name it.
  types.Register<DiamondRewardManager>("DiamondRewardManager")
      .Field("imgLoader", &DiamondRewardManager::imgLoader)
      .Field("lstGoldFly", &DiamondRewardManager::lstGoldFly)
      .Field("GoldTarget_Menu", &DiamondRewardManager::GoldTarget_Menu)
      .Field("GoldTarget_EG", &DiamondRewardManager::GoldTarget_EG)
      .Field("_radius", &DiamondRewardManager::_radius)
      .Enum("valueEase", &DiamondRewardManager::valueEase,
            {{"Linear", Ease::Linear}, {"InQuad", Ease::InQuad}, {"OutQuad", Ease::OutQuad}, {"InOutQuad", Ease::InOutQuad}});
}

}  // namespace tiles
