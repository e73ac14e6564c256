#include "endofplay/DiamondRewardManager.h"

#include "audio/SfxManager.h"
#include "content/DataManager.h"
#include "endofplay/GamePlayManager.h"
#include "endofplay/GiftEG.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

SfxManager* Sfx() { return SfxManager::instance; }

// Waits on a flight's own clock: until `seconds` after the last wait was due.
struct FlightClock {
  // Due times add up, so a late frame shortens the next wait: if a 0.02 s wait resumes at 0.033,
  // the next is due at 0.04 and asks for only 0.007 s.
  double due = Time::time();
  Seconds Wait(float seconds) {
    due += seconds;
    return Seconds(static_cast<float>(due - Time::time()));
  }
};

}  // namespace

DiamondRewardManager::~DiamondRewardManager() {
  if (_instance == this) _instance = nullptr;
}

void DiamondRewardManager::Created() {
  if (!_instance) _instance = this;
}

// --- entries

void DiamondRewardManager::Reward_Menu(int iGoldUp) {
  Begin(GoldTarget_Menu, 0.5f);
  Scheduler::Start(this, StartGoldFly(true, iGoldUp, false));
}

void DiamondRewardManager::Reward_EndGame(int iGoldUp) {
  Begin(GoldTarget_EG, 0.25f);
  Scheduler::Start(this, StartGoldFly(false, iGoldUp, false));
}

void DiamondRewardManager::Reward_Box(int iGoldUp) {
  Begin(GoldTarget_EG, 0.25f);
  Scheduler::Start(this, StartGoldFly(false, iGoldUp, true));
}

void DiamondRewardManager::Begin(RectTransform* target, float dim) {
  ++flights_;
  if (Sfx()) Sfx()->SFX_GoldShow();
  vtTarget = target ? target->WorldPosition() : Vec3{};
  if (imgLoader) {
    imgLoader->SetAlpha(0);
    tween::Alpha(imgLoader, dim, 0.1f).SetEase(Ease::Linear);
  }
}

// --- the flight

Task DiamondRewardManager::StartGoldFly(bool isMenu, int iGoldReward, bool isBox) {
  FlightClock clock;
  const int flight = flights_;
  // Burst: each coin grows, then glides out to a point near the centre.
  for (RectTransform* coin : lstGoldFly) {
    float x = 0, y = 0;
    Random::InsideUnitCircle(x, y);
    const Vec3 point{x * _radius * 0.5f, y * _radius * 0.5f, 0};
    const Ease ease = valueEase;
    tween::Scale(coin, 1.0f, 0.025f).SetEase(Ease::Linear).OnComplete([coin, point, ease] {
      tween::LocalMove(coin, point, 0.25f).SetEase(ease);
    });
    co_await clock.Wait(0.02f);
  }
  co_await clock.Wait(0.25f);
  // Collect: one after another into the counter, each back at the centre, hidden, as it lands.
  for (RectTransform* coin : lstGoldFly) {
    tween::Move(coin, vtTarget, 0.25f).SetEase(Ease::Linear).OnComplete([coin] {
      if (Sfx()) Sfx()->SFX_GoldUp();
      coin->localScale = Vec3{0, 0, 0};
      coin->SetLocalPosition(Vec3{0, 0, 0});
    });
    co_await clock.Wait(0.025f);
  }
  co_await clock.Wait(0.25f);
  // The gold counts only now, when every coin has landed.
  Credit(isMenu, iGoldReward);
  // A flight begun meanwhile (a second +100 tapped while these coins flew) ends the overlay
  // itself: hidden now, it took that flight with it before its gold counted.
  if (flight != flights_) co_return;
  if (imgLoader) {
    tween::Alpha(imgLoader, 0.0f, 0.25f).SetEase(Ease::Linear).OnComplete([this, isMenu, isBox, flight] {
      if (flight == flights_) End(isMenu, isBox);
    });
  } else {
    End(isMenu, isBox);
  }
}

void DiamondRewardManager::Credit(bool isMenu, int iGoldReward) {
  DataManager* store = DataManager::instance;
  if (!store) return;
  if (isMenu) {
    store->SetGold_Plus_TextMenu(iGoldReward);
  } else {
    store->SetGold_Plus_TextEG(iGoldReward);
  }
}

void DiamondRewardManager::End(bool isMenu, bool isBox) {
  // Both flags are false only for the end-of-play flight. Letting a box flight through would offer
  // another box after each one opened.
  if (!isMenu && !isBox) {
    if (GiftEG::instance) GiftEG::instance->ShowBox();
    if (GamePlayManager::instance) GamePlayManager::instance->ShowMenuEG();
  }
  gameObject()->SetActive(false);
}

void DiamondRewardManager::Bind(TypeRegistry& types) {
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
