// Nodes and touch dispatch: volumes, long-node fills under the finger, releases, fingers
// remembered by id, the mouse path, the desktop's lane keys.
#include <gtest/gtest.h>

#include <algorithm>

#include "FieldWorld.h"

namespace tiles::testing {
namespace {

class Nodes : public FieldWorld {
 protected:
  // The world y of a point `up` canvas units above node `n`'s lower edge.
  float Above(const InfoNode* n, float up) const { return (n->LowerEdge() + up) * n->scaleX; }
  // Runs until the node's hold fill has stopped; returns the seconds it ran.
  double FillTime(const InfoNode* n) {
    const double start = Time::time();
    RunUntil([&] { return !n->IsFillRunning(); }, 30);
    return Time::time() - start;
  }
};

TEST_F(Nodes, VolumesOfPlainAndLongNodes) {
  uiHeight = 1024;  // S = 256, so one canvas unit is 1/256 of a node height exactly
  TearDown();
  Build();
  StartLevel({{0, 1, 1.0 / 256}, {0, 2, 2.0 / 256}, {0, 3, 4}});
  // Exactly one unit long is still a plain node: its volume reaches 50 above its tile.
  EXPECT_FALSE(Main(0)->isLongNode);
  EXPECT_EQ(Main(0)->box2D->size.y, 256 + 50);
  EXPECT_EQ(Main(0)->box2D->offset.y, (256 + 50) / 2);
  EXPECT_FALSE(Main(0)->LongNode->activeSelf());
  EXPECT_TRUE(Main(1)->isLongNode);
  // A long node's volume covers its tile exactly; the centre line runs inside it.
  const InfoNode* longNode = Main(2);
  EXPECT_EQ(longNode->box2D->size.y, 1024);
  EXPECT_EQ(longNode->box2D->offset.y, 512);
  EXPECT_EQ(longNode->rectNode->Size().y, 1024);
  EXPECT_EQ(longNode->LineCenter->Size().y, 1024 - 128);
  EXPECT_FALSE(longNode->TapLong->gameObject()->activeSelf());
  // The point query finds a plain node up to 50 units above its tile, not beyond.
  const float x = Main(0)->transform()->WorldPosition().x;
  EXPECT_EQ(Physics2D::PointQuery({x, Above(Main(0), 256 + 45)}), Main(0)->box2D);
  EXPECT_NE(Physics2D::PointQuery({x, Above(Main(0), 256 + 55)}), Main(0)->box2D);
}

TEST_F(Nodes, LongNodeFillsUntilItsTopPassesTheFinger) {
  StartLevel({{0, 1, 4}, {0, 6, 4}, {0, 12, 0}});  // S = 320, long nodes 1280 long
  field->ButtonStart_Click();
  Seconds(0.6);
  const float speed = field->_speedNode;
  // Touched at its lower edge: from = S/2, filling over (L - S/2) / speed.
  InfoNode* first = Main(0);
  first->TouchDownNode(Above(first, 0));
  EXPECT_EQ(first->TapLong->Size().y, 160);
  EXPECT_TRUE(first->ParDot->activeSelf());
  EXPECT_NEAR(FillTime(first), (1280 - 160) / speed, kFrame * 1.5);
  EXPECT_FLOAT_EQ(first->TapLong->Size().y, 1280);
  EXPECT_FLOAT_EQ(first->imgNode->color.a, 0.15f);
  EXPECT_FALSE(first->TapLong->gameObject()->activeSelf());
  EXPECT_FALSE(first->LineCenter->gameObject()->activeSelf());
  EXPECT_FALSE(first->ParDot->activeSelf());
  // Touched within half a node of its top: nothing left to fill, it completes at once.
  InfoNode* second = Main(1);
  second->TouchDownNode(Above(second, 1280 - 100));
  Frames(1);
  EXPECT_FALSE(second->IsFillRunning());
  EXPECT_FLOAT_EQ(second->imgNode->color.a, 0.15f);
}

TEST_F(Nodes, ReleaseHalfWayKeepsThePartialFill) {
  StartLevel({{0, 1, 6}, {0, 12, 0}});
  field->ButtonStart_Click();
  Seconds(0.6);
  InfoNode* node = Main(0);
  node->TouchDownNode(Above(node, 0));
  Seconds(1.0);
  const float partial = node->TapLong->Size().y;
  node->TouchDownNode(Above(node, 0));  // a second touch is ignored: the fill goes on
  Frames(1);
  EXPECT_GT(node->TapLong->Size().y, partial);
  node->TouchUpNode();
  const float kept = node->TapLong->Size().y;
  Seconds(0.5);
  EXPECT_EQ(node->TapLong->Size().y, kept);
  EXPECT_GT(kept, 160);
  EXPECT_LT(kept, 6 * 320);
  EXPECT_EQ(node->imgNode->color.a, 1);
  EXPECT_TRUE(node->LineCenter->gameObject()->activeSelf());
  EXPECT_FALSE(node->ParDot->activeSelf());
  EXPECT_EQ(node->ParDot->rect().LocalPosition().y, 6 * 320);
  EXPECT_TRUE(node->isTouchDown);
}

TEST_F(Nodes, ANodeDealtAgainStartsFresh) {
  StartLevel(PlainEntries(12));
  field->ButtonStart_Click();
  Seconds(0.6);
  Main(0)->TouchDownNode(Above(Main(0), 10));
  EXPECT_FLOAT_EQ(Main(0)->imgNode->color.a, 0.15f);
  field->SpawnNodeNext(0);
  EXPECT_FALSE(Main(0)->isTouchDown);
  EXPECT_EQ(Main(0)->imgNode->color.a, 1);
  EXPECT_EQ(Main(0)->transform()->LocalPosition().y, 9 * 320);
}

class Touch : public Nodes {
 protected:
  void UseTouch() {
    Screen::SetCustom(720, 1280, true);
    StartLevel({{0, 1, 5}, {0, 1.5, 0}, {1, 3, 5}, {0, 20, 0}});
    field->ButtonStart_Click();
    Seconds(0.6);
  }
  static Vec2 PixelOf(const InfoNode* n, float up) {
    const Vec3 w = n->transform()->WorldPosition();
    return Screen::WorldToScreen({w.x, w.y + up * n->scaleX});
  }
};

TEST_F(Touch, EachFingerReleasesOnlyItsOwnNode) {
  UseTouch();
  InfoNode* a = Main(2);   // the double node: two long nodes side by side
  InfoNode* b = Multi(0);
  Input::QueueTouch(1, TouchPhase::Began, PixelOf(a, 20));
  Input::QueueTouch(2, TouchPhase::Began, PixelOf(b, 20));
  Frames(1);
  ASSERT_TRUE(a->isTouchDown);
  ASSERT_TRUE(b->isTouchDown);
  ASSERT_EQ(input->lstTouches.size(), 2u);
  Input::QueueTouch(2, TouchPhase::Ended, PixelOf(b, 20));
  Frames(1);
  EXPECT_TRUE(a->IsFillRunning());
  EXPECT_FALSE(b->IsFillRunning());
  ASSERT_EQ(input->lstTouches.size(), 1u);
  EXPECT_EQ(input->lstTouches[0].idTouch, 1);
  EXPECT_EQ(input->lstTouches[0].Node, a);
}

TEST_F(Touch, EmptySpaceAndTouchedNodes) {
  UseTouch();
  Input::QueueTouch(3, TouchPhase::Began, Screen::WorldToScreen({0, 600}));  // nothing there
  Frames(1);
  EXPECT_TRUE(input->lstTouches.empty());
  Input::QueueTouch(3, TouchPhase::Ended, Screen::WorldToScreen({0, 600}));
  Frames(1);
  // A second finger on a node already touched still adds an entry, gone when it lifts.
  InfoNode* node = Main(1);
  Input::QueueTouch(4, TouchPhase::Began, PixelOf(node, 20));
  Frames(1);
  Input::QueueTouch(5, TouchPhase::Began, PixelOf(node, 20));
  Frames(1);
  EXPECT_EQ(input->lstTouches.size(), 2u);
  Input::QueueTouch(5, TouchPhase::Cancelled, PixelOf(node, 20));
  Input::QueueTouch(4, TouchPhase::Ended, PixelOf(node, 20));
  Frames(1);
  EXPECT_TRUE(input->lstTouches.empty());
}

TEST_F(Touch, NothingIsReadWhileThePlayIsStopped) {
  UseTouch();
  field->isGameRuning = false;
  InfoNode* node = Main(1);
  Input::QueueTouch(1, TouchPhase::Began, PixelOf(node, 20));
  Frames(1);
  EXPECT_FALSE(node->isTouchDown);
  EXPECT_TRUE(input->lstTouches.empty());
}

TEST_F(Nodes, TheMouseReleasesTheNodeLastPressed) {
  StartLevel({{0, 1, 5}, {0, 20, 0}});
  field->ButtonStart_Click();
  Seconds(0.6);
  InfoNode* node = Main(0);
  const Vec3 w = node->transform()->WorldPosition();
  Input::QueueMouseButton(true, Screen::WorldToScreen({w.x, w.y + 10}));
  Frames(1);
  EXPECT_EQ(input->NodeTouch, node);
  EXPECT_TRUE(node->IsFillRunning());
  // A press on empty space leaves NodeTouch; its release still lets that node go.
  Input::QueueMouseButton(false, Screen::WorldToScreen({w.x, w.y + 10}));
  Input::QueueMouseButton(true, Screen::WorldToScreen({0, 600}));
  Frames(2);
  EXPECT_FALSE(node->IsFillRunning());
  EXPECT_EQ(input->NodeTouch, node);
  Input::QueueMouseButton(false, Screen::WorldToScreen({0, 600}));
  Frames(1);
}

// The lane keys D F J K: F on the start tile starts the play; a key lands on the lowest
// unpressed tile of its lane that meets the tap line (its band and a fingertip either side),
// holds a long tile while held, and two keys meet a double tile, each through the same press
// and release as a finger. A key with no tile at the line takes nothing.
class Keys : public FieldWorld {
 protected:
  void SetUp() override {
    FieldWorld::SetUp();
    StartLevel({{0, 1, 5}, {1, 3, 0}, {0, 20, 0}});
    field->ButtonStart->onClick = [this] { field->ButtonStart_Click(); };
  }
  char KeyOf(const InfoNode* n) const {
    const char keys[] = {'d', 'f', 'j', 'k'};
    for (int lane = 0; lane < 4; ++lane) {
      if (static_cast<float>(field->lstXPos[lane]) == n->transform()->LocalPosition().x) return keys[lane];
    }
    return '?';
  }
  void Tap(char key, bool down) {
    Input::QueueKey(key, down);
    Frames(1);
  }
};

TEST_F(Keys, TheStartKeyThenALongTileHeldByItsKey) {
  Tap('d', true);  // not the start tile's lane
  Tap('d', false);
  EXPECT_FALSE(field->isGameRuning);
  Tap('f', true);
  Tap('f', false);
  ASSERT_TRUE(field->isGameRuning);
  Seconds(0.7);  // the long tile has reached the line
  InfoNode* node = Main(0);
  ASSERT_TRUE(node->isLongNode);
  const char key = KeyOf(node);
  Tap(key, true);
  EXPECT_TRUE(node->isTouchDown);
  EXPECT_TRUE(node->IsFillRunning());
  ASSERT_EQ(input->lstTouches.size(), 1u);
  EXPECT_EQ(input->lstTouches[0].Node, node);
  Seconds(0.2);
  EXPECT_TRUE(node->IsFillRunning());  // held
  Tap(key, false);
  EXPECT_FALSE(node->IsFillRunning());
  EXPECT_TRUE(input->lstTouches.empty());
  // The same key again never lands on the tile it pressed already.
  Tap(key, true);
  EXPECT_TRUE(input->lstTouches.empty() || input->lstTouches[0].Node != node);
}

TEST_F(Keys, TwoKeysMeetADoubleTile) {
  Tap('f', true);
  Tap('f', false);
  Seconds(1.85);  // the double tile has reached the line
  InfoNode* left = Main(1);
  InfoNode* right = Multi(0);
  ASSERT_TRUE(Shown(left));
  ASSERT_TRUE(Shown(right));
  ASSERT_NE(KeyOf(left), KeyOf(right));
  Input::QueueKey(KeyOf(left), true);
  Input::QueueKey(KeyOf(right), true);
  Frames(1);
  EXPECT_TRUE(left->isTouchDown);
  EXPECT_TRUE(right->isTouchDown);
  EXPECT_EQ(input->lstTouches.size(), 2u);
}

// A tile 555 units above the line, as a stray press found one: the key takes nothing and
// nothing is lost; the same key takes the tile once it meets the line.
TEST_F(Keys, APressWithNoTileAtTheLineTakesNothing) {
  const float above = 555;
  StartLevel({{0, (field->_posLineTap + above - field->_yDownSpawn) / 320, 0}, {0, 10, 0}});
  Tap('f', true);
  Tap('f', false);
  ASSERT_TRUE(field->isGameRuning);
  InfoNode* node = Main(0);
  ASSERT_NEAR(node->LowerEdge() - field->_posLineTap, above, 1);
  const char key = KeyOf(node);
  Tap(key, true);
  Tap(key, false);
  EXPECT_FALSE(node->isTouchDown);
  EXPECT_TRUE(input->lstTouches.empty());
  const auto& events = EventLog::Captured();
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const auto& e) { return e.value("ev", "") == "judge"; }));
  EXPECT_EQ(field->_iHeart, 1);
  ASSERT_TRUE(RunUntil([&] { return node->LowerEdge() <= field->_posLineTap - 0.5f * S(); }, 6));
  Tap(key, true);
  EXPECT_TRUE(node->isTouchDown);
}

// Where a key still reaches a tile, by the tile's lower edge against the tap line (band 8,
// so the key reaches 4 + 100 units either side).
TEST_F(Keys, TheKeyReachesAFingertipBeyondTheBand) {
  struct Case {
    const char* name;
    float lowerEdge;  // above the line
    bool taken;
  };
  const float reach = 4 + PlayManager::kKeyReach;
  const Case cases[] = {
      {"a tile far above", 555, false},
      {"just beyond the reach above", reach + 2, false},
      {"just within the reach above", reach - 2, true},
      {"across the line", -160, true},
      {"its top just within the reach below", -320 - reach + 2, true},
      {"its top just beyond the reach below", -320 - reach - 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartLevel({{0, 3, 0}, {0, 20, 0}});
    Tap('f', true);
    Tap('f', false);
    field->sqNode.Pause();
    InfoNode* node = Main(0);
    const Vec3 at = field->transform()->LocalPosition();
    field->transform()->SetLocalPosition(Vec3{at.x, at.y + field->_posLineTap + c.lowerEdge - node->LowerEdge(), at.z});
    ASSERT_NEAR(node->LowerEdge() - field->_posLineTap, c.lowerEdge, 0.01f);
    Tap(KeyOf(node), true);
    EXPECT_EQ(node->isTouchDown, c.taken);
    Tap(KeyOf(node), false);
  }
}

}  // namespace
}  // namespace tiles::testing
