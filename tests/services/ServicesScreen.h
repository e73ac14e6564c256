// ServicesScreen: the game's "GamePlay" screen set with the menu's panels, driven by clicks.
//
// The play screen's world (real layout, virtual audio, fixed step, seeded generator) plus
// what the menu does: making a panel's object active and calling its opening operation,
// clicks through the input layer at an object's centre, and the haptics switch restored
// after each test (it holds for the rest of a run).
#pragma once

#include <string>

#include "audio/MusicManager.h"
#include "gameplay/PlayScreen.h"
#include "platform/audio/AudioSource.h"
#include "platform/io/Haptics.h"
#include "platform/io/Links.h"
#include "platform/scene/RectTransform.h"
#include "services/GameManager.h"
#include "services/RateManager.h"
#include "services/SettingManager.h"

namespace tiles::testing {

class ServicesScreen : public PlayScreen {
 protected:
  void TearDown() override {
    Haptics::SetEnabled(true);
    Links::SetSystemOpen(false);
    Links::SetSystemOpener(nullptr);
    PlayScreen::TearDown();
  }

  void SetUp() override {
    PlayScreen::SetUp();
    UntilMenu();
  }

  // The same screen set on another device profile.
  void Reload(const std::string& device) {
    root.reset();
    Load(device);
    UntilMenu();
  }

  // The panels open over the menu, once the start-up loading has brought it. The menu
  // music's cycle is stopped, so the music volume reads what the switch sets.
  void UntilMenu() {
    while (!LoaderManager::instance->IsStartupDone() && Time::time() < 10) Frame();
    ASSERT_TRUE(LoaderManager::instance->IsStartupDone());
    MusicManager::instance->seqMusicMain.Kill();
    MusicManager::instance->aSource->volume = 1;
  }

  GameObject* At(const std::string& path) const {
    GameObject* o = root->Find("Canvas/" + path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }

  // What the menu's settings and rate buttons do.
  void OpenSettings() {
    SettingManager::instance->gameObject()->SetActive(true);
    SettingManager::instance->LoadSetting();
  }
  void OpenRate() {
    RateManager::instance->gameObject()->SetActive(true);
    RateManager::instance->LoadRate();
  }

  // A press and a release at the centre of the object at `path`, one frame each.
  void Click(const std::string& path) {
    GameObject* o = At(path);
    if (!o) return;
    const Vec3 world = o->rect().WorldPosition();
    const Vec2 pixel = Screen::WorldToScreen({world.x, world.y});
    Input::QueueMouseButton(true, pixel);
    Frame();
    Input::QueueMouseButton(false, pixel);
    Frame();
  }

  void Run(double seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) Frame();
  }

  int Count(const std::string& ev) const { return static_cast<int>(Events(ev).size()); }
};

}  // namespace tiles::testing
