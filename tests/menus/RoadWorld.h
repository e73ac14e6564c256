// RoadWorld: the game's "GamePlay" screen set from the start-up loading on, driven as a player
// drives it (clicks at the centre of buttons through the input layer), with a real content
// server on 127.0.0.1 in this process that serves the built level bundles and can fail in the
// ways a phone meets (support/BundleServer.h).
#pragma once

#include <filesystem>
#include <string>
#include <thread>

#include "audio/MusicManager.h"
#include "audio/SfxManager.h"
#include "flow/AssetBundles.h"
#include "flow/GameMenuManager.h"
#include "flow/LoaderManager.h"
#include "content/PublishedCatalogue.h"
#include "gameplay/PlayScreen.h"
#include "menus/InfoLevel.h"
#include "menus/InfoMode.h"
#include "menus/LevelManager.h"
#include "menus/ModeController.h"
#include "menus/RankShowManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/PanelGroup.h"
#include "platform/input/ScrollList.h"
#include "platform/scene/Image.h"
#include "platform/scene/RectTransform.h"
#include "platform/scene/Text.h"
#include "support/BundleServer.h"

namespace tiles::testing {

class RoadWorld : public PlayScreen {
 protected:
  // Levels come from the build's content dir as a file:// address unless a test serves them.
  void SetUp() override {
    PlayScreen::SetUp();
    if (contentUrl.empty()) GameManager::urlABN = "file://" + ContentDir() + "/";
  }
  // The content server on 127.0.0.1; frames are paced so its transfers, which run in wall
  // time, keep up with the fixed step.
  void UseServer() {
    GameManager::urlABN = server.Url();
    paced = true;
  }
  // A fresh world (the same storage) whose start-up asks `url` for the catalogue too: a
  // server of bundles alone has none, so the bundles are checked by the level check only.
  void RestartWith(const std::string& url) {
    TearDown();
    contentUrl = url;
    // As a player who never reached a server with a catalogue: none saved either.
    for (const char* name : {PublishedCatalogue::kCatalogue, PublishedCatalogue::kSignature, PublishedCatalogue::kETag}) {
      std::filesystem::remove(storage / name);
    }
    Load("desktop");
    paced = true;
  }

  // Runs frames until the start-up loading has brought the menu.
  void UntilMenu() {
    while (!(LoaderManager::instance && LoaderManager::instance->IsStartupDone()) && Time::time() < 20) {
      Frame();
      // The catalogue's request runs in wall time too.
      if (!PublishedCatalogue::IsSettled()) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_TRUE(LoaderManager::instance && LoaderManager::instance->IsStartupDone());
  }
  void Run(double seconds) {
    const double end = Time::time() + seconds - 1e-9;
    while (Time::time() < end) Frame();
  }
  // Frames until `done` or `limit` more game seconds; true when done.
  template <class Pred>
  bool RunUntil(Pred done, double limit = 20) {
    const double end = Time::time() + limit;
    while (!done() && Time::time() < end) {
      Frame();
      if (paced && AssetBundles::instance && Scheduler::RunningCount(AssetBundles::instance) > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));  // a transfer is running
      }
    }
    return done();
  }
  GameObject* At(const std::string& path) const {
    GameObject* o = root->Find("Canvas/" + path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  // A press and a release at the centre of the object at `path`, one frame each.
  void Click(const std::string& path) {
    GameObject* o = At(path);
    if (!o) return;
    const RectTransform& r = o->rect();
    const Vec2 pixel = Screen::WorldToScreen(r.WorldMatrix().Apply(r.RectMin() + r.Size() * 0.5f));
    Input::QueueMouseButton(true, pixel);
    Frame();
    Input::QueueMouseButton(false, pixel);
    Frame();
  }
  static std::string Row(int level) { return "GAMEMENU/ListArea/List/Content/Level" + std::to_string(level); }
  static std::string Entry(int mode) { return "MODE/Popup/Modes/Mode" + std::to_string(mode); }
  // The row's play button, after scrolling the list so the row is in view.
  void OpenPopup(int level) {
    auto* list = At("GAMEMENU/ListArea/List")->GetComponent<ScrollList>();
    const InfoLevel* row = LevelManager::instance->lstLevel[level - 1];
    list->SetScroll(-row->transform()->anchoredPosition.y - 20);
    Frame();
    Click(Row(level) + "/ButtonPlay");
    Run(0.2);  // the popup slides in
  }
  // The events named `ev` written since `from` game seconds.
  std::vector<nlohmann::json> EventsSince(const std::string& ev, double from) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : Events(ev)) {
      if (e.value("t", 0.0) >= from - 1e-9) out.push_back(e);
    }
    return out;
  }
  std::vector<std::string> Screens() const {
    std::vector<std::string> names;
    for (const auto& e : Events("screen")) names.push_back(e.value("name", ""));
    return names;
  }
  int Balance() const { return DataManager::instance->Get_Money_Gold(); }
  bool Saved(int level) const { return Files::Exists("datalevel_" + std::to_string(level)); }
  std::string Percent() const { return AssetBundles::instance->txtPercent->text; }
  bool OverlayOn() const { return LoaderManager::instance->gameObject()->activeSelf(); }

  BundleServer server;
  bool paced = false;
};

}  // namespace tiles::testing
