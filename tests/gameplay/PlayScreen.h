// PlayScreen: the game's play screen set loaded from the build's data dir, played whole.
//
// The real parts: the "GamePlay" screen set with every manager on it, the virtual audio
// backend (the song's time follows the game clock), the fixed step, a seeded generator, a
// private data dir of its own, and the autoplayer playing through the input layer.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/Autoplayer.h"
#include "app/PlayLauncher.h"
#include "app/Registration.h"
#include "content/DataManager.h"
#include "flow/LoaderManager.h"
#include "endofplay/GamePlayManager.h"
#include "support/GameWorld.h"
#include "support/TempDir.h"
#include "gameplay/SpawnNode.h"
#include "services/GameManager.h"
#include "platform/ads/AdSdk.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/EngineReset.h"
#include "platform/core/EventLog.h"
#include "platform/io/Files.h"
#include "platform/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/input/Input.h"
#include "platform/InputStages.h"
#include "platform/io/KeyValueStore.h"
#include "platform/LayoutLoader.h"
#include "platform/core/Log.h"
#include "platform/input/Physics2D.h"
#include "platform/core/Random.h"
#include "platform/anim/Scheduler.h"
#include "platform/core/Screen.h"
#include "platform/render/SpriteCache.h"
#include "platform/core/Time.h"
#include "platform/anim/Tween.h"
#include "platform/input/UiInput.h"

namespace tiles::testing {

class PlayScreen : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override { Load("desktop"); }

  void Load(const std::string& device) {
    PrepareWorld(device, storage.path(), contentUrl.empty() ? "file://" + ContentDir() + "/" : contentUrl, 5);
    UseAdNetwork();
    std::string error;
    ASSERT_TRUE(LoadGamePlay(root, error)) << error;
  }

  // The ads: a network of the test's own; with no script, the developer switch (every ask pays on the next frame and no ad
  // shows); with one, a scripted network answering as it says (ScriptedAdNetwork.h).
  void UseAdNetwork() {
    std::string error;
    if (adNetwork) {
      AdSdk::Use(std::move(adNetwork));
      return;
    }
    if (adScript.empty()) {
      ASSERT_TRUE(AdSdk::Select("bypass", 1, error)) << error;
      return;
    }
    auto scripted = std::make_unique<ScriptedAdNetwork>();
    ASSERT_TRUE(scripted->Parse(adScript, "ad script", error)) << error;
    AdSdk::Use(std::move(scripted));
  }

  // The content server a world loads with (its catalogue is asked for at start-up); "": the
  // build's content dir.
  std::string contentUrl;

  void TearDown() override { CloseWorld(root); }

  // Starts level:mode with the autoplayer, along the road from the start-up loading through
  // the menu (levels download from the build's content dir), and runs until the end screen
  // shows, the run is over or `limit` game seconds have passed; `stop` may end it early.
  template <class Stop>
  void Play(int level, int mode, Autoplayer::Style style, double limit, Stop stop) {
    std::string error;
    ASSERT_TRUE(PlayLauncher::Begin(level, mode, error)) << error;
    Autoplayer::Install(style);
    while (!PlayLauncher::isRunOver() && !EndGameShown() && Time::time() < limit && !stop()) Frame();
  }
  void Play(int level, int mode, Autoplayer::Style style, double limit) {
    Play(level, mode, style, limit, [] { return false; });
  }
  void Frame() { FrameLoop::RunFrame(root.get(), kFrame); }
  static bool EndGameShown() { return GamePlayManager::instance && GamePlayManager::instance->IsEndGameShown(); }
  // The mouse button, a finger or a lane key is down in the input layer.
  static bool AnythingHeld() {
    if (Input::GetMouseButton(0)) return true;
    for (char key : {'d', 'f', 'j', 'k'}) {
      if (Input::GetKey(key)) return true;
    }
    for (int i = 0; i < Input::touchCount(); ++i) {
      const TouchPhase phase = Input::GetTouch(i).phase;
      if (phase != TouchPhase::Ended && phase != TouchPhase::Cancelled) return true;
    }
    return false;
  }
  // Runs frames until the play screen is ready for its start tap (the overlay gone), or
  // `limit` game seconds; true when it is.
  bool UntilPlayReady(double limit = 10) {
    auto ready = [this] {
      return ScreenShown("play") && LoaderManager::instance && !LoaderManager::instance->gameObject()->activeSelf();
    };
    while (!ready() && Time::time() < limit) Frame();
    return ready();
  }
  bool ScreenShown(const std::string& name) const {
    for (const auto& e : Events("screen")) {
      if (e.value("name", "") == name) return true;
    }
    return false;
  }

  std::vector<nlohmann::json> Events(const std::string& ev) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : EventLog::Captured()) {
      if (e.value("ev", "") == ev) out.push_back(e);
    }
    return out;
  }

  // Nodes of a chart: one per entry, two per double node.
  static int NodesOf(const std::string& chart) {
    std::vector<InfoDataNode> entries;
    std::string error;
    if (!SpawnNode::ReadChart(chart, 1, entries, error)) return -1;
    int nodes = 0;
    for (const auto& e : entries) nodes += e.typenode == 1 ? 2 : 1;
    return nodes;
  }
  static std::string BuiltInChart() {
    std::ifstream in(DataDir() + "/level_1");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempDir storage;
  std::string adScript;                   // read by the next Load
  std::unique_ptr<AdNetwork> adNetwork;   // taken by the next Load, before adScript
  std::unique_ptr<GameObject> root;
};

}  // namespace tiles::testing
