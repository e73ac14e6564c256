// Killed at every step of writing: a purchase with gold, the end screen's credit and the gift
// box's credit, each run in forked children killed (SIGKILL) just before the first, second,
// third ... step the store takes to write it to disk. The store a child leaves is always the
// one from before the change or the one after it, never half of it: a purchase that paid has
// its mode unlocked, and no credit is lost or counted twice.
#include <gtest/gtest.h>

#include "endofplay/GiftEG.h"
#include "menus/RoadWorld.h"
#include "support/CrashPoints.h"

namespace tiles::testing {
namespace {

class StoreCrashPoints : public RoadWorld {
 protected:
  static constexpr const char* kBox = "GAMEPLAY/ENDGAME/Card/ButtonBox";

  // Frames until the balance moves from `from`, then a few more.
  void UntilCredited(int from) {
    RunUntil([&] { return Balance() != from; }, 10);
    Run(0.1);
  }
  int GoldIn(KeyValueStore& store) const { return store.GetInt(DataManager::instance->KEY_MONEY_GOLD); }
  void WinToTheEndScreen() {
    Play(1, 1, Autoplayer::Style::Perfect, Time::time() + 200);
    ASSERT_TRUE(EndGameShown());
  }
  // Both ends were seen: children killed (before the change) and one that ran to its end.
  static void ExpectBothEnds(const CrashRuns& runs, int steps) {
    EXPECT_TRUE(runs.ended) << "no child ran the change to its end";
    EXPECT_EQ(runs.killed, steps) << "steps of writing";
  }
};

TEST_F(StoreCrashPoints, APurchaseIsPaidAndUnlockedTogetherOrNotAtAll) {
  UntilMenu();
  DataManager::instance->SetGold_Plus_TextMenu(500);
  OpenPopup(7);  // mode 3 costs 300
  InfoMode* entry = ModeController::instance->lstMode[2];
  ASSERT_EQ(entry->price, 300);
  const std::string unlock = DataManager::KeyOf(DataManager::instance->KEY_LEVEL_MODE, 7, 3);
  const CrashRuns runs = KillAtEachCrashPoint([&] { entry->ModeGold_Click(); },
                                              [&](KeyValueStore& store, bool killed) {
                                                const bool paid = GoldIn(store) == 200;
                                                EXPECT_TRUE(paid || GoldIn(store) == 500) << GoldIn(store);
                                                EXPECT_EQ(store.GetInt(unlock), paid ? 1 : 0) << "paid " << paid;
                                                EXPECT_EQ(paid, !killed);
                                              });
  ExpectBothEnds(runs, 3);  // the gold, the unlock, the commit
}

TEST_F(StoreCrashPoints, TheEndScreenCreditIsCountedOnceOrNotYet) {
  WinToTheEndScreen();
  const int old = Balance();
  const int gold = Events("end").back().value("gold", -1);
  ASSERT_GT(gold, 0);
  const CrashRuns runs = KillAtEachCrashPoint([&] { UntilCredited(old); },
                                              [&](KeyValueStore& store, bool killed) {
                                                EXPECT_EQ(GoldIn(store), killed ? old : old + gold);
                                              });
  ExpectBothEnds(runs, 2);  // the balance, the commit
}

TEST_F(StoreCrashPoints, TheGiftIsCountedOnceOrNotYet) {
  WinToTheEndScreen();
  ASSERT_TRUE(RunUntil([&] { return GiftEG::instance->sqBoxScale.IsActive(); }, 5));
  Run(0.3);
  const int old = Balance();
  const CrashRuns runs = KillAtEachCrashPoint(
      [&] {
        Click(kBox);
        UntilCredited(old);
      },
      [&](KeyValueStore& store, bool killed) {
        EXPECT_EQ(GoldIn(store), killed ? old : old + GiftEG::kGiftGold);
      });
  ExpectBothEnds(runs, 2);
}

}  // namespace
}  // namespace tiles::testing
