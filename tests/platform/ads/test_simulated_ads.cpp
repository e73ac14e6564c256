// The simulated ad network with its real worker thread: answers raised on that thread and
// carried to the main thread by the executor, seeded outcomes, a thread that is not there, and
// the drawn full-screen ad and banner with the input they hold. Run under ThreadSanitizer too.
// Labels: threads (the simulated network answers on its own worker thread).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/AppPause.h"
#include "platform/EngineReset.h"
#include "platform/FrameLoop.h"
#include "platform/InputStages.h"
#include "platform/ads/AdFormats.h"
#include "platform/ads/AdSdk.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Fonts.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/SpriteCache.h"
#include "platform/scene/GameObject.h"

namespace tiles::testing {
namespace {

using Clock = std::chrono::steady_clock;

class SimulatedAds : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    ResetEngineState();
    Screen::SetDevice("desktop");
    SpriteCache::SetDirectory(std::string(TILES_BINARY_DIR) + "/data/sprites");
    root = std::make_unique<GameObject>("Root");
    InstallInputStages(*root);
  }
  void TearDown() override {
    root.reset();
    FrameLoop::ClearStages();
    ResetEngineState();
  }

  SimulatedAdNetwork& Use(SimulatedAdNetwork::Settings settings) {
    auto network = std::make_unique<SimulatedAdNetwork>(settings);
    SimulatedAdNetwork& ref = *network;
    AdSdk::Use(std::move(network));
    return ref;
  }
  static SimulatedAdNetwork::Settings Fast(double failRate = 0) {
    SimulatedAdNetwork::Settings s;
    s.minLatencyMs = 2;
    s.maxLatencyMs = 20;
    s.failRate = failRate;
    s.seed = 7;
    return s;
  }
  void Frame() { FrameLoop::RunFrame(root.get(), Time::kFixedStep); }
  // Frames (1 ms of wall time apart) until `done`. The limit only ends a wait that would never
  // end: the worker's answers come in wall time, late on a loaded machine.
  template <class Done>
  bool Until(Done done) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!done() && Clock::now() < end) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // A rewarded ad, with what it has told so far.
  struct WatchedAd {
    RewardedAd ad{"unit"};
    std::atomic<bool> presented{false}, earned{false}, closed{false};
    double shownAt = 0;  // the game time of the show
  };
  void Load(WatchedAd& watched) {
    std::atomic<bool> loaded{false};
    watched.ad.OnAdLoaded = [&] { loaded = true; };
    watched.ad.OnAdPresented = [&] { watched.presented = true; };
    watched.ad.OnUserEarnedReward = [&](const AdReward&) { watched.earned = true; };
    watched.ad.OnAdClosed = [&] { watched.closed = true; };
    watched.ad.LoadAd(AdRequest{});
    ASSERT_TRUE(Until([&] { return loaded.load(); }));
  }
  // Loaded and shown. The ad counts down from its show, frame by frame; the presented event
  // comes from the worker in wall time, so the frames until it are as many as the machine's
  // load makes them: count the ad's time from `shownAt`, never from the event.
  void LoadAndShow(WatchedAd& watched) {
    ASSERT_NO_FATAL_FAILURE(Load(watched));
    watched.shownAt = Time::time();
    watched.ad.Show();
    ASSERT_TRUE(Until([&] { return watched.presented.load(); }));
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // A press and release at `pixel` through the input layer.
  void Tap(Vec2 pixel) {
    Input::QueueMouseButton(true, pixel);
    Input::QueueMouseButton(false, pixel);
    Frames(3);
  }

  std::unique_ptr<GameObject> root;
};

TEST(AdSdk, StepsHandedOverFromManyThreadsAllRunOnceOnTheMainThreadInALaterFrame) {
  ResetEngineState();
  const auto main = std::this_thread::get_id();
  int ran = 0;
  bool offMain = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        AdSdk::RunOnMainThread(&ran, [&] {
          ++ran;  // plain int: only the main thread touches it
          offMain = offMain || std::this_thread::get_id() != main;
        });
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ran, 0) << "nothing runs before the frame";
  AdSdk::Update();
  EXPECT_EQ(ran, 4000);
  EXPECT_FALSE(offMain);
  AdSdk::Update();
  EXPECT_EQ(ran, 4000);
  // A step handed over while the steps run waits for the next frame; a forgotten owner's never runs.
  AdSdk::RunOnMainThread(&ran, [&] { AdSdk::RunOnMainThread(&ran, [&] { ran += 10; }); });
  AdSdk::RunOnMainThread(&offMain, [&] { ran = -1; });
  AdSdk::Forget(&offMain);
  AdSdk::Update();
  EXPECT_EQ(ran, 4000);
  AdSdk::Update();
  EXPECT_EQ(ran, 4010);
  ResetEngineState();
}

TEST_F(SimulatedAds, LoadsAnswerOnTheWorkerThreadAndReachTheGameThroughTheExecutor) {
  Use(Fast());
  std::atomic<bool> initialised{false};
  AdSdk::Initialize([&](const InitializationStatus&) { initialised = true; });
  ASSERT_TRUE(Until([&] { return initialised.load(); }));
  InterstitialAd ad("unit");
  std::atomic<bool> onWorker{false};
  bool loadedOnMain = false;
  const auto main = std::this_thread::get_id();
  ad.OnAdLoaded = [&] {
    onWorker = std::this_thread::get_id() != main;
    AdSdk::RunOnMainThread(&ad, [&] { loadedOnMain = true; });
  };
  const auto asked = Clock::now();
  ad.LoadAd(AdRequest::Builder().AddKeyword("music").Build());
  EXPECT_FALSE(ad.IsLoaded());
  ASSERT_TRUE(Until([&] { return loadedOnMain; }));
  EXPECT_GE(Clock::now() - asked, std::chrono::milliseconds(2));
  EXPECT_TRUE(onWorker);
  EXPECT_TRUE(ad.IsLoaded());
}

// The same seed gives the same outcomes in the same order; the rate is the share that fails.
TEST_F(SimulatedAds, OutcomesFollowTheSeedAndTheFailRate) {
  auto outcomes = [&](double failRate) {
    Use(Fast(failRate));
    std::vector<std::unique_ptr<RewardedAd>> ads;
    std::atomic<int> answered{0};
    for (int i = 0; i < 40; ++i) {
      ads.push_back(std::make_unique<RewardedAd>("unit"));
      ads.back()->OnAdLoaded = [&] { ++answered; };
      ads.back()->OnAdFailedToLoad = [&](const AdError&) { ++answered; };
      ads.back()->LoadAd(AdRequest{});
    }
    EXPECT_TRUE(Until([&] { return answered == 40; }));
    std::string pattern;
    for (const auto& ad : ads) pattern += ad->IsLoaded() ? 'L' : 'F';
    return pattern;
  };
  const std::string a = outcomes(0.3), b = outcomes(0.3);
  EXPECT_EQ(a, b);
  const auto failed = std::count(a.begin(), a.end(), 'F');
  EXPECT_GT(failed, 3);
  EXPECT_LT(failed, 25);
  EXPECT_EQ(outcomes(0), std::string(40, 'L'));
  EXPECT_EQ(outcomes(1), std::string(40, 'F'));
}

// On frame time (a fixed-step run) a seed gives every answer at the same frame, however long
// the frames take on the wall clock, and the answers still come from the worker thread.
TEST_F(SimulatedAds, OnFrameTimeEachAnswerComesAtTheSameFrameHoweverFastTheFramesRun) {
  auto answers = [&](std::chrono::microseconds wallPerFrame, bool& allOnWorker) {
    SimulatedAdNetwork::Settings settings;  // the default latencies: 40 to 400 ms
    settings.failRate = 0.3;
    settings.seed = 11;
    settings.onFrameTime = true;
    Use(settings);
    const auto main = std::this_thread::get_id();
    std::atomic<int> offMain{0};
    std::vector<std::unique_ptr<RewardedAd>> ads;
    std::vector<std::string> seen;  // "frame:ad:outcome", in the order the main thread sees them
    const int64_t start = Time::frameCount();
    for (int i = 0; i < 30; ++i) {
      ads.push_back(std::make_unique<RewardedAd>("unit"));
      auto note = [&, i](char outcome) {
        offMain += std::this_thread::get_id() != main;
        AdSdk::RunOnMainThread(&ads, [&seen, start, i, outcome] {
          seen.push_back(std::to_string(Time::frameCount() - start) + ":" + std::to_string(i) + ":" + outcome);
        });
      };
      ads.back()->OnAdLoaded = [note] { note('L'); };
      ads.back()->OnAdFailedToLoad = [note](const AdError&) { note('F'); };
      ads.back()->LoadAd(AdRequest{});
    }
    for (int frame = 0; frame < 40; ++frame) {
      Frame();
      std::this_thread::sleep_for(wallPerFrame);
    }
    allOnWorker = offMain == 30;
    return seen;
  };
  bool onWorkerFast = false, onWorkerSlow = false;
  const auto fast = answers(std::chrono::microseconds(0), onWorkerFast);
  const auto slow = answers(std::chrono::microseconds(3000), onWorkerSlow);
  ASSERT_EQ(fast.size(), 30u);
  EXPECT_EQ(fast, slow);
  EXPECT_TRUE(onWorkerFast);
  EXPECT_TRUE(onWorkerSlow);
  // 40 ms is the quickest answer: not before the third frame of 1/60 s.
  EXPECT_GE(std::stoi(fast.front()), 3);
}

// A network whose thread is not there answers every ask at once with a failure: nothing waits.
TEST_F(SimulatedAds, WithoutItsThreadEveryAskFailsAtOnce) {
  auto settings = Fast();
  settings.startWorker = false;
  Use(settings);
  RewardedAd ad("unit");
  std::string failure;
  ad.OnAdFailedToLoad = [&](const AdError& e) { failure = e.message; };
  ad.LoadAd(AdRequest{});
  EXPECT_EQ(failure, "the ad network's thread is not running");
  bool showFailed = false;
  ad.OnAdFailedToShow = [&](const AdError&) { showFailed = true; };
  ad.Show();
  EXPECT_TRUE(showFailed);
}

// Where the build has no threads (a web page), the answers wait for their time and a frame:
// no load answers within the frame that asked it nor before its latency, each answers on the
// main thread, and the seeded outcomes are those of the worker.
TEST_F(SimulatedAds, OnTheMainThreadAnswersComeInTheFramesAfterTheirLatency) {
  auto settings = Fast(0.3);
  settings.minLatencyMs = settings.maxLatencyMs = 30;
  settings.onMainThread = true;
  Use(settings);
  const auto main = std::this_thread::get_id();
  std::vector<std::unique_ptr<RewardedAd>> ads;
  int answered = 0;
  bool offMain = false;
  for (int i = 0; i < 40; ++i) {
    ads.push_back(std::make_unique<RewardedAd>("unit"));
    const auto answer = [&] {
      ++answered;
      offMain = offMain || std::this_thread::get_id() != main;
    };
    ads.back()->OnAdLoaded = answer;
    ads.back()->OnAdFailedToLoad = [answer](const AdError&) { answer(); };
    ads.back()->LoadAd(AdRequest{});
  }
  const auto asked = Clock::now();
  Frame();
  if (Clock::now() - asked < std::chrono::milliseconds(30)) {
    EXPECT_EQ(answered, 0);
  }
  ASSERT_TRUE(Until([&] { return answered == 40; }));
  EXPECT_FALSE(offMain);
  std::string pattern;
  for (const auto& ad : ads) pattern += ad->IsLoaded() ? 'L' : 'F';
  settings.onMainThread = false;
  Use(settings);
  std::vector<std::unique_ptr<RewardedAd>> onWorker;
  std::atomic<int> workerAnswered{0};
  for (int i = 0; i < 40; ++i) {
    onWorker.push_back(std::make_unique<RewardedAd>("unit"));
    onWorker.back()->OnAdLoaded = [&] { ++workerAnswered; };
    onWorker.back()->OnAdFailedToLoad = [&](const AdError&) { ++workerAnswered; };
    onWorker.back()->LoadAd(AdRequest{});
  }
  ASSERT_TRUE(Until([&] { return workerAnswered == 40; }));
  std::string workerPattern;
  for (const auto& ad : onWorker) workerPattern += ad->IsLoaded() ? 'L' : 'F';
  EXPECT_EQ(pattern, workerPattern);
}

// A full-screen ad on the main thread runs as on the worker: presented, earned, closed.
TEST_F(SimulatedAds, OnTheMainThreadARewardedAdIsWatchedToItsReward) {
  auto settings = Fast();
  settings.onMainThread = true;
  settings.rewarded = {0.5, 1.0};
  Use(settings);
  WatchedAd watched;
  ASSERT_NO_FATAL_FAILURE(LoadAndShow(watched));
  ASSERT_TRUE(Until([&] { return watched.earned.load(); }));
  EXPECT_FALSE(watched.closed);
}

TEST_F(SimulatedAds, NoEventOfADestroyedAdRuns) {
  Use(Fast());
  std::atomic<int> events{0};
  for (int i = 0; i < 20; ++i) {
    auto ad = std::make_unique<InterstitialAd>("unit");
    ad->OnAdLoaded = [&] { ++events; };
    ad->OnAdFailedToLoad = [&](const AdError&) { ++events; };
    ad->LoadAd(AdRequest{});
    ad.reset();  // while its load is on the worker
  }
  std::atomic<int> completions{0};
  AppOpenAd::Load("unit", ScreenOrientation::Portrait, AdRequest{},
                  [&](std::shared_ptr<AppOpenAd>, const AdError*) { ++completions; });
  ASSERT_TRUE(Until([&] { return completions == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  Frames(2);
  EXPECT_EQ(events, 0);
}

// The full-screen ad holds the input: a tap meant for the game goes nowhere; the close button
// shows after a few seconds; a rewarded ad closed before its end earns nothing.
TEST_F(SimulatedAds, AFullScreenAdHoldsTheInputAndEarnsOnlyWhenWatchedToTheEnd) {
  SimulatedAdNetwork& network = Use(Fast());
  for (bool watch : {false, true}) {
    WatchedAd watched;
    ASSERT_NO_FATAL_FAILURE(LoadAndShow(watched));
    auto& earned = watched.earned;
    auto& closed = watched.closed;
    EXPECT_TRUE(AdSdk::IsShowingFullScreen());
    EXPECT_TRUE(Input::IsCaptured());
    Input::QueueMouseButton(true, {360, 640});
    Frame();
    EXPECT_FALSE(Input::GetMouseButton(0)) << "the game sees no press";
    Input::QueueKey('d', true);
    Frame();
    EXPECT_FALSE(Input::GetKey('d')) << "nor a key";
    Input::QueueKey('d', false);
    Input::QueueMouseButton(false, {360, 640});
    Frame();
    Vec2 close;
    EXPECT_FALSE(AdSdk::CloseTarget(close));
    while (Time::time() - watched.shownAt < (watch ? 8.1 : 3.1)) Frame();
    ASSERT_TRUE(network.overlay().IsOpen());
    network.CloseFullScreen();
    ASSERT_TRUE(Until([&] { return closed.load(); }));
    EXPECT_EQ(earned.load(), watch);
    EXPECT_FALSE(AdSdk::IsShowingFullScreen());
    EXPECT_FALSE(Input::IsCaptured());
  }
}

TEST_F(SimulatedAds, TheCloseButtonClosesTheAdWhenTapped) {
  Use(Fast());
  InterstitialAd ad("unit");
  std::atomic<bool> loaded{false}, closed{false};
  ad.OnAdLoaded = [&] { loaded = true; };
  ad.OnAdClosed = [&] { closed = true; };
  ad.LoadAd(AdRequest{});
  ASSERT_TRUE(Until([&] { return loaded.load(); }));
  ad.Show();
  Frames(60);
  Tap({700, 1260});  // where the close button will be, before it shows: nothing
  const double shown = Time::time();
  Vec2 close;
  while (!AdSdk::CloseTarget(close) && Time::time() - shown < 4) Frame();
  ASSERT_TRUE(AdSdk::CloseTarget(close));
  EXPECT_GT(Time::time() - shown, 1.5);
  EXPECT_FALSE(closed);
  Tap(close);
  ASSERT_TRUE(Until([&] { return closed.load(); }));
}

// With the SDK's pause option on, the game's clock stands still under the ad (AppPause), and
// the ad counts down, earns and offers its close on the frames' own time all the same.
TEST_F(SimulatedAds, AnAdThatHoldsTheAppRunsOnTheFramesOwnTime) {
  Use(Fast());
  AdSdk::SetPauseAppWhileFullScreen(true);
  WatchedAd watched;
  ASSERT_NO_FATAL_FAILURE(Load(watched));
  auto& earned = watched.earned;
  auto& closed = watched.closed;
  const double clock = Time::time();
  // Every frame from the show runs held, whenever the worker tells the ad presented.
  watched.ad.Show();
  Vec2 close;
  int frames = 0;
  for (; frames < 600 && !AdSdk::CloseTarget(close); ++frames) AppPause::RunFrame(root.get(), Time::kFixedStep);
  ASSERT_TRUE(AdSdk::CloseTarget(close)) << "the rewarded ad is watched to its end";
  EXPECT_NEAR(frames * Time::kFixedStep, 8.0, 1.5 * Time::kFixedStep);
  EXPECT_EQ(Time::time(), clock) << "no game time passed under the ad";
  EXPECT_NEAR(AppPause::heldSeconds(), frames * Time::kFixedStep, 1e-6);
  ASSERT_TRUE(Until([&] { return watched.presented.load(); }));
  Input::QueueMouseButton(true, close);
  Input::QueueMouseButton(false, close);
  for (int i = 0; i < 3; ++i) AppPause::RunFrame(root.get(), Time::kFixedStep);
  ASSERT_TRUE(Until([&] { return closed.load(); }));
  EXPECT_TRUE(earned.load());
  EXPECT_FALSE(AppPause::IsHeldByAd());
}

// Headless frames of the drawn ads: the rewarded page with its countdown, and the banner at
// the bottom of the safe area of the cut-out phone, hidden while the full-screen ad is up
// (it covered the ad's progress bar) and back when it closes.
TEST_F(SimulatedAds, TheDrawnAdsLookLikeAdSlots) {
  Screen::SetDevice("phone-cutout");
  std::string error;
  ASSERT_TRUE(Fonts::Init(std::string(TILES_BINARY_DIR) + "/data/fonts", error)) << error;
  ASSERT_TRUE(Renderer::InitHeadless(error)) << error;
  FrameLoop::SetStage(FrameLoop::Stage::Render, [this] { Renderer::DrawFrame(*root, AdSdk::Overlay()); });
  Use(Fast());
  BannerView banner("unit", AdSize::FullWidth, AdPosition::Bottom);
  std::atomic<bool> bannerLoaded{false};
  banner.OnAdLoaded = [&] { bannerLoaded = true; };
  banner.LoadAd(AdRequest{});
  banner.Hide();
  ASSERT_TRUE(Until([&] { return bannerLoaded.load(); }));
  Frames(2);
  PixelImage frame;
  ASSERT_TRUE(Renderer::ReadPixels(frame));
  const int strip = frame.height - 1 - 80;  // inside the banner's strip, at the bottom
  const Color clear = frame.ColorAt(540, strip);
  banner.Show();
  Frames(2);
  ASSERT_TRUE(Screenshot::Save(std::string(TILES_BINARY_DIR) + "/ad_banner.png"));
  ASSERT_TRUE(Renderer::ReadPixels(frame));
  EXPECT_NE(frame.ColorAt(540, strip), clear) << "the shown banner's strip";
  EXPECT_GT(frame.ColorAt(540, strip).r, 0.9f);
  EXPECT_EQ(frame.ColorAt(540, 600), clear) << "the banner covers only the bottom";

  RewardedAd ad("unit");
  std::atomic<bool> loaded{false};
  ad.OnAdLoaded = [&] { loaded = true; };
  ad.LoadAd(AdRequest{});
  ASSERT_TRUE(Until([&] { return loaded.load(); }));
  ad.Show();
  Frames(120);
  const std::string page = std::string(TILES_BINARY_DIR) + "/ad_rewarded.png";
  ASSERT_TRUE(Screenshot::Save(page));
  ASSERT_TRUE(Renderer::ReadPixels(frame));
  EXPECT_GT(frame.ColorAt(540, 1170).r, 0.95f) << "the white card in the middle";
  EXPECT_LT(frame.ColorAt(20, 1170).r, 0.1f) << "the dark page around it";
  EXPECT_LT(frame.ColorAt(4, strip).r, 0.1f) << "no banner over the full-screen ad";
  ad.OnAdClosed = [&] { loaded = false; };
  Vec2 close;
  while (!AdSdk::CloseTarget(close) && Time::time() < 60) Frame();
  Tap(close);
  ASSERT_TRUE(Until([&] { return !loaded.load(); }));
  Frames(2);
  ASSERT_TRUE(Renderer::ReadPixels(frame));
  EXPECT_GT(frame.ColorAt(4, strip).r, 0.9f) << "the banner back after the ad";
  banner.Destroy();
  Renderer::Shutdown();
  Fonts::Shutdown();
}

}  // namespace
}  // namespace tiles::testing
