// Hearts, losing and continuing: one heart or three, the double miss, the continue set-up
// that clears the screen and resumes mid-move, a re-dealt node leaving the line upwards,
// the end screen's reset and the replay.
#include <gtest/gtest.h>

#include <algorithm>

#include "FieldWorld.h"

namespace tiles::testing {
namespace {

class Hearts : public FieldWorld {
 protected:
  void Play(const std::vector<Entry>& entries, int mode = 1) {
    StartLevel(entries, mode);
    field->ButtonStart_Click();
  }
  bool Lost() const { return field->isContinues && !field->isGameRuning; }
  static Color Of(const Image* heart) { return heart->color; }
  // The node's volume still overlaps the bottom line.
  bool InsideLine(const InfoNode* n) const {
    const BoxTrigger* line = root->Find("PLAY/LineBottom")->GetComponent<BoxTrigger>();
    Vec2 a[4], b[4];
    n->box2D->WorldCorners(a);
    line->WorldCorners(b);
    return a[0].y < b[2].y && a[2].y > b[0].y;
  }
};

TEST_F(Hearts, WithOneHeartTheFirstMissLoses) {
  Play(PlainEntries(12));
  EXPECT_EQ(Of(field->Heart1), Color::White());
  EXPECT_EQ(Of(field->Heart2).a, 0);
  ASSERT_TRUE(RunUntil([&] { return Lost(); }, 30));
  EXPECT_EQ(Events("lost"), 1);
  EXPECT_EQ(field->_iHeart, 0);
  // The scroll is paused where it stands; the node that missed stays below the line.
  const float y = FieldY();
  Seconds(0.5);
  EXPECT_EQ(FieldY(), y);
  EXPECT_EQ(Of(field->Heart1), Color::Black());
  EXPECT_TRUE(Shown(Main(0)));
  EXPECT_EQ(Main(0)->transform()->LocalPosition().y, 320);
}

TEST_F(Hearts, ThreeHeartsDarkenOneByOne) {
  StartLevel(PlainEntries(12));
  field->AdsDone_HeartLive();  // the rewarded advertisement has paid the extra hearts
  EXPECT_EQ(field->_iHeart, 3);
  EXPECT_FALSE(field->ButtonADSLive->gameObject()->activeSelf());
  Seconds(0.3);
  EXPECT_EQ(Of(field->Heart2), Color::White());
  EXPECT_EQ(Of(field->Heart3), Color::White());
  field->ButtonStart_Click();
  const Image* expected[] = {field->Heart3, field->Heart2, field->Heart1};
  for (int miss = 0; miss < 3; ++miss) {
    ASSERT_TRUE(RunUntil([&] { return field->_iHeart == 2 - miss; }, 30));
    Seconds(0.2);
    EXPECT_EQ(Of(expected[miss]), Color::Black()) << "miss " << miss;
    EXPECT_EQ(Lost(), miss == 2);
  }
  EXPECT_EQ(Events("lost"), 1);
}

TEST_F(Hearts, ADoubleMissWithOneHeart) {
  Play({{1, 1, 0}, {0, 3, 0}, {0, 4, 0}});
  ASSERT_TRUE(RunUntil([&] { return Lost(); }, 30));
  Frames(2);
  // Both nodes of the double left together: the first lost the play, the second took the
  // count to -1 and changed nothing else.
  EXPECT_EQ(field->_iHeart, -1);
  EXPECT_EQ(Events("lost"), 1);
  EXPECT_TRUE(Shown(Main(0)));
  EXPECT_TRUE(Shown(Multi(0)));
}

// The continue: one heart, the start button back, every node on screen cleared (main nodes
// dealt on, double-pool nodes hidden), and the start tap resumes mid-move.
TEST_F(Hearts, AContinueClearsTheScreenAndResumesMidMove) {
  std::vector<Entry> entries;
  for (int i = 0; i < 40; ++i) entries.emplace_back(i % 4 == 1 ? 1 : 0, 1.0 + 0.8 * i, 0.0);
  StartLevel(entries);
  field->AdsDone_HeartLive();
  field->ButtonStart_Click();
  ASSERT_TRUE(RunUntil([&] { return Lost(); }, 60));
  const float paused = FieldY();
  EXPECT_FALSE(field->ButtonADSLive->gameObject()->activeSelf());

  std::vector<float> onScreen(8, -1), doubleOnScreen(9, -1);  // local y of the nodes on screen
  for (int k = 0; k < 8; ++k) {
    if (Shown(Main(k)) && Main(k)->LowerEdge() <= field->_posOutTop) onScreen[k] = Main(k)->transform()->LocalPosition().y;
  }
  for (int k = 0; k < 9; ++k) {
    if (Shown(Multi(k)) && Multi(k)->LowerEdge() <= field->_posOutTop) doubleOnScreen[k] = Multi(k)->transform()->LocalPosition().y;
  }
  ASSERT_GT(std::count_if(doubleOnScreen.begin(), doubleOnScreen.end(), [](float y) { return y >= 0; }), 0);

  field->SetupContinues();
  EXPECT_EQ(field->_iHeart, 1);
  EXPECT_EQ(Events("continue"), 1);
  EXPECT_TRUE(field->ButtonStart->gameObject()->activeSelf());
  EXPECT_TRUE(field->ButtonStart->interactable);
  // Every node on screen has gone: main nodes carry later entries (or are hidden at the
  // chart's end), double-pool nodes are hidden unless a new double node took them.
  for (int k = 0; k < 8; ++k) {
    if (onScreen[k] >= 0 && Shown(Main(k))) {
      EXPECT_GT(Main(k)->transform()->LocalPosition().y, onScreen[k]) << "main " << k;
    }
  }
  for (int k = 0; k < 9; ++k) {
    if (doubleOnScreen[k] >= 0 && Shown(Multi(k))) {
      EXPECT_GT(Multi(k)->transform()->LocalPosition().y, doubleOnScreen[k]) << "double " << k;
    }
  }
  // No double node is left with one half: every second node shown has its main node.
  for (int k = 0; k < 9; ++k) {
    if (!Shown(Multi(k))) continue;
    const float y = Multi(k)->transform()->LocalPosition().y;
    bool paired = false;
    for (int m = 0; m < 8; ++m) paired |= Shown(Main(m)) && Main(m)->transform()->LocalPosition().y == y;
    EXPECT_TRUE(paired) << "double " << k;
  }
  Seconds(0.5);
  EXPECT_EQ(Of(field->Heart1), Color::White());
  EXPECT_EQ(Of(field->Heart2), Color::Black());  // the other hearts keep their colours
  EXPECT_FALSE(field->ButtonADSLive->gameObject()->activeSelf());
  EXPECT_EQ(FieldY(), paused);
  EXPECT_TRUE(field->isContinues);

  field->ButtonStart_Click();
  EXPECT_FALSE(field->isContinues);
  EXPECT_TRUE(field->isGameRuning);
  Frames(1);
  EXPECT_LT(FieldY(), paused);
  EXPECT_GT(FieldY(), paused - 2 * field->_speedLevel * kFrame);  // no lead-in, no restart
}

// A touched node that sits inside the bottom line when the play is lost is dealt again by
// the continue: it leaves the line upwards, which is no miss.
TEST_F(Hearts, ANodeDealtOutOfTheLineCostsNoHeart) {
  Play(PlainEntries(24));
  for (int k = 0; k < 8; ++k) Main(k)->isTouchDown = k != 2;
  ASSERT_TRUE(RunUntil([&] { return Lost(); }, 60));
  ASSERT_TRUE(InsideLine(Main(3)));
  EXPECT_TRUE(Main(3)->isTouchDown);

  field->SetupContinues();
  EXPECT_FALSE(InsideLine(Main(3)));
  EXPECT_FALSE(Main(3)->isTouchDown);
  Seconds(0.2);
  EXPECT_EQ(field->_iHeart, 1);
  EXPECT_EQ(Events("heart"), 2);  // the miss and the continue's heart
  EXPECT_EQ(Of(field->Heart1), Color::White());
  // The next miss after resuming loses again, as it should.
  field->ButtonStart_Click();
  ASSERT_TRUE(RunUntil([&] { return Lost(); }, 60));
  EXPECT_EQ(Events("lost"), 2);
}

TEST_F(Hearts, AReplayFromALostPlayStartsWithItsHeart) {
  Play(PlainEntries(24));
  for (int k = 0; k < 8; ++k) Main(k)->isTouchDown = k != 2;
  ASSERT_TRUE(RunUntil([&] { return Lost(); }, 60));
  ASSERT_TRUE(InsideLine(Main(3)));
  field->SetReplay();
  Seconds(0.2);
  EXPECT_EQ(field->_iHeart, 1);
  EXPECT_EQ(Of(field->Heart1), Color::White());
  EXPECT_FALSE(field->isContinues);
  EXPECT_FALSE(field->isGameRuning);
  EXPECT_EQ(FieldY(), field->_yDownSpawn);
  EXPECT_TRUE(field->ButtonADSLive->gameObject()->activeSelf());
  EXPECT_EQ(field->_idNodeShowed, 8);
}

TEST_F(Hearts, TheEndScreenResetsTheField) {
  Play(PlainEntries(24));
  ASSERT_TRUE(RunUntil([&] { return Lost(); }, 60));
  field->ResetSpawn();
  EXPECT_EQ(FieldY(), field->_yDownSpawn);
  for (int k = 0; k < 8; ++k) EXPECT_FALSE(Shown(Main(k)));
  for (int k = 0; k < 9; ++k) EXPECT_FALSE(Shown(Multi(k)));
  Frames(1);
  EXPECT_EQ(field->_idNodeShowed, 0);
  EXPECT_FALSE(field->isContinues);
  EXPECT_FALSE(field->isGameRuning);  // left as it was
  Seconds(1);
  EXPECT_EQ(FieldY(), field->_yDownSpawn);
}

TEST_F(Hearts, AContinueWithNoLostPlayChangesNothing) {
  Play(PlainEntries(12));
  Seconds(1);
  field->SetupContinues();
  EXPECT_EQ(Events("continue"), 0);
  EXPECT_TRUE(field->isGameRuning);
}

}  // namespace
}  // namespace tiles::testing
