/*
 * Plays the rank reveal as one tween sequence with a callback at its end. ShowRank checks the
 * mode, turns the row's marker off, sets the badge, particles and light to their starting state
 * and runs the sequence; Landed then bursts the particles, lights the marker and fades the overlay
 * out. The light's turn runs outside the sequence, so it is held in lightTurn_ and ended
 * separately.
 */
#include "menus/RankShowManager.h"

#include "flow/GameMenuManager.h"
#include "menus/InfoLevel.h"
#include "platform/core/EventLog.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/scene/RectTransform.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

constexpr Color Rgb(int r, int g, int b) { return Color{r / 255.0f, g / 255.0f, b / 255.0f, 1}; }

}  // namespace

RankShowManager::RankShowManager() {
  // Set here because Bind gives the layout no name for the colours; entry 0 belongs to mode 1.
  lstColorParRank = {Rgb(0, 180, 255), Rgb(198, 81, 238), Rgb(203, 82, 45), Rgb(255, 200, 0)};
}

RankShowManager::~RankShowManager() {
  if (instance == this) instance = nullptr;
}

void RankShowManager::Created() {
  if (!instance) instance = this;
}

void RankShowManager::ShowRank(int _idMode) {
  const int m = _idMode;
  // Mode 0 would wrap to a huge index here, so the test below looks at m < 1 as well as at both
  // list sizes.
  const size_t at = static_cast<size_t>(m - 1);
  if (m < 1 || at >= lstRank.size() || at >= lstColorParRank.size()) {
    gameObject()->SetActive(false);
    return;
  }
  GameMenuManager* menu = GameMenuManager::instance;
  if (EventLog::IsOpen()) {
    const int level = menu && menu->infoLevelPlay ? menu->infoLevelPlay->idLevel : 0;
    EventLog::Write("rank", {{"level", level}, {"mode", m}});
  }
  // The store already holds the rank the menu shows; its marker lights when the burst lands.
  if (menu && menu->infoLevelPlay) menu->infoLevelPlay->RankOff(m);
  // The overlay is reused, so what the last reveal moved or turned is put back before the new one
  // starts.
  imgRank->sprite = lstRank[at];
  ParRank->transform()->SetLocalPosition(Vec3{0, 0, 0});
  LightParRank->transform()->localRotationZ = 0;
  ParRank->startColor = lstColorParRank[at];
  // Without a menu the target is the particles' own place, and the flight goes nowhere.
  const Vec3 target = menu ? menu->posRankLevel(m) : ParRank->transform()->WorldPosition();

  // A turn left from an earlier reveal would go on driving the same light beside the new one.
  lightTurn_.Kill();
  lightTurn_ = tween::Rotate(LightParRank->transform(), -90, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental).SetDelay(0.2f);
  // Append starts a step after the ones before it and Join runs beside the last one appended: 0.2
  // s of dimming, 0.2 s of growing and 1 s of flight reach Landed at 1.4 s, and its 1 s fade makes
  // 2.4 s.
  tween::NewSequence()
      .Append(tween::Alpha(imgBGRank, 0.5f, 0.2f).SetEase(Ease::Linear))
      .Append(tween::Scale(imgRank->transform(), 3, 0.2f).From(0.0f).SetEase(Ease::OutQuad))
      .Join(tween::Alpha(LightParRank, 0.5f, 0.2f).From(0.0f).SetEase(Ease::OutQuad))
      .Join(tween::Alpha(imgRank, 1, 0.2f).From(0.0f).SetEase(Ease::Linear))
      .Append(tween::Move(ParRank->transform(), target, 1).SetEase(Ease::InQuad))
      .Join(tween::Scale(imgRank->transform(), 1, 1).SetEase(Ease::InQuad))
      .OnComplete([this, m] { Landed(m); });
}

void RankShowManager::Landed(int m) {
  ParRank->Play();
  if (GameMenuManager::instance) GameMenuManager::instance->RankOnLevel(m);
  // The badge has become the row's marker: it goes at once, before the dim (which looks gone
  // well before its second is over), so it never stands alone over the row.
  tween::Alpha(imgRank, 0, 0.2f).SetEase(Ease::Linear);
  tween::Alpha(LightParRank, 0, 1);
  tween::Alpha(imgBGRank, 0, 1).OnComplete([this] {
    // The turn loops without end, so it is cut to one loop before it is completed.
    lightTurn_.SetLoops(1);
    lightTurn_.Complete();
    lightTurn_ = Tween{};
    gameObject()->SetActive(false);
  });
}

void RankShowManager::Bind(TypeRegistry& types) {
  types.Register<RankShowManager>("RankShowManager")
      .Field("imgBGRank", &RankShowManager::imgBGRank)
      .Field("imgRank", &RankShowManager::imgRank)
      .Field("ParRank", &RankShowManager::ParRank)
      .Field("LightParRank", &RankShowManager::LightParRank)
      .Field("lstRank", &RankShowManager::lstRank)
      .Op("ShowRank", &RankShowManager::ShowRank);
}

}  // namespace tiles
