// FieldWorld: the play field built in code, with the frame loop at a fixed step.
//
// A play UI of the given height (S = a quarter of it) centred on the world origin, the
// field with its node template (tile, long-node parts with centre line and hold fill, dot,
// volume), the bottom line below the screen, the start and extra-hearts buttons, the three
// hearts, touch input, and a level catalogue of one level. No scoring, music or layout: the
// play field alone. Every instance slot and facility is fresh for each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "content/DataManager.h"
#include "gameplay/InfoNode.h"
#include "gameplay/PlayManager.h"
#include "gameplay/SpawnNode.h"
#include "platform/input/BoxTrigger.h"
#include "platform/input/Button.h"
#include "platform/EngineReset.h"
#include "platform/core/EventLog.h"
#include "platform/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/input/Input.h"
#include "platform/InputStages.h"
#include "platform/core/Log.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/input/Physics2D.h"
#include "platform/core/Random.h"
#include "platform/anim/Scheduler.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/anim/Tween.h"
#include "platform/input/UiInput.h"

namespace tiles::testing {

// One chart entry as the chart text writes it: typenode, startpos, longnode (node heights).
using Entry = std::tuple<int, double, double>;

inline std::string ChartText(const std::vector<Entry>& entries) {
  std::string text = "{\"ListNote\":[";
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& [type, start, length] = entries[i];
    if (i) text += ",";
    text += "{\"typenode\":" + std::to_string(type) + ",\"startpos\":" + std::to_string(start) +
            ",\"longnode\":" + std::to_string(length) + "}";
  }
  return text + "]}";
}

// `count` plain entries one node height apart, from startpos 1.
inline std::vector<Entry> PlainEntries(int count) {
  std::vector<Entry> entries;
  for (int i = 0; i < count; ++i) entries.emplace_back(0, 1.0 + i, 0.0);
  return entries;
}

class FieldWorld : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  // The play UI's height (1280 gives S = 320) and the level's song length.
  float uiHeight = 1280;
  float timesong = 12;
  int istartedm = 0;

  void SetUp() override { Build(); }

  void Build() {
    Log::SetEcho(false);
    Log::Clear();
    ResetEngineState();
    Random::Seed(11);
    Screen::SetCustom(720, static_cast<int>(uiHeight));
    EventLog::CaptureInMemory(true);
    DataManager::listLevels = {InfoDataLevel(1, "Test", "Tester", timesong, 0, istartedm, {0, 0, 0, 0})};
    DataManager::isLoadDone = true;

    root = std::make_unique<GameObject>("Canvas");
    InstallInputStages(*root);
    GameObject* play = root->AddChild("PLAY");
    play->rect().sizeDelta = {720, uiHeight};
    const float S = uiHeight / 4;

    GameObject* ui = play->AddChild("UIGAMEPLAY");
    ui->rect().sizeDelta = {720, uiHeight};
    GameObject* line = play->AddChild("LineBottom");
    line->tag = "LineBottom";
    line->rect().anchoredPosition = {0, -3.15f * S};
    line->AddComponent<BoxTrigger>()->size = {800, 0.9f * S};
    GameObject* tap = play->AddChild("LineTap");
    tap->rect().sizeDelta = {720, 8};

    GameObject* fieldObject = play->AddChild("SpawnNode");
    field = fieldObject->AddComponent<SpawnNode>();
    field->UIGAMEPLAY = &ui->rect();
    field->LineTap = &tap->rect();
    field->preNode = BuildTemplate(play);
    field->ButtonStart = BuildButton(play, "ButtonStart", field->imgButtonStart);
    field->ButtonADSLive = BuildButton(play, "ButtonADSLive", field->imgButtonADSLive);
    GameObject* hearts = play->AddChild("Hearts");
    field->Heart1 = hearts->AddChild("Heart1")->AddComponent<Image>();
    field->Heart2 = hearts->AddChild("Heart2")->AddComponent<Image>();
    field->Heart3 = hearts->AddChild("Heart3")->AddComponent<Image>();
    field->ParTapLong = play->AddChild("ParTapLong")->AddComponent<ParticleEffect>();
    field->ParTapLong_Multi = play->AddChild("ParTapLong_Multi")->AddComponent<ParticleEffect>();
    field->parEndless = play->AddChild("parEndless")->AddComponent<ParticleEffect>();
    for (auto* list : {&field->lstSkin_Normal, &field->lstSkin_Edm, &field->lstSkin_Convert_Default,
                       &field->lstSkin_Convert_Edm}) {
      for (int i = 0; i < 3; ++i) list->push_back(&sprites[(list - &field->lstSkin_Normal) * 3 + i]);
    }
    input = root->AddChild("Input")->AddComponent<PlayManager>();
  }

  // The node template: the volume on the node, the tile (foot at the node's lower edge),
  // the long-node parts over the tile (origin at its centre) and the dot.
  GameObject* BuildTemplate(GameObject* parent) {
    GameObject* holder = parent->AddChild("Templates");
    holder->SetActive(false);
    GameObject* node = holder->AddChild("Node");
    node->rect().pivot = {0.5f, 0};
    node->AddComponent<BoxTrigger>()->size = {176, 100};
    InfoNode* info = node->AddComponent<InfoNode>();
    GameObject* tile = node->AddChild("Tile");
    tile->rect().anchorMin = tile->rect().anchorMax = {0.5f, 0};
    tile->rect().pivot = {0.5f, 0};
    tile->rect().sizeDelta = {176, 100};
    tile->AddComponent<Image>();
    GameObject* longParts = tile->AddChild("Long");
    longParts->rect().anchorMin = {0, 0};
    longParts->rect().anchorMax = {1, 1};
    GameObject* centre = longParts->AddChild("LineCenter");
    centre->rect().pivot = {0.5f, 0};
    centre->rect().sizeDelta = {12, 100};
    centre->AddComponent<Image>();
    GameObject* fill = longParts->AddChild("TapLong");
    fill->rect().pivot = {0.5f, 0};
    fill->rect().sizeDelta = {176, 0};
    fill->AddComponent<Image>();
    GameObject* particles = centre->AddChild("Particles");
    GameObject* dot = node->AddChild("Dot");
    info->rectNode = &tile->rect();
    info->LongNode = longParts;
    info->LineCenter = &centre->rect();
    info->TapLong = &fill->rect();
    info->ParDot = dot;
    info->ParLineCenter = particles->AddComponent<ParticleEffect>();
    return node;
  }

  Button* BuildButton(GameObject* parent, const char* name, Image*& image) {
    GameObject* o = parent->AddChild(name);
    o->rect().pivot = {0.5f, 0};
    o->rect().sizeDelta = {176, 100};
    image = o->AddComponent<Image>();
    Button* button = o->AddComponent<Button>();
    return button;
  }

  void TearDown() override {
    root.reset();
    ResetEngineState();
    EventLog::Close();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) FrameLoop::RunFrame(root.get(), kFrame);
  }
  void Seconds(double s) { Frames(static_cast<int>(s / kFrame + 0.5)); }

  // Builds the pools (a few frames) and sets the level up from `entries` in `mode`.
  void StartLevel(const std::vector<Entry>& entries, int mode = 1) {
    if (!SpawnNode::isLoadDone) {
      field->SpawnPool();
      for (int i = 0; i < 30 && !SpawnNode::isLoadDone; ++i) Frames(1);
      ASSERT_TRUE(SpawnNode::isLoadDone);
    }
    field->SpawnLevel(1, mode, ChartText(entries));
    Frames(1);
  }

  InfoNode* Main(int i) const { return field->lstInfoNodePool[i]; }
  InfoNode* Multi(int i) const { return field->lstInfoNodePool_Multi[i]; }
  static bool Shown(const InfoNode* n) { return n->gameObject()->activeSelf(); }
  float FieldY() const { return field->transform()->LocalPosition().y; }
  float S() const { return field->_sizeNode; }

  // Runs frames until `done` or the time limit (game seconds) has passed.
  template <class Pred>
  bool RunUntil(Pred done, double limit) {
    const double end = Time::time() + limit;
    while (!done() && Time::time() < end) Frames(1);
    return done();
  }

  int Events(const std::string& ev) const {
    int n = 0;
    for (const auto& e : EventLog::Captured()) n += e.value("ev", "") == ev;
    return n;
  }

  std::unique_ptr<GameObject> root;
  SpawnNode* field = nullptr;
  PlayManager* input = nullptr;
  Sprite sprites[12];
};

}  // namespace tiles::testing
