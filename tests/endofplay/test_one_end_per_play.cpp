// One end per play on the real screen set: a song that ends on a double tile, met with one
// finger on the last heart. The touched tile's exit wins the song and its untouched partner
// leaves the bottom line in the same frame: the win stands, no heart goes, no continue offer
// opens over the gold lap, and one end screen is built, with the lap's gold and the new rank.
#include <gtest/gtest.h>

#include "EndOfPlayScreen.h"
#include "content/DataManager.h"
#include "gameplay/InfoNode.h"
#include "platform/input/Button.h"

namespace tiles::testing {
namespace {

class OneEndPerPlay : public EndOfPlayScreen {
 protected:
  SpawnNode& Field() const { return *SpawnNode::instance; }

  // The main node of the chart's last entry once every entry is dealt (level 1 ends on a
  // double tile), else nullptr.
  InfoNode* LastDouble() const {
    SpawnNode& f = Field();
    if (f._idNodeShowed < static_cast<int>(f.lstInfoDataNode.size())) return nullptr;
    InfoNode* last = nullptr;
    for (InfoNode* n : f.lstInfoNodePool) {
      if (!n->gameObject()->activeSelf() || n->typeNode != 1) continue;
      if (!last || n->LowerEdge() > last->LowerEdge()) last = n;
    }
    return last;
  }

  // `level` played perfectly up to its last double tile, which one finger meets (the other
  // tile of the pair is left alone) on the play's only heart.
  void MeetTheLastDoubleWithOneFinger(int level = 1) {
    Play(level, 1, Autoplayer::Style::Perfect, Time::time() + 400, [&] {
      InfoNode* last = LastDouble();
      return last && !last->isTouchDown && last->LowerEdge() <= Field()._posLineTap;
    });
    ASSERT_EQ(Field().lstInfoDataNode.back().typenode, 1) << "level " << level << " no longer ends on a double tile";
    InfoNode* last = LastDouble();
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(Field()._iHeart, 1);
    Autoplayer::Reset();
    last->TouchDownNode(last->transform()->WorldPosition().y);
  }

  int Heartless() const {
    int n = 0;
    for (const auto& e : Events("heart")) n += e.value("left", 1) <= 0;
    return n;
  }
};

class LastDouble : public OneEndPerPlay, public ::testing::WithParamInterface<int> {};

// Which of the pair the bottom line sees leave first depends on the pool slots the two took,
// so levels of several chart lengths.
TEST_P(LastDouble, AWinInTheFrameOfAMissIsNotLost) {
  MeetTheLastDoubleWithOneFinger(GetParam());
  ASSERT_TRUE(RunUntil([] { return EndGameShown(); }, 60));
  Run(20);  // long enough for a second interstitial step and a second end screen

  EXPECT_EQ(Events("win").size(), 1u);
  EXPECT_EQ(Events("lost").size(), 0u);
  EXPECT_EQ(Heartless(), 0) << "a won play took its last heart";
  EXPECT_FALSE(ScreenShown("continue")) << "the continue offer opened over the gold lap";
  ASSERT_EQ(Events("end").size(), 1u);
  const auto lap = Events("gold_lap");
  ASSERT_EQ(lap.size(), 1u);
  const auto end = Events("end")[0];
  EXPECT_EQ(end.value("stars", 0), 3);
  EXPECT_GE(end.value("gold", 0), lap[0].value("taken", -1) + 21);
  EXPECT_TRUE(Manager().isRankOn) << "the first three stars of the level's mode 1";
  EXPECT_FALSE(Field().ButtonStart->gameObject()->activeInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(Levels, LastDouble, ::testing::Values(1, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 19, 20),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST_F(OneEndPerPlay, TheEndScreenIsBuiltOncePerPlay) {
  MeetTheLastDoubleWithOneFinger();
  ASSERT_TRUE(RunUntil([] { return EndGameShown(); }, 60));
  const int balance = DataManager::instance->Get_Money_Gold();
  const int score = Manager()._iScore;
  // A second ask of the end screen (a late interstitial close, a decline that comes late)
  // builds nothing more: no second end, no second flight, the rank kept.
  Manager().ShowEndGame();
  Manager().Button_X();
  Run(15);
  EXPECT_EQ(Events("end").size(), 1u);
  EXPECT_EQ(Manager()._iScore, score);
  EXPECT_TRUE(Manager().isRankOn);
  const int gold = Events("end")[0].value("gold", 0);
  EXPECT_EQ(DataManager::instance->Get_Money_Gold(), balance + gold);
}

}  // namespace
}  // namespace tiles::testing
