// The journey explorer (Explorer.h): the content server, the ad script a seed draws, the world
// a journey boots, the player's road, and the checks.
//
// Contents: ad script | world | road | checks | reports
#include "journeys/Explorer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "app/Autoplayer.h"
#include "content/DataManager.h"
#include "content/PlayerLevels.h"
#include "flow/LevelImport.h"
#include "endofplay/DiamondRewardManager.h"
#include "endofplay/GamePlayManager.h"
#include "flow/GameMenuManager.h"
#include "flow/LoaderManager.h"
#include "gameplay/SpawnNode.h"
#include "menus/InfoLevel.h"
#include "menus/LevelDelete.h"
#include "menus/LevelManager.h"
#include "platform/AppPause.h"
#include "platform/ads/AdSdk.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/core/EventLog.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Button.h"
#include "platform/input/Input.h"
#include "platform/input/ScrollList.h"
#include "platform/input/UiInput.h"
#include "platform/io/Files.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/RectTransform.h"
#include "platform/scene/Text.h"
#include "services/GameManager.h"
#include "support/BundleServer.h"
#include "support/GameWorld.h"
#include "support/Recordings.h"

namespace tiles::journeys {
namespace {

using testing::BundleServer;
using testing::Serve;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The server's answers a journey draws; the pauses are short: a journey runs in a fraction
// of a second of wall time, and a fixed-step frame waits for its transfer.
const char* NameOf(Serve how) {
  switch (how) {
    case Serve::Bundle: return "bundle";
    case Serve::NotFound: return "404";
    case Serve::ServerError: return "503";
    case Serve::Drop: return "dropped";
    case Serve::NotABundle: return "not a bundle";
    case Serve::Stall: return "stalls, then sends the rest";
    case Serve::StallThenDrop: return "stalls, then drops";
    case Serve::Slowly: return "in pieces";
    case Serve::Trickle: return "trickles";
  }
  return "?";
}

// --- ad script

// Every load and show of every format for a whole journey, drawn from the seed: loads that
// answer late or fail, full-screen ads that fail to show, close before their reward, earn,
// or (rarely) earn twice.
std::string DrawAdScript(std::mt19937_64& rng) {
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
  auto frames = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::ostringstream script;
  script << "init +" << frames(1, 40) << "\n";
  for (const char* format : {"banner", "interstitial", "rewarded", "rewarded_interstitial", "app_open"}) {
    for (int n = 1; n <= 60; ++n) {
      script << "load " << format << " " << n << " +" << frames(1, 50);
      script << (chance(0.75) ? " loaded\n" : " failed no fill\n");
    }
    const bool rewarded = std::string(format).rfind("rewarded", 0) == 0;
    for (int n = 1; n <= 40; ++n) {
      script << "show " << format << " " << n;
      const double r = std::uniform_real_distribution<double>(0, 1)(rng);
      const int earned = frames(2, 90), closed = earned + frames(1, 40);
      if (r < 0.15) {
        script << " +1 failed expired\n";
      } else if (rewarded && r < 0.30) {
        script << " +1 presented +" << frames(2, 60) << " closed\n";  // before its reward
      } else if (rewarded && r < 0.35) {
        script << " +1 presented +" << earned << " earned +" << earned + 1 << " earned +" << closed << " closed\n";
      } else if (rewarded) {
        script << " +1 presented +2 impression +" << earned << " earned +" << closed << " closed\n";
      } else {
        script << " +1 presented +2 impression +" << closed << " closed\n";
      }
    }
    script << "load " << format << " * +5 loaded\nshow " << format << " * +1 presented +30 closed\n";
  }
  return script.str();
}

// --- the gold ledger

// What the balance must be: its start, plus each reward credited (each matched to an ask),
// minus each purchase.
struct Ledger {
  bool known = false;         // a balance has been read since the store opened
  int balance = 0;            // what the store must hold
  std::multiset<int> owed;    // rewards asked and earned, not yet credited
  int unmatchedSpend = 0;     // gold taken with no unlock for it (yet)
  std::map<int, bool> askOpen;  // per reward kind: a rewarded ad was shown and has not paid
};

// One play, from its screen (or Replay) to the next play or the menu.
struct Play {
  bool open = false;
  bool won = false;
  int ends = 0;              // end screens
  int kept = 0;              // wins kept as the pause's Home or Restart left the gold lap
  bool leftByPause = false;  // the pause panel's Home or Restart: the play is abandoned
  double since = 0;
};

// --- the journey

class Journey {
 public:
  Journey(uint64_t seed, BundleServer& server, std::string storage, std::string recordings,
          const JourneySettings& settings)
      : seed_(seed), rng_(seed), server_(server), storage_(std::move(storage)), recordings_(std::move(recordings)),
        settings_(settings) {
    report_.seed = seed;
  }

  JourneyReport Run() {
    std::filesystem::remove_all(storage_);
    std::filesystem::create_directories(storage_);
    scriptedAds_ = Chance(0.7);
    // A quarter of the journeys download in wall time, so a transfer spans frames and the
    // player can leave the panel mid-way; their logs depend on the wall clock.
    wallClockDownloads_ = Chance(0.25);
    // A third import recordings, drawn apart so the other journeys keep their roads.
    imports_ = std::mt19937_64(seed_ ^ 0x6d696e65u)() % 3 == 0;
    report_.deterministic = !wallClockDownloads_ && !imports_;
    adScript_ = DrawAdScript(rng_);
    device_ = Chance(0.8) ? "desktop" : "phone";
    Note(std::string("boot: ") + device_ + ", " + (scriptedAds_ ? "scripted ads" : "simulated ads") +
         (wallClockDownloads_ ? ", downloads in wall time" : "") + (imports_ ? ", imports recordings" : ""));
    if (Boot() && UntilMenu()) {
      for (int i = 0; i < settings_.steps && Ok() && Time::time() < settings_.maxGameSeconds; ++i) {
        Step();
        Check();
      }
      if (Ok()) GoHome();
      if (Ok()) Restart("the journey's end");
    }
    report_.gameSeconds = Time::time() + before_;
    Shutdown();
    report_.ok = failure_.empty();
    report_.failure = failure_;
    report_.downloads = server_.AllRequests() - requestsAtStart_;
    return std::move(report_);
  }

 private:
  // --- world

  bool Boot() {
    testing::PrepareWorld(device_, storage_, server_.Url(), seed_ + boots_);
    Time::SetFixedStep(true);  // ads answer on the frames' time; downloads end in their frame
    std::string error;
    if (scriptedAds_) {
      auto scripted = std::make_unique<ScriptedAdNetwork>();
      if (!scripted->Parse(adScript_, "the journey's ad script", error)) return Fail("ad script: " + error);
      AdSdk::Use(std::move(scripted));
    } else if (!AdSdk::Select("simulated", seed_ + boots_, error)) {
      return Fail("simulated ads: " + error);
    }
    if (wallClockDownloads_) Time::SetFixedStep(false);  // the ad network has read it
    ++boots_;
    seenEvents_ = 0;
    ledger_.known = false;
    if (!testing::LoadGamePlay(root_, error)) return Fail("the screen set: " + error);
    if (requestsAtStart_ < 0) requestsAtStart_ = server_.AllRequests();
    return true;
  }

  void Shutdown() {
    ReadEvents();
    before_ += Time::time();
    testing::CloseWorld(root_);
  }

  // The app killed and started again on the same storage: whatever was on screen is gone,
  // what the store holds stays.
  void Restart(const std::string& why) {
    Note("restart (" + why + ")");
    Shutdown();
    play_ = Play{};
    ledger_.owed.clear();  // a flight that had not landed pays nothing: its coins never counted
    ledger_.askOpen.clear();
    if (Boot() && UntilMenu()) CheckMenuShowsStore();
  }

  void Frame() {
    AppPause::RunFrame(root_.get(), Time::kFixedStep);
    ++frames_;
    ReadEvents();
  }
  void Frames(int n) {
    for (int i = 0; i < n && Ok(); ++i) Frame();
  }
  void RunFor(double seconds) { Frames(static_cast<int>(seconds * 60)); }

  // The start-up loading, up to 30 s of game time (with downloads in wall time, whose frames
  // race through the catalogue's fetch, up to 5 s of wall time too).
  bool UntilMenu() {
    const auto wallEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; Ok(); ++i) {
      if (i >= 60 * 30 && (!wallClockDownloads_ || std::chrono::steady_clock::now() > wallEnd)) break;
      if (i >= 60 * 30) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (LoaderManager::instance && LoaderManager::instance->IsStartupDone()) return true;
      Vec2 close;  // the start-up ad, closed with its button once it shows one
      if (AdSdk::CloseTarget(close)) {
        Press(close, 1);
        continue;
      }
      Frame();
    }
    return Fail("stranded: the start-up loading never brought the menu (" + Where() + ")");
  }

  // --- the player's road

  void Step() {
    serveNow_ = DrawServe();
    server_.Set(serveNow_);
    if (AdSdk::IsShowingFullScreen()) return AdStep();
    if (Playing()) return PlayStep();
    const double r = Uniform();
    if (r < 0.45) return ClickSomething();
    if (r < 0.60) return ChooseLevel();
    if (r < 0.72) return Wait(Uniform(0.2, 4));
    if (r < 0.77) return Minimise();
    if (r < 0.81) return PressKey();
    if (r < 0.86) return TapAnywhere();
    if (r < 0.88) return Restart("killed");
    if (r < 0.94 && !autoplaying_) return Autoplay();
    if (r < 0.97 && imports_) return DropRecording();
    Wait(Uniform(0, 0.2));
  }

  Serve DrawServe() {
    const double r = Uniform();
    if (r < 0.62) return Serve::Bundle;
    const Serve faults[] = {Serve::NotFound, Serve::ServerError, Serve::Drop,         Serve::NotABundle,
                            Serve::Stall,    Serve::StallThenDrop, Serve::Slowly};
    return faults[Int(0, 6)];
  }

  void AdStep() {
    Vec2 close;
    if (!scriptedAds_ && AdSdk::CloseTarget(close) && Chance(0.6)) {
      Note("closes the ad");
      return Press(close, Int(1, 6));
    }
    Wait(Uniform(0.2, 3));
  }

  // A play: the built-in player takes it (most plays are then won), or random taps lose it;
  // now and then the player stops, pauses, or leaves the app.
  void PlayStep() {
    // A paused play waits for its player: the pause panel's buttons.
    if (Time::deltaTime() == 0 && Chance(0.6)) return ClickSomething();
    const double r = Uniform();
    if (r < 0.30 && !autoplaying_) return Autoplay();
    if (r < 0.31 && autoplaying_) {
      Note("the player stops playing");
      Autoplayer::Reset();
      autoplaying_ = false;
      return;
    }
    if (r < 0.38) return Minimise();
    if (r < 0.48 && !autoplaying_) return TapAnywhere();
    if (r < 0.52) return ClickSomething();
    Wait(autoplaying_ ? Uniform(5, 30) : Uniform(0.5, 4));
  }

  void Autoplay() {
    const Autoplayer::Style styles[] = {Autoplayer::Style::Perfect, Autoplayer::Style::Perfect,
                                        Autoplayer::Style::Human, Autoplayer::Style::Keys};
    const int pick = Int(0, 3);
    Note(std::string("the built-in player plays ") + (pick < 2 ? "perfect" : pick == 2 ? "human" : "keys"));
    Autoplayer::Install(styles[pick]);
    autoplaying_ = true;
  }

  // A press on a random button that a touch there would press now, held a random while; now
  // and then pressed twice in a row.
  void ClickSomething() {
    const auto buttons = UsableButtons();
    if (buttons.empty()) return Wait(Uniform(0.1, 1));
    Button* button = buttons[Int(0, static_cast<int>(buttons.size()) - 1)];
    const std::string name = button->gameObject()->Path();
    const Vec2 pixel = Centre(*button->gameObject());
    Note("clicks " + name + " (" + button->binding + ")");
    Press(pixel, Int(1, 10));
    if (Chance(0.08)) {
      Note("and again at once");
      Press(pixel, 1);
    }
    Frames(Int(0, 30));
  }

  // A level's play button, with the list scrolled to its row: built in, or one to download.
  void ChooseLevel() {
    if (!LevelManager::instance || !AtMenu()) return Wait(0.1);
    int level = Chance(0.35) ? 1 : Int(2, Chance(0.6) ? 4 : 20);
    const auto& mine = LevelManager::instance->lstLevelMine;
    if (!mine.empty() && Chance(0.4)) level = mine[Int(0, static_cast<int>(mine.size()) - 1)];
    for (InfoLevel* row : LevelManager::instance->lstLevel) {
      if (row->idLevel != level || !row->gameObject()->activeInHierarchy()) continue;
      GameObject* list = root_->Find("Canvas/GAMEMENU/ListArea/List");
      if (auto* scroll = list ? list->GetComponent<ScrollList>() : nullptr) {
        scroll->SetScroll(-row->transform()->anchoredPosition.y - 20);
      }
      Frame();
      GameObject* play = row->gameObject()->Find("ButtonPlay");
      if (!play) return Wait(0.1);
      Note("chooses level " + std::to_string(level) + (Saved(level) ? " (saved)" : "") + ", server " +
           NameOf(serveNow_));
      Press(Centre(*play), Int(1, 4));
      return Frames(Int(10, 40));
    }
    Wait(0.1);
  }

  // A file dropped on the window: mostly a recording, now and then one that is none; the
  // player watches the panel a while (the analysis runs on the wall clock) or goes on at once.
  void DropRecording() {
    const bool tune = Chance(0.75);
    Note(tune ? "drops a recording on the window" : "drops a file that is no recording");
    Input::QueueDrop(recordings_ + (tune ? "/tune.wav" : "/words.wav"));
    if (Chance(0.3)) return Frames(Int(1, 30));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Int(100, 5000));
    Frames(2);
    while (Ok() && LevelImport::instance && LevelImport::instance->IsListening() && std::chrono::steady_clock::now() < end) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  void Wait(double seconds) {
    const int n = std::max(1, static_cast<int>(seconds * 60));
    Note("waits " + std::to_string(n) + " frames");
    Frames(n);
  }

  void Minimise() {
    const int away = Int(1, 240);
    Note("minimises the window for " + std::to_string(away) + " frames");
    Input::QueueFocus(false);
    Frames(away);
    Input::QueueFocus(true);
    Frames(Int(1, 20));
  }

  void PressKey() {
    const int keys[] = {Input::kKeyEscape, Input::kKeySpace, '\r', 'f', 'j'};
    const int key = keys[Int(0, 4)];
    Note("presses key " + std::to_string(key));
    Input::QueueKey(key, true);
    Frames(Int(1, 5));
    Input::QueueKey(key, false);
    Frames(Int(1, 20));
  }

  void TapAnywhere() {
    const Vec2 pixel{static_cast<float>(Uniform(0, Screen::width())), static_cast<float>(Uniform(0, Screen::height()))};
    Note("taps at " + std::to_string(static_cast<int>(pixel.x)) + "," + std::to_string(static_cast<int>(pixel.y)));
    Press(pixel, Int(1, 8));
    Frames(Int(0, 20));
  }

  // A press and, `held` frames later, its release, with the mouse (the finger on a phone).
  void Press(Vec2 pixel, int held) {
    Input::QueueMouseButton(true, pixel);
    Frames(held);
    Input::QueueMouseButton(false, pixel);
    Frame();
  }

  // The way home a stuck player takes: the player stops, and every button that leads out is
  // pressed as it shows; a play waiting for its start is started and left to be lost. The
  // menu must come within a bound.
  void GoHome() {
    // Half the time a player who is playing plays on to the end first.
    const bool playOn = autoplaying_ && Chance(0.5);
    Note(playOn ? "plays on, then goes home" : "goes home");
    if (autoplaying_ && !playOn) {
      Autoplayer::Reset();
      autoplaying_ = false;
    }
    static const std::set<std::string> outs = {
        "GamePlayManager.Button_X",       "GamePlayManager.Home_Click",     "LoaderManager.LoadABBackHome",
        "ModeController.Close_Click",     "SettingManager.Button_X_Click",  "RateManager.ButtonRateLater_Click",
        "CalibrationManager.Button_Back", "SpawnNode.ButtonStart_Click",    "PauseManager.Button_Home",
        "LoaderManager.LoadABCancel",     "LevelImport.Button_Close_Click", "LevelDelete.Button_Keep_Click"};
    for (int i = 0; i < 60 * 240 && Ok(); ++i) {
      if (Settled()) return CheckMenuShowsStore();
      // The play is over, or has gone on long enough (an endless mode never ends).
      if (autoplaying_ && ((!Playing() && play_.ends > 0) || i == 60 * 120)) {
        Autoplayer::Reset();
        autoplaying_ = false;
      }
      Vec2 close;
      if (AdSdk::CloseTarget(close)) {
        Press(close, 1);
        continue;
      }
      if (i % 30 == 0 && !AdSdk::IsShowingFullScreen()) {  // an ad covers the screen
        for (Button* button : UsableButtons()) {
          if (!outs.count(button->binding)) continue;
          Press(Centre(*button->gameObject()), 1);
          break;
        }
      }
      Frame();
    }
    if (Ok()) Fail("stranded: no way back to the menu within 240 s (" + Where() + ")");
  }

  // --- what is on screen

  std::vector<Button*> UsableButtons() const {
    std::vector<Button*> out;
    Collect(root_.get(), out);
    return out;
  }
  static void Collect(GameObject* o, std::vector<Button*>& out) {
    if (!o->activeSelf()) return;
    if (Button* b = o->GetComponent<Button>(); b && UiInput::IsUsable(*b)) {
      if (UiInput::ButtonAt(CentreWorld(*o)) == b) out.push_back(b);
    }
    for (const auto& child : o->children()) Collect(child.get(), out);
  }
  static Vec2 CentreWorld(const GameObject& o) {
    const RectTransform& r = o.rect();
    return r.WorldMatrix().Apply(r.RectMin() + r.Size() * 0.5f);
  }
  static Vec2 Centre(const GameObject& o) { return Screen::WorldToScreen(CentreWorld(o)); }

  static bool Active(const GameObject* o) { return o && o->activeInHierarchy(); }
  static bool Playing() {
    return SpawnNode::instance && SpawnNode::instance->isGameRuning && !AdSdk::IsShowingFullScreen();
  }
  static bool AtMenu() {
    const LoaderManager* loader = LoaderManager::instance;
    return loader && loader->IsStartupDone() && Active(loader->GAMEMENU) && !loader->gameObject()->activeSelf() &&
           !Active(loader->PLAY) && !Active(loader->GAMEPLAY);
  }
  // The menu with nothing moving over it: no reveal, flight, popup or ad.
  static bool Settled() {
    if (!AtMenu() || AdSdk::IsShowingFullScreen()) return false;
    const GameMenuManager* menu = GameMenuManager::instance;
    if (menu && (Active(menu->REWARD) || Active(menu->MODE) || Active(menu->SETTING) || Active(menu->RATE))) return false;
    if (GameManager::instance && Active(GameManager::instance->ErrorConnect)) return false;
    if (LevelImport::instance && Active(LevelImport::instance->Panel)) return false;
    if (LevelDelete::instance && Active(LevelDelete::instance->gameObject())) return false;
    return !Active(LoaderManager::instance->RANKSHOW);
  }
  std::string Where() const {
    std::string out = "buttons:";
    for (Button* b : UsableButtons()) out += " " + b->binding;
    if (AdSdk::IsShowingFullScreen()) out += "; an ad is up";
    if (Playing()) out += "; a play runs";
    return out;
  }
  bool Saved(int level) const { return Files::Exists("datalevel_" + std::to_string(level)); }

  // --- checks

  bool Ok() const { return failure_.empty(); }
  bool Fail(const std::string& what) {
    if (failure_.empty()) failure_ = what;
    return false;
  }

  void ReadEvents() {
    const auto& events = EventLog::Captured();
    for (; seenEvents_ < events.size() && Ok(); ++seenEvents_) {
      const nlohmann::json& e = events[seenEvents_];
      report_.eventLog += e.dump() + "\n";
      OnEvent(e);
    }
  }

  void OnEvent(const nlohmann::json& e) {
    const std::string ev = e.value("ev", "");
    const double t = e.value("t", 0.0);
    Count(ev, e);
    if (ev == "balance") return OnBalance(e.value("gold", 0));
    if (ev == "unlock") {
      unlocked_.insert({e.value("level", 0), e.value("mode", 0)});
      if (e.value("by", "") == "gold") ledger_.unmatchedSpend -= Price(e.value("level", 0), e.value("mode", 0));
      return;
    }
    if (ev == "ad") return OnAd(e);
    if (ev == "screen") {
      const std::string name = e.value("name", "");
      if (name == "play") openPlay(t);
      if (name == "menu") closePlay();
      return;
    }
    if (ev == "click" && EndsWith(e.value("path", ""), "/Replay")) return openPlay(t);
    if (ev == "win" || ev == "lost" || ev == "end") Note("(" + ev + ")");
    if (ev == "win") play_.won = true;
    if (ev == "lost" && play_.won) Fail("a won play was lost (t=" + std::to_string(t) + ")");
    if (ev == "end") e.value("by", "") == "pause" ? OnKept(e) : OnEnd(e);
    // The pause panel's Home and Restart abandon the play; a won one (in its gold lap) is kept
    // first. Restart sets up a play of its own.
    if (ev == "pause" && (e.value("op", "") == "home" || e.value("op", "") == "restart")) {
      const std::string op = e.value("op", "");
      if (play_.ends > 0) Fail("a play that had its end screen was left from the pause too");
      if (play_.won && play_.kept == 0) Fail("the pause's " + op + " lost a won play's stars and gold");
      play_.leftByPause = true;
      if (op == "restart") openPlay(t);
    }
    if (ev == "download" && e.value("op", "") == "start") {
      const int level = e.value("level", 0);
      if (savedBefore_.count(level)) Fail("level " + std::to_string(level) + " was downloaded again though saved");
    }
    if (ev == "favourite") favourites_[e.value("level", 0)] = e.value("on", false);
  }

  // The roads' coverage: the events that tell where a journey went.
  void Count(const std::string& ev, const nlohmann::json& e) {
    static const std::set<std::string> counted = {"end", "win", "lost", "continue", "gift", "unlock", "download",
                                                  "rank", "screen", "favourite", "setting", "import", "mine"};
    if (!counted.count(ev)) return;
    std::string key = ev;
    for (const char* field : {"op", "by", "name"}) {
      if (e.contains(field) && e[field].is_string()) key += " " + e[field].get<std::string>();
    }
    ++report_.seen[key];
  }

  void OnBalance(int gold) {
    if (gold < 0) Fail("the balance is negative: " + std::to_string(gold));
    if (!ledger_.known) {
      // The store opened: a fresh one holds 0, a reopened one what it held when the app went.
      if (gold != ledger_.balance) {
        Fail("the store opened with " + std::to_string(gold) + " gold, not the " + std::to_string(ledger_.balance) +
             " it held");
      }
      ledger_.known = true;
      ledger_.balance = gold;
      return;
    }
    const int delta = gold - ledger_.balance;
    ledger_.balance = gold;
    if (delta < 0) {
      ledger_.unmatchedSpend += -delta;
      return;
    }
    if (delta == 0) return;  // a play's flight of no gold
    auto owed = ledger_.owed.find(delta);
    if (owed == ledger_.owed.end()) {
      std::string list;
      for (int o : ledger_.owed) list += " " + std::to_string(o);
      Fail("the balance rose by " + std::to_string(delta) + " with no such reward owed (owed:" + list + ")");
      return;
    }
    ledger_.owed.erase(owed);
  }

  void OnAd(const nlohmann::json& e) {
    if (e.value("format", "") != "rewarded") return;
    const std::string op = e.value("op", "");
    const int kind = e.value("kind", -1);
    if (op == "show") ledger_.askOpen[kind] = true;
    if (op != "earned") return;
    if (!ledger_.askOpen[kind]) Fail("a reward of kind " + std::to_string(kind) + " was paid with no ask open");
    ledger_.askOpen[kind] = false;
    if (kind == 1 || kind == 3) ledger_.owed.insert(100);
  }

  void OnEnd(const nlohmann::json& e) {
    ++play_.ends;
    ++report_.plays;
    if (!play_.open) Fail("an end screen with no play");
    if (play_.ends > 1) Fail("a second end screen for one play");
    if (play_.leftByPause) Fail("an end screen for a play left from the pause");
    const int gold = e.value("gold", 0), stars = e.value("stars", 0);
    if (gold > 0) ledger_.owed.insert(gold);
    if (stars == 3) threeStars_.insert({e.value("level", 0), e.value("mode", 0)});
  }

  // A won play left from its gold lap by the pause: its stars and gold, kept once.
  void OnKept(const nlohmann::json& e) {
    if (!play_.won) Fail("a play that was not won was kept as won");
    if (play_.kept + play_.ends > 0) Fail("a won play was kept twice, or after its end screen");
    ++play_.kept;
    const int gold = e.value("gold", 0);
    if (gold > 0) ledger_.owed.insert(gold);
    if (e.value("stars", 0) == 3) threeStars_.insert({e.value("level", 0), e.value("mode", 0)});
  }

  void openPlay(double t) {
    closePlay();
    play_ = Play{};
    play_.open = true;
    play_.since = t;
  }
  // A won play's stars and gold are never lost: it had its end screen or was kept.
  void closePlay() {
    if (play_.open && play_.won && play_.ends == 0 && play_.kept == 0 && Ok()) {
      Fail("a won play was left without its end screen");
    }
    play_ = Play{};
  }

  // After every step.
  void Check() {
    if (!Ok()) return;
    DataManager* data = DataManager::instance;
    if (!data) return;
    const int stored = data->Get_Money_Gold();
    if (ledger_.known && stored != ledger_.balance) {
      Fail("the store holds " + std::to_string(stored) + " gold, the last balance noted was " +
           std::to_string(ledger_.balance));
    }
    if (ledger_.unmatchedSpend != 0) {
      Fail(std::to_string(ledger_.unmatchedSpend) + " gold was taken (or given back) with no unlock to match");
    }
    for (const auto& [level, mode] : threeStars_) {
      if (data->GetLevel_BestStar_Mode(level, mode) != 3) {
        Fail("level " + std::to_string(level) + " mode " + std::to_string(mode) + " lost its three stars in the store");
      }
    }
    for (const auto& [level, mode] : unlocked_) {
      if (data->GetLevel_Mode(level, mode) != 1) {
        Fail("level " + std::to_string(level) + " mode " + std::to_string(mode) + " was unlocked and is locked again");
      }
    }
    CheckBundles();
    CheckMine();
    if (Settled()) CheckMenuShowsStore();
  }

  // Every saved bundle is the one the server holds, byte for byte.
  void CheckBundles() {
    savedBefore_.clear();
    for (int level = 2; level <= 20; ++level) {
      const std::string name = "datalevel_" + std::to_string(level);
      if (!Files::Exists(name)) continue;
      savedBefore_.insert(level);
      if (ReadFile(Files::PathOf(name)) != server_.Bundle(name)) Fail("the saved " + name + " is not the bundle served");
    }
  }

  // The player's levels: a bundle for every level listed, none for a level not listed (a cancel,
  // a refusal or a kill mid-analysis saves nothing), and a row for each once the list is built.
  void CheckMine() {
    std::set<int> files, listed, rows;
    for (const auto& entry : std::filesystem::directory_iterator(storage_)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(PlayerLevels::kPrefix)) files.insert(std::atoi(name.c_str() + std::strlen(PlayerLevels::kPrefix)));
    }
    for (const InfoDataLevel& level : PlayerLevels::List()) listed.insert(level.idLevel);
    if (files != listed) Fail("the player's levels on disk are not those of their list");
    if (!LevelManager::instance || !LevelManager::isLoadDone) return;
    for (const InfoLevel* row : LevelManager::instance->lstLevel) {
      if (PlayerLevels::IsMine(row->idLevel)) rows.insert(row->idLevel);
    }
    if (rows != listed) Fail("the menu's rows of the player's levels are not those of their list");
  }

  // The menu at rest shows the store: the balance, each row's rank markers and favourite.
  void CheckMenuShowsStore() {
    if (!Ok() || !DataManager::instance || !LevelManager::instance) return;
    // A reward still owed once the menu rests has been lost.
    if (!ledger_.owed.empty() && !Active(GameMenuManager::instance ? GameMenuManager::instance->REWARD : nullptr)) {
      std::string list;
      for (int o : ledger_.owed) list += " " + std::to_string(o);
      return void(Fail("rewards earned were never credited:" + list));
    }
    DataManager& data = *DataManager::instance;
    if (data.tmpMoneyGold && data.tmpMoneyGold->text != std::to_string(data.Get_Money_Gold())) {
      return void(Fail("the menu shows " + data.tmpMoneyGold->text + " gold, the store holds " +
                       std::to_string(data.Get_Money_Gold())));
    }
    std::vector<InfoLevel*> rows;
    CollectRows(root_.get(), rows);
    for (const InfoLevel* row : rows) {
      for (size_t k = 0; k < row->lstRank.size(); ++k) {
        const int mode = static_cast<int>(k) + 1;
        const bool stored = data.GetLevel_BestStar_Mode(row->idLevel, mode) == 3;
        const bool shown = row->lstRank[k]->color == row->clRankOn;
        if (stored != shown) {
          return void(Fail("level " + std::to_string(row->idLevel) + " mode " + std::to_string(mode) +
                           ": the menu's rank marker is " + (shown ? "lit" : "dark") + ", the store " +
                           (stored ? "holds three stars" : "holds none")));
        }
      }
      if (row->isFAV != (data.GetLevel_Fav(row->idLevel) == 1)) {
        return void(Fail("level " + std::to_string(row->idLevel) + ": the menu's favourite differs from the store"));
      }
    }
  }
  static void CollectRows(GameObject* o, std::vector<InfoLevel*>& out) {
    if (auto* row = o->GetComponent<InfoLevel>(); row && row->idLevel > 0) out.push_back(row);
    for (const auto& child : o->children()) CollectRows(child.get(), out);
  }

  static int Price(int level, int mode) {
    const InfoDataLevel* entry = DataManager::LevelOf(level);
    if (!entry || mode < 1 || mode > 4) return 0;
    return entry->lstPrice[mode - 1];
  }
  static bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }

  // --- reports

  void Note(const std::string& what) {
    char t[32];
    std::snprintf(t, sizeof t, "t=%.2f ", Time::time() + before_);
    report_.road.push_back(t + what);
  }
  double Uniform(double lo = 0, double hi = 1) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(double p) { return Uniform() < p; }

  uint64_t seed_;
  std::mt19937_64 rng_;
  BundleServer& server_;
  std::string storage_;
  std::string recordings_;  // where the files to drop are
  JourneySettings settings_;
  JourneyReport report_;
  std::string failure_;

  bool scriptedAds_ = true;
  bool wallClockDownloads_ = false;
  bool imports_ = false;
  std::string adScript_;
  std::string device_;
  Serve serveNow_ = Serve::Bundle;
  int boots_ = 0;
  int requestsAtStart_ = -1;
  int64_t frames_ = 0;
  double before_ = 0;  // game seconds of the boots before this one
  bool autoplaying_ = false;
  std::unique_ptr<GameObject> root_;

  size_t seenEvents_ = 0;
  Ledger ledger_;
  Play play_;
  std::set<std::pair<int, int>> threeStars_, unlocked_;
  std::set<int> savedBefore_;
  std::map<int, bool> favourites_;
};

}  // namespace

// --- Explorer

Explorer::Explorer() : server_(std::make_unique<BundleServer>(true)) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tiles-journeys-XXXXXX").string();
  if (char* made = ::mkdtemp(pattern.data())) scratch_ = made;
  recordings_ = scratch_ + "/recordings";
  std::filesystem::create_directories(recordings_);
  testing::WriteRecording(recordings_ + "/tune.wav", 25);
  testing::WriteNotAudio(recordings_ + "/words.wav");
}

Explorer::~Explorer() {
  std::error_code ec;
  std::filesystem::remove_all(scratch_, ec);
}

JourneyReport Explorer::Run(uint64_t seed, const JourneySettings& settings) {
  // One storage path for every journey: the logs of two runs of a seed name the same files.
  const std::string storage = scratch_ + "/storage";
  JourneyReport first = Journey(seed, *server_, storage, recordings_, settings).Run();
  if (!first.ok || !settings.checkReplay || !first.deterministic) return first;
  const JourneyReport second = Journey(seed, *server_, storage, recordings_, settings).Run();
  if (second.eventLog != first.eventLog) {
    first.ok = false;
    std::istringstream a(first.eventLog), b(second.eventLog);
    std::string la, lb;
    int line = 1;
    while (std::getline(a, la) && std::getline(b, lb) && la == lb) ++line;
    first.failure = "the same seed gave another event log, from line " + std::to_string(line) + ":\n  first:  " + la +
                    "\n  second: " + lb;
  }
  return first;
}

std::string JourneyReport::Describe(bool withRoad) const {
  std::ostringstream out;
  out << "journey seed " << seed << (ok ? " held" : " broke: " + failure) << "\n";
  if (!ok || withRoad) {
    out << "the road (replay: explore --seed " << seed << "):\n";
    for (const auto& step : road) out << "  " << step << "\n";
  }
  if (!ok) {
    // The last events, where the log does not say the journey's own steps.
    std::vector<std::string> lines;
    std::istringstream log(eventLog);
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    out << "the last events:\n";
    for (size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i) out << "  " << lines[i] << "\n";
  }
  return out.str();
}

}  // namespace tiles::journeys
