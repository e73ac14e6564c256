/*
 * Chains the end screen's stars into one sequence and starts the gold flight when it completes.
 * ShowStar sets the star count, then calls sqShowStar once per slot; both work on _countStar,
 * which sqShowStar advances on each call. ResetStarEndGame puts the images back to their starting
 * look for the next show.
 */
#include "endofplay/StarEndGame.h"

#include "audio/SfxManager.h"
#include "endofplay/DiamondRewardManager.h"
#include "endofplay/GamePlayManager.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

RectTransform* RectOf(Image* image) { return &image->gameObject()->rect(); }

}  // namespace

StarEndGame::~StarEndGame() {
  if (instance == this) instance = nullptr;
}

void StarEndGame::Created() {
  if (!instance) instance = this;
  // Emptied lists make sqShowStar return an empty handle for each slot, so no index goes out of
  // range, while the gold flight still starts.
  if (lstStarWhite.size() != 3 || lstStarColor.size() != 3) {
    Log::Line("StarEndGame needs three white and three coloured stars; the end screen shows none");
    lstStarWhite.clear();
    lstStarColor.clear();
  }
}

void StarEndGame::ShowStar(int iStar, int iGoldPlus) {
  _iStar = iStar;
  _countStar = -1;
  Sequence stars = tween::NewSequence();
  for (int k = 0; k < 3; ++k) {
    // With _iStar 2, the first two calls build stars 0 and 1; the third returns an empty handle,
    // which is left out of the chain.
    const Sequence one = sqShowStar();
    if (one.IsActive()) stars.Append(one);
  }
  stars.OnComplete([this, iGoldPlus] {
    if (REWARD) REWARD->SetActive(true);
    if (DiamondRewardManager::_instance) DiamondRewardManager::_instance->Reward_EndGame(iGoldPlus);
  });
}

Sequence StarEndGame::sqShowStar() {
  const int k = ++_countStar;
  if (k >= _iStar || k >= static_cast<int>(lstStarWhite.size())) return Sequence{};
  Image* white = lstStarWhite[k];
  Image* color = lstStarColor[k];
  Sequence one = tween::NewSequence();
  one.Append(tween::Scale(RectOf(white), 1.0f, 0.2f).SetEase(Ease::Linear))
      .Join(tween::Alpha(white, 1.0f, 0.2f).SetEase(Ease::Linear).OnComplete([] {
        if (SfxManager::instance) SfxManager::instance->SFX_StarEnd();
        if (GamePlayManager::instance) GamePlayManager::instance->ShakeEndGame();
      }))
      .Append(tween::Alpha(color, 1.0f, 0.1f))
      .Append(tween::PunchScale(RectOf(color), Vec3{0.25f, 0.25f, 0.25f}, 0.1f, 10, 1.0f))
      .Join(tween::Alpha(white, 0.0f, 0.1f))
      .Join(tween::Scale(RectOf(white), 2.0f, 0.1f));
  return one;
}

void StarEndGame::ResetStarEndGame() {
  _countStar = -1;
  for (size_t k = 0; k < lstStarWhite.size(); ++k) {
    // A finished flash is left at scale 2, so without this the next landing would shrink from 2
    // instead of 5.
    tween::Scale(RectOf(lstStarWhite[k]), 5.0f, 0.0f);
    tween::Alpha(lstStarColor[k], 0.0f, 0.0f);
  }
}

void StarEndGame::Bind(TypeRegistry& types) {
  types.Register<StarEndGame>("StarEndGame")
      .Field("REWARD", &StarEndGame::REWARD)
      .Field("lstStarWhite", &StarEndGame::lstStarWhite)
      .Field("lstStarColor", &StarEndGame::lstStarColor);
}

}  // namespace tiles
