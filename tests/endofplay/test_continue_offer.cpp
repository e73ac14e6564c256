// The continue offer of a lost play on the real screen set: its countdown, the continue-now
// button with an advertisement that pays or closes without reward, and the decline.
// Labels: threads (the continue offer's ads answer against the play).
#include <gtest/gtest.h>

#include <map>

#include "EndOfPlayScreen.h"
#include "gameplay/InfoNode.h"
#include "gameplay/PlayManager.h"
#include "platform/input/Button.h"
#include "platform/input/PanelGroup.h"
#include "support/TestNames.h"

namespace tiles::testing {
namespace {

class ContinueOffer : public EndOfPlayScreen {
 protected:
  // The ads as a scripted network answers them: every load succeeds except those `script`
  // makes fail, and each show does what `script` says.
  void LoadWithAds(const std::string& script) {
    adScript = script +
               "load banner * +1 loaded\nload interstitial * +1 loaded\nload rewarded * +1 loaded\n"
               "load rewarded_interstitial * +1 loaded\nload app_open * +1 loaded\n";
    Load("desktop");
  }
  bool AdOnScreen() const { return AdSdk::IsShowingFullScreen(); }
  // The countdown's numbers as they appear, with the seconds since the offer opened; and
  // the count sounds, until `seconds` have passed.
  struct Watch {
    std::vector<std::pair<std::string, double>> numbers;
    std::vector<double> sounds;
  };
  Watch WatchCountdown(double seconds) {
    Watch w;
    const double opened = Events("screen").back().value("t", 0.0);
    size_t seen = 0;
    for (const auto& e : EventLog::Captured()) {
      if (e.value("ev", "") == "sfx" && e.value("name", "") == "SFX_Count" && e.value("t", 0.0) >= opened) {
        w.sounds.push_back(e.value("t", 0.0) - opened);
      }
    }
    seen = EventLog::Captured().size();
    std::string shown;
    const double end = Time::time() + seconds;
    while (Time::time() < end + 1e-9) {
      if (Manager().txtCount->text != shown) {
        shown = Manager().txtCount->text;
        w.numbers.emplace_back(shown, Time::time() - opened);
      }
      Frame();
      const auto& all = EventLog::Captured();
      for (; seen < all.size(); ++seen) {
        if (all[seen].value("ev", "") == "sfx" && all[seen].value("name", "") == "SFX_Count") {
          w.sounds.push_back(all[seen].value("t", 0.0) - opened);
        }
      }
    }
    return w;
  }
};

TEST_F(ContinueOffer, CountsDownFiveToZeroAtWholeSecondsThenAsksForTheRewardedInterstitial) {
  LoseToTheOffer();
  EXPECT_NEAR(Events("screen").back().value("t", 0.0) - Events("lost").front().value("t", 0.0), 1.0, 0.05);
  EXPECT_EQ(Count("continue", "op", "offer"), 1);
  EXPECT_FALSE(root->Find("Canvas/PLAY")->GetComponent<PanelGroup>()->blocksRaycasts);
  const Watch w = WatchCountdown(5.2);
  ASSERT_EQ(w.numbers.size(), 6u);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(w.numbers[k].first, std::to_string(5 - k));
    EXPECT_NEAR(w.numbers[k].second, k, 1.5 / 60) << k;
  }
  ASSERT_EQ(w.sounds.size(), 6u);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(w.sounds[k], k, 1.5 / 60) << k;
  EXPECT_FLOAT_EQ(Manager().BarOn->fillAmount, 0);
}

// With no advertising wired, the rewarded interstitial at the end of the countdown pays on
// the next frame and the play continues.
TEST_F(ContinueOffer, TheRewardedInterstitialAtTheEndContinuesThePlay) {
  LoseToTheOffer();
  ASSERT_TRUE(RunUntil([&] { return Count("continue", "op", "paid") == 1; }, 6));
  EXPECT_NEAR(Time::time() - Events("screen").back().value("t", 0.0), 5.0, 3.0 / 60);
  EXPECT_FALSE(Manager().CONTINUES->activeSelf());
  EXPECT_TRUE(root->Find("Canvas/PLAY")->GetComponent<PanelGroup>()->blocksRaycasts);
  EXPECT_EQ(SpawnNode::instance->_iHeart, 1);
  EXPECT_TRUE(SpawnNode::instance->ButtonStart->gameObject()->activeSelf());
}

TEST_F(ContinueOffer, ContinueNowPaidResumesThePlayWithOneHeart) {
  LoseToTheOffer();
  Run(1);
  Click(kContinueNow);
  EXPECT_EQ(Count("continue", "op", "now"), 1);
  EXPECT_EQ(Count("continue", "op", "paid"), 0);
  Frame();  // the advertisement pays on the next frame
  EXPECT_EQ(Count("continue", "op", "paid"), 1);
  EXPECT_FALSE(Manager().CONTINUES->activeSelf());
  EXPECT_FALSE(Manager().sqContinues.IsActive());
  // The start tap resumes the song and the scroll where they stopped.
  Autoplayer::Install(Autoplayer::Style::Perfect);
  ASSERT_TRUE(RunUntil([] { return SpawnNode::instance->isGameRuning; }, 3));
  const size_t judged = Events("judge").size();
  Run(4);
  EXPECT_GT(Events("judge").size(), judged);
}

// The advertisement closed without reward: the countdown stays paused while it is on screen,
// then goes on with the time that was left.
TEST_F(ContinueOffer, ContinueNowAtSecondTwoClosedWithoutRewardResumesAtFillPointSix) {
  LoadWithAds("show rewarded * +1 presented +60 closed\n");
  LoseToTheOffer();
  Run(2);
  Manager().Button_ContinuesNow();
  Run(0.9);
  ASSERT_TRUE(AdOnScreen());
  EXPECT_NEAR(Manager().BarOn->fillAmount, 0.6f, 0.01f);
  EXPECT_EQ(Manager().txtCount->text, "3");
  ASSERT_TRUE(RunUntil([&] { return !AdOnScreen(); }, 1));
  const Watch w = WatchCountdown(3.1);
  std::vector<std::string> shown;
  for (const auto& [number, at] : w.numbers) shown.push_back(number);
  EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "0"}));
  EXPECT_FLOAT_EQ(Manager().BarOn->fillAmount, 0);
  EXPECT_EQ(Count("continue", "op", "paid"), 0);
}

TEST_F(ContinueOffer, ContinueNowAfterTheBarEmptiedResumesNothing) {
  LoadWithAds(
      "load rewarded_interstitial * +1 failed No fill\n"
      "show rewarded 1 +1 presented +30 closed\n"
      "show rewarded 2 +1 presented +30 earned +31 closed\n");
  LoseToTheOffer();
  Run(5.1);  // no rewarded interstitial is ready: the notice, and the offer waits
  EXPECT_FLOAT_EQ(Manager().BarOn->fillAmount, 0);
  Run(2);  // the notice has gone
  Manager().Button_ContinuesNow();
  ASSERT_TRUE(RunUntil([&] { return AdOnScreen(); }, 0.2));
  ASSERT_TRUE(RunUntil([&] { return !AdOnScreen(); }, 1));
  Run(2);
  EXPECT_TRUE(Manager().CONTINUES->activeSelf());
  EXPECT_EQ(Manager().txtCount->text, "0");
  EXPECT_EQ(Count("sfx", "name", "SFX_Count"), 6);
  EXPECT_EQ(Count("continue", "op", "paid"), 0);
  // A later continue still works.
  Click(kContinueNow);
  ASSERT_TRUE(RunUntil([&] { return !Manager().CONTINUES->activeSelf(); }, 1.5));
  EXPECT_EQ(Count("continue", "op", "paid"), 1);
  EXPECT_EQ(SpawnNode::instance->_iHeart, 1);
}

// A continue's reward that comes after the offer has closed (declined while the network still
// had the reward to report) is dropped: the declined play never comes back behind the end screen.
TEST_F(ContinueOffer, AContinueEarnedAfterTheDeclineIsDropped) {
  LoadWithAds("show rewarded * +1 presented +60 earned +61 closed\n");
  LoseToTheOffer();
  Manager().Button_ContinuesNow();
  ASSERT_TRUE(RunUntil([&] { return AdOnScreen(); }, 0.2));
  Manager().Button_X();
  Run(3);
  EXPECT_EQ(Count("continue", "op", "declined"), 1);
  EXPECT_EQ(Count("continue", "op", "paid"), 0);
  EXPECT_TRUE(Log::Contains("ads: a continue earned after its offer closed is dropped"));
  EXPECT_FALSE(Manager().CONTINUES->activeSelf());
  EXPECT_FALSE(SpawnNode::instance->isGameRuning);
}

// The pause of the offer must not shift the rest of the song: after the continue every node
// still leaves through the bottom line, the song is won and its lap pays.
TEST_F(ContinueOffer, APlayLostContinuedAndWonEarnsItsLap) {
  LoseToTheOffer();
  Run(2);
  Click(kContinueNow);
  Autoplayer::Install(Autoplayer::Style::Perfect);
  ASSERT_TRUE(RunUntil([&] { return !Events("gold_lap").empty(); }, 120));
  EXPECT_EQ(Events("win").size(), 1u);
  const int taken = Events("gold_lap")[0].value("taken", -1);
  EXPECT_GT(taken, 30);
  EXPECT_EQ(Manager().iGoldWinPlus, taken);
}

// Lost with only the last tiles left on screen: the continue's clearing takes them all and
// wins the play before any start tap. The start tile must go with the win, not stand over the
// gold lap, where a touch on it would resume a song and a scroll the play no longer has.
TEST_F(ContinueOffer, AContinueThatClearsTheLastTilesWinsWithTheStartTileGone) {
  const SpawnNode& field = *SpawnNode::instance;
  Play(1, 1, Autoplayer::Style::Perfect, Time::time() + 120, [&] {
    const int32_t entries = static_cast<int32_t>(field.lstInfoDataNode.size());
    return entries > 0 && field._idNodeShowed >= entries + field.DealtMainNodes() - 2;
  });
  ASSERT_TRUE(Events("win").empty());
  Autoplayer::Reset();
  ASSERT_TRUE(RunUntil([&] { return ScreenShown("continue"); }, 10));
  Click(kContinueNow);
  ASSERT_TRUE(RunUntil([&] { return Count("continue", "op", "paid") == 1; }, 1));
  ASSERT_EQ(Events("win").size(), 1u) << "the clearing wins the play";
  // The lane keys' hint goes with the start tile (desktop: no touch screen).
  const GameObject* start = field.ButtonStart->gameObject();
  ASSERT_NE(field.KeyHint, nullptr);
  auto shown = [&] { return start->activeInHierarchy() || field.KeyHint->activeInHierarchy(); };
  int shownFrames = shown();
  ASSERT_TRUE(RunUntil([&] {
    shownFrames += shown();
    return !Events("gold_lap").empty();
  }, 30));
  EXPECT_EQ(shownFrames, 0) << "frames of the win and the gold lap with the start tile or its hint on screen";
  EXPECT_EQ(Events("star").back().value("count", 0), 3);
}

// The player stops in a frame where the mouse button or a finger holds a tile: it lets go,
// so the tap on continue-now after the loss takes (a button left down pressed nothing).
class ContinueOfferOn : public ContinueOffer, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override { Load(GetParam()); }
};

TEST_P(ContinueOfferOn, ContinueNowTakesAfterThePlayerStoppedHoldingATile) {
  const double from = Time::time() + 8;
  Play(1, 1, Autoplayer::Style::Perfect, Time::time() + 30, [&] { return Time::time() > from && AnythingHeld(); });
  ASSERT_TRUE(AnythingHeld());
  Autoplayer::Reset();
  ASSERT_TRUE(RunUntil([&] { return ScreenShown("continue"); }, 60));
  Click(kContinueNow);
  EXPECT_EQ(Count("continue", "op", "now"), 1);
  Frame();
  EXPECT_EQ(Count("continue", "op", "paid"), 1);
}

// A finger that held a tile through the loss and was lifted while the offer was up holds
// nothing after the continue: when the same finger presses and lifts again, the lift lets go
// of the tile it pressed then, not of the one it held before the loss (one behind, for the
// rest of the play).
TEST_F(ContinueOffer, AFingerLiftedDuringTheOfferHoldsNothingAfterTheContinue) {
  Load("phone");
  const SpawnNode& field = *SpawnNode::instance;
  PlayManager& touches = *root->Find("Canvas/Managers/PlayManager")->GetComponent<PlayManager>();
  // The lowest tile in view that is above the tap line and not pressed, and where a finger
  // lands on it.
  auto next = [&] {
    InfoNode* lowest = nullptr;
    for (InfoNode* n : field.lstInfoNodePool) {
      if (!n->gameObject()->activeInHierarchy() || n->isTouchDown || n->LowerEdge() < field._posLineTap) continue;
      if (!lowest || n->LowerEdge() < lowest->LowerEdge()) lowest = n;
    }
    return lowest;
  };
  auto pixelOf = [](const InfoNode* n) {
    const Vec3 w = n->transform()->WorldPosition();
    return Screen::WorldToScreen({w.x, w.y + 0.3f * n->sizeNodeY * n->scaleX});
  };
  Play(1, 1, Autoplayer::Style::Perfect, Time::time() + 8);
  Autoplayer::Reset();
  Frame();
  InfoNode* before = next();
  ASSERT_NE(before, nullptr);
  const Vec2 held = pixelOf(before);
  Input::QueueTouch(7, TouchPhase::Began, held);
  Frame();
  ASSERT_EQ(touches.lstTouches.size(), 1u);
  ASSERT_TRUE(RunUntil([&] { return ScreenShown("continue"); }, 60));
  Input::QueueTouch(7, TouchPhase::Ended, held);
  Frame();
  EXPECT_TRUE(touches.lstTouches.empty()) << "the lifted finger holds nothing";

  Click(kContinueNow);
  ASSERT_TRUE(RunUntil([&] { return Count("continue", "op", "paid") == 1; }, 1));
  Click("Canvas/PLAY/Field/ButtonStart");
  ASSERT_TRUE(RunUntil([&] { return field.isGameRuning; }, 1));
  InfoNode* after = next();
  ASSERT_NE(after, nullptr);
  const Vec2 at = pixelOf(after);
  Input::QueueTouch(7, TouchPhase::Began, at);
  Frame();
  EXPECT_TRUE(after->isTouchDown);
  Input::QueueTouch(7, TouchPhase::Ended, at);
  Frame();
  EXPECT_TRUE(touches.lstTouches.empty()) << "the lift let go of the tile the finger pressed";
}

TEST_P(ContinueOfferOn, DeclineEndsThePlayWithNoLapGold) {
  LoseToTheOffer();
  Manager().iGoldWinPlus = 12;
  Click(kDecline);
  EXPECT_EQ(Count("continue", "op", "declined"), 1);
  EXPECT_EQ(Manager().iGoldWinPlus, 0);
  EXPECT_FALSE(Manager().sqContinues.IsActive());
  ASSERT_FALSE(Events("click").empty());
  EXPECT_EQ(Events("click").back().value("path", ""), root->Find(kDecline)->Path());
}

INSTANTIATE_TEST_SUITE_P(Devices, ContinueOfferOn, ::testing::Values("desktop", "phone"), DeviceName());

}  // namespace
}  // namespace tiles::testing
