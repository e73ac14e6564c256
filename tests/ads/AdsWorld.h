// AdsWorld: an AdsManager on a scripted ad network, driven frame by frame at the fixed step.
//
// The network answers exactly as the test's script says (ScriptedAdNetwork.h), on the main
// thread, so every frame of a run is the same every time. The event log is captured: `ad`
// events read as "format op" strings.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdsManager.h"
#include "flow/LoaderManager.h"
#include "services/GameManager.h"
#include "platform/scene/Text.h"
#include "platform/EngineReset.h"
#include "platform/FrameLoop.h"
#include "platform/InputStages.h"
#include "platform/ads/AdSdk.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"

namespace tiles::testing {

class AdsWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
    ResetEngineState();
    EventLog::CaptureInMemory(true);
    root = std::make_unique<GameObject>("Root");
    InstallInputStages(*root);
  }

  void TearDown() override {
    root.reset();
    FrameLoop::ClearStages();
    ResetEngineState();
    EventLog::Close();
  }

  // The network of `script`, and the manager (created, not yet started: the first frame
  // starts it).
  void Start(const std::string& script, bool coding = false) {
    auto scripted = std::make_unique<ScriptedAdNetwork>();
    std::string error;
    ASSERT_TRUE(scripted->Parse(script, "test script", error)) << error;
    network = scripted.get();
    AdSdk::Use(std::move(scripted));
    services = root->AddChild("GameManager")->AddComponent<GameManager>();
    loader = root->AddChild("LoaderManager")->AddComponent<LoaderManager>();
    loader->txtLoading = root->AddChild("Loading")->AddComponent<Text>();
    ads = root->AddChild("AdsManager")->AddComponent<AdsManager>();
    ads->isCoding = coding;
  }

  // Runs frames, noting every new text of the loading overlay.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      FrameLoop::RunFrame(root.get(), Time::kFixedStep);
      if (loader && loader->txtLoading->text != lastLoading_) {
        lastLoading_ = loader->txtLoading->text;
        loadingTexts.push_back(lastLoading_);
      }
    }
  }
  int Shown(const std::string& words) const {
    int n = 0;
    for (const auto& t : loadingTexts) n += t == "Loading: " + words;
    return n;
  }
  // The connection-failure notice asked for (this world has no notice to draw: one line).
  int Notices() const { return Lines("connection-failure notice: not in this screen set"); }
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }

  // Every `ad` event so far as "format op" (with ":kind" when it carries one).
  std::vector<std::string> AdOps(const std::string& format = "") const {
    std::vector<std::string> ops;
    for (const auto& e : EventLog::Captured()) {
      if (e.value("ev", "") != "ad") continue;
      if (!format.empty() && e.value("format", "") != format) continue;
      std::string op = e.value("format", "") + " " + e.value("op", "");
      if (e.contains("kind")) op += ":" + std::to_string(e["kind"].get<int>());
      ops.push_back(op);
    }
    return ops;
  }
  int Count(const std::string& op) const {
    int n = 0;
    for (const auto& o : AdOps()) n += o == op;
    return n;
  }
  int Screens(const std::string& name) const {
    int n = 0;
    for (const auto& e : EventLog::Captured()) n += e.value("ev", "") == "screen" && e.value("name", "") == name;
    return n;
  }
  int Lines(const std::string& line) const {
    int n = 0;
    for (const auto& l : Log::Recent()) n += l == line;
    return n;
  }
  int Loads(AdFormat format) const { return network->loads(format); }

  std::unique_ptr<GameObject> root;
  ScriptedAdNetwork* network = nullptr;
  AdsManager* ads = nullptr;
  GameManager* services = nullptr;
  LoaderManager* loader = nullptr;
  std::vector<std::string> loadingTexts;  // each new text of the loading overlay, in order

 private:
  std::string lastLoading_;
};

// Every format loads at its first attempt, a frame after it is asked.
inline const char* kAllLoad =
    "load banner * +1 loaded\n"
    "load interstitial * +1 loaded\n"
    "load rewarded * +1 loaded\n"
    "load rewarded_interstitial * +1 loaded\n"
    "load app_open * +1 loaded\n";

}  // namespace tiles::testing
