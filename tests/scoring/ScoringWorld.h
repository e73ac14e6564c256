// ScoringWorld: the play screen's feedback objects built in code, with a frame clock.
//
// The score and combo texts, the star bar with its three stars, the judgement effects, the
// four lanes' tap-line effects, the background, and the parts of the play they talk to (the
// play field for its EDM flag and scroll speed, touch input, the gold lap and the end of
// play). Every instance slot is fresh for each test and cleared when the world goes.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "app/PlayLauncher.h"
#include "endofplay/GamePlayManager.h"
#include "gameplay/BGManager.h"
#include "gameplay/InfoLineTap.h"
#include "gameplay/PlayManager.h"
#include "gameplay/SpawnNode.h"
#include "platform/core/EventLog.h"
#include "platform/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/core/Log.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/core/Random.h"
#include "platform/anim/Scheduler.h"
#include "platform/core/Screen.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/Text.h"
#include "platform/core/Time.h"
#include "platform/anim/Tween.h"
#include "scoring/NodeGoldController.h"
#include "scoring/OnGameEffect.h"

namespace tiles::testing {

class ScoringWorld : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
    Scheduler::Clear();
    TweenEngine::KillAll();
    Time::Reset();
    Random::Seed(7);
    Screen::SetCustom(720, 1280);
    PlayLauncher::Reset();
    EventLog::CaptureInMemory(true);
    root = std::make_unique<GameObject>("Root");

    // The play field and the parts of the play the feedback calls.
    spawn = root->AddChild("Field")->AddComponent<SpawnNode>();
    play = root->AddChild("Touch")->AddComponent<PlayManager>();
    play->enabled = false;
    gold = root->AddChild("NodeGoldWin")->AddComponent<NodeGoldController>();
    gold->gameObject()->SetActive(false);
    gold->posMoveDown = 1500;  // no block is built here; the lap still lasts a second
    gold->timeMoveDown = 1;
    endOfPlay = root->AddChild("GAMEPLAY")->AddComponent<GamePlayManager>();
    endOfPlay->gameObject()->SetActive(false);

    BuildBackground();
    BuildFeedback();
  }

  void TearDown() override {
    root.reset();
    TweenEngine::KillAll();
    Scheduler::Clear();
    EventLog::Close();
    PlayLauncher::Reset();
  }

  void BuildBackground() {
    GameObject* bgObject = root->AddChild("Background");
    bg = bgObject->AddComponent<BGManager>();
    bg->imgBGTruoc = bgObject->AddChild("Front")->AddComponent<Image>();
    bg->imgBGSau = bgObject->AddChild("Back")->AddComponent<Image>();
    bg->imgBGSau->SetAlpha(0);
    bg->imgBGBlack = bgObject->AddChild("Black")->AddComponent<Image>();
    bg->imgBGBlack->color = Color{0, 0, 0, 0};
    bg->EffectBGMain = bgObject->AddChild("EffectBGMain");
    bg->EffBGWind = bgObject->AddChild("EffBGWind");
    bg->sprDefault = &sprDefault;
    bg->sprEDM = &sprEDM;
    bg->imgBGTruoc->sprite = &sprDefault;
  }

  ParticleEffect* Effect(GameObject* parent, const char* name) {
    ParticleEffect* p = parent->AddChild(name)->AddComponent<ParticleEffect>();
    p->burstCount = 4;
    p->duration = 0.02f;
    p->startLifetime = 0.5f;
    return p;
  }

  void BuildFeedback() {
    GameObject* panel = root->AddChild("OnGameEffect");
    game = panel->AddComponent<OnGameEffect>();
    game->GAMEPLAY = endOfPlay->gameObject();
    game->NodeGoldWin = gold->gameObject();
    game->FXEndless = panel->AddChild("FXEndless");
    game->playMNG = play;
    game->txtScore = panel->AddChild("Score")->AddComponent<Text>();
    game->txtComboPer = panel->AddChild("Combo")->AddComponent<Text>();
    game->txtComboPer->color.a = 0;
    game->ProgressStarOn = panel->AddChild("ProgressStarOn")->AddComponent<Image>();
    game->ProgressStarOn->type = ImageType::Filled;
    game->ProgressStarOn->fillAmount = 0;
    game->Star1 = panel->AddChild("Star1")->AddComponent<Image>();
    game->Star2 = panel->AddChild("Star2")->AddComponent<Image>();
    game->Star3 = panel->AddChild("Star3")->AddComponent<Image>();
    for (int i = 0; i < 2; ++i) {
      game->lstParPerfect.push_back(Effect(panel, "Perfect"));
      game->lstParCool.push_back(Effect(panel, "Cool"));
    }
    game->ParMiss = Effect(panel, "Miss");
    for (int lane = 0; lane < 4; ++lane) {
      GameObject* line = panel->AddChild("Lane" + std::to_string(lane));
      InfoLineTap* tap = line->AddComponent<InfoLineTap>();
      for (int k = 0; k < 3; ++k) tap->lstParLine.push_back(Effect(line, "Par"));
      game->lstParLine.push_back(tap);
    }
    game->LoadDataFx(kLine);
  }

  // Runs whole frames for `seconds` of game time.
  void Run(double seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) Frame();
  }
  void Frame() { FrameLoop::RunFrame(root.get(), kFrame); }

  // A touch of a node whose lower edge lies `d` units from the tap line.
  void Tap(float d, int lane = 1, float hold = 0) { game->CheckStatusTap(lane, kLine + d, hold); }

  static int CountEvents(const std::string& ev) {
    int n = 0;
    for (const auto& e : EventLog::Captured()) n += e.value("ev", "") == ev ? 1 : 0;
    return n;
  }
  static nlohmann::json LastEvent(const std::string& ev) {
    nlohmann::json last;
    for (const auto& e : EventLog::Captured()) {
      if (e.value("ev", "") == ev) last = e;
    }
    return last;
  }

  static constexpr float kLine = -320;  // the tap line of a play UI 1920 units tall

  Sprite sprDefault{"bg_default", "", {720, 1280}, {}};
  Sprite sprEDM{"bg_edm", "", {720, 1280}, {}};
  std::unique_ptr<GameObject> root;
  SpawnNode* spawn = nullptr;
  PlayManager* play = nullptr;
  NodeGoldController* gold = nullptr;
  GamePlayManager* endOfPlay = nullptr;
  BGManager* bg = nullptr;
  OnGameEffect* game = nullptr;
};

}  // namespace tiles::testing
