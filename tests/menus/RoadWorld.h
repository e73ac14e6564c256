// RoadWorld: the game's "GamePlay" screen set from the start-up loading on, driven as a player
// drives it (clicks at the centre of buttons through the input layer), with a real content
// server on 127.0.0.1 in this process that serves the built level bundles and can fail in the
// ways a phone meets: 404, 5xx, a dropped connection, a body that is not a bundle.
#pragma once

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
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

namespace tiles::testing {

// What the content server answers for a bundle.
enum class Serve { Bundle, Slowly, NotFound, ServerError, Drop, NotABundle, Trickle };

class ContentServer {
 public:
  ContentServer() {
    server_.Get(R"(/(datalevel_\d+))", [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ContentServer() { Stop(); }
  void Stop() {
    stopping_ = true;
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  void Set(Serve how) { serve_ = how; }
  int Requests(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_[name];
  }
  int AllRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& [name, count] : requests_) n += count;
    return n;
  }

 private:
  void Answer(const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++requests_[name];
    }
    std::string body;
    if (!ReadFileInto(ContentDir() + "/" + name, body)) {
      res.status = 404;
      return;
    }
    switch (serve_.load()) {
      case Serve::Bundle:
        res.set_content(body, "application/octet-stream");
        break;
      case Serve::Slowly:  // in pieces with pauses, so a frame sees the transfer part-way
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                   std::this_thread::sleep_for(std::chrono::milliseconds(4));
                                   sink.write(body.data() + offset, std::min<size_t>(length, body.size() / 20 + 1));
                                   return true;
                                 });
        break;
      case Serve::NotFound:
        res.status = 404;
        break;
      case Serve::ServerError:
        res.status = 503;
        res.set_content("try later", "text/plain");
        break;
      case Serve::Drop:
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset > 0) return false;  // the connection goes
                                   sink.write(body.data(), 1000);
                                   return true;
                                 });
        break;
      case Serve::NotABundle:
        res.set_content(std::string(5000, 'x'), "application/octet-stream");
        break;
      case Serve::Trickle:  // a byte every half second: never silent long enough to stall
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [body, this](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
                                   return !stopping_ && sink.is_writable() && sink.write(body.data() + offset, 1);
                                 });
        break;
    }
  }
  static bool ReadFileInto(const std::string& path, std::string& out) { return Files::ReadTextFile(path, out); }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<Serve> serve_{Serve::Bundle};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::map<std::string, int> requests_;
};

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

  ContentServer server;
  bool paced = false;
};

}  // namespace tiles::testing
