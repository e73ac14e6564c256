// A disk that fills before the end screen's credit: the end screen shows the new balance, the
// player is told once that progress cannot be saved, and when the disk has room again (before
// the next write, or only by the end of the run) the next start shows the balance the player
// saw.
#include <gtest/gtest.h>

#include "EndOfPlayScreen.h"
#include "content/DataManager.h"
#include "endofplay/GiftEG.h"
#include "platform/io/KeyValueStore.h"
#include "services/GameManager.h"
#include "support/FaultyDisk.h"

namespace tiles::testing {
namespace {

class FullDiskAtTheCredit : public EndOfPlayScreen, public ::testing::WithParamInterface<bool> {
 protected:
  static constexpr const char* kBox = "Canvas/GAMEPLAY/ENDGAME/Card/ButtonBox";
  int Balance() const { return DataManager::instance->Get_Money_Gold(); }
  int Notices() const {
    int n = 0;
    for (const auto& e : Events("screen")) n += e.value("name", "") == "save_fail";
    return n;
  }
};

TEST_P(FullDiskAtTheCredit, TheNextStartShowsTheBalanceThePlayerSaw) {
  const bool freedBeforeTheGift = GetParam();
  DataManager::instance->SetGold_Plus(1000);
  Play(1, 1, Autoplayer::Style::Perfect, Time::time() + 200);
  ASSERT_TRUE(EndGameShown());
  const int gold = Events("end").back().value("gold", -1);
  ASSERT_GT(gold, 0);
  int seen = 0;
  {
    // The store reopens through the faulty disk, which fills before the credit.
    KeyValueStore::Default().Close();
    FaultyDisk disk(Files::PathOf(KeyValueStore::kDefaultName), INT64_MAX);
    ASSERT_EQ(Balance(), 1000);
    disk.SetFull(true);
    ASSERT_TRUE(RunUntil([&] { return Balance() != 1000; }, 5));
    EXPECT_EQ(Balance(), 1000 + gold);
    EXPECT_EQ(Events("balance").back().value("gold", -1), 1000 + gold);
    Frame();
    EXPECT_EQ(Notices(), 1);
    EXPECT_TRUE(GameManager::instance->SaveFail->activeSelf());
    EXPECT_EQ(DataManager::instance->tmpMoneyGold_EG->text, std::to_string(1000 + gold));
    EXPECT_TRUE(Log::Contains("progress cannot be saved (database or disk is full)"));

    // The gift: freed first, its credit saves both; else it waits in memory with the first.
    if (freedBeforeTheGift) disk.SetFull(false);
    ASSERT_TRUE(RunUntil([&] { return GiftEG::instance->sqBoxScale.IsActive(); }, 5));
    Run(0.3);
    Click(kBox);
    ASSERT_TRUE(RunUntil([&] { return Balance() != 1000 + gold; }, 5));
    seen = Balance();
    EXPECT_EQ(seen, 1000 + gold + GiftEG::kGiftGold);
    EXPECT_EQ(KeyValueStore::Default().IsSaving(), freedBeforeTheGift);
    Run(5);
    EXPECT_EQ(Notices(), 1) << "the player is told once";
    EXPECT_FALSE(GameManager::instance->SaveFail->activeSelf());
    disk.SetFull(false);
    TearDown();  // the end of the run: the last try, while the disk is there
  }
  Load("desktop");
  EXPECT_EQ(Balance(), seen);
  EXPECT_EQ(DataManager::instance->tmpMoneyGold->text, std::to_string(seen));
  EXPECT_EQ(Notices(), 0);
}

INSTANTIATE_TEST_SUITE_P(Disk, FullDiskAtTheCredit, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "FreedBeforeTheGift" : "FreedAtTheEnd"; });

}  // namespace
}  // namespace tiles::testing
