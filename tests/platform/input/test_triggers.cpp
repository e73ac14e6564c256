// Box triggers: exit events on moving, scaled parents, forgetting on hide and free, point query.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/input/BoxTrigger.h"
#include "platform/scene/GameObject.h"
#include "platform/input/Physics2D.h"

namespace tiles {
namespace {

struct Exit {
  int frame;
  std::string self, other, otherTag;
};

// A play field scaled 1.5 that scrolls down 10 world units a frame, carrying a node whose
// 100 x 100 volume grows up from its pivot, past a fixed bottom line at y = -600 (20 high).
class TriggersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Physics2D::Reset();
    field = root.AddChild("Field");
    field->rect().localScale = {1.5f, 1.5f, 1};
    node = Volume(field, "Node", {0, 0}, {100, 100}, {0, 50});
    line = Volume(&root, "LineBottom", {0, -600}, {720, 20}, {0, 0});
    line->gameObject()->tag = "LineBottom";
  }
  void TearDown() override { Physics2D::Reset(); }

  BoxTrigger* Volume(GameObject* parent, const char* name, Vec2 at, Vec2 size, Vec2 offset) {
    GameObject* o = parent->AddChild(name);
    o->rect().anchoredPosition = at;
    auto* v = o->AddComponent<BoxTrigger>();
    v->size = size;
    v->offset = offset;
    v->onExit = [this, v](BoxTrigger& other) {
      exits.push_back({frame, v->gameObject()->name, other.gameObject()->name, other.tag()});
    };
    return v;
  }
  // Scrolls the field down to `lastFrame`, running the trigger update each frame.
  void ScrollTo(int lastFrame) {
    while (frame < lastFrame) {
      ++frame;
      field->rect().anchoredPosition = {0, -10.0f * frame};
      Physics2D::Update();
    }
  }

  GameObject root{"Canvas"};
  GameObject* field = nullptr;
  BoxTrigger* node = nullptr;
  BoxTrigger* line = nullptr;
  std::vector<Exit> exits;
  int frame = 0;
};

TEST_F(TriggersTest, BoxCarriedThroughAnotherRaisesOneExitOnEachSide) {
  ScrollTo(70);
  EXPECT_TRUE(exits.empty());
  EXPECT_EQ(Physics2D::overlapCount(), 1);
  ScrollTo(120);
  // The field's scale makes the node 150 high: its top clears the line's bottom (-610) when
  // the field reaches -760, at frame 76 (at scale 1 it would be frame 71).
  ASSERT_EQ(exits.size(), 2u);
  EXPECT_EQ(exits[0].frame, 76);
  EXPECT_EQ(exits[0].self, "Node");  // the older volume first
  EXPECT_EQ(exits[0].otherTag, "LineBottom");
  EXPECT_EQ(exits[1].self, "LineBottom");
  EXPECT_EQ(exits[1].other, "Node");
  EXPECT_EQ(Physics2D::overlapCount(), 0);
}

struct HideCase {
  const char* name;
  bool hideNode;  // else the line
  bool hideParent;
};

void PrintTo(const HideCase& c, std::ostream* out) { *out << c.name; }

class TriggersHidden : public TriggersTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(TriggersHidden, HidingForgetsOverlapsWithoutAnEvent) {
  const HideCase& c = GetParam();
  ScrollTo(65);
  GameObject* hidden = c.hideNode ? (c.hideParent ? field : node->gameObject()) : line->gameObject();
  hidden->SetActive(false);
  ScrollTo(100);  // moved clear of the line while hidden
  hidden->SetActive(true);
  ScrollTo(110);
  EXPECT_TRUE(exits.empty());
}

INSTANTIATE_TEST_SUITE_P(Hidden, TriggersHidden,
                         ::testing::Values(HideCase{"NodeHidden", true, false}, HideCase{"FieldHidden", true, true},
                                           HideCase{"LineHidden", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggersTest, DisabledVolumeIsForgottenAndShownAgainStartsAfresh) {
  ScrollTo(65);
  node->enabled = false;
  ScrollTo(66);
  node->enabled = true;  // still on the line: the overlap is found again
  ScrollTo(120);
  ASSERT_EQ(exits.size(), 2u);
  EXPECT_EQ(exits[0].frame, 76);
}

TEST_F(TriggersTest, FreedVolumeIsForgotten) {
  ScrollTo(65);
  EXPECT_EQ(Physics2D::volumeCount(), 2);
  GameObject::Destroy(node->gameObject());
  EXPECT_EQ(Physics2D::volumeCount(), 1);
  ScrollTo(120);
  EXPECT_TRUE(exits.empty());
  EXPECT_EQ(Physics2D::PointQuery({0, -600}), line);
}

TEST_F(TriggersTest, ExitHandlersMayMoveHideOrFreeVolumes) {
  // The node recycles itself to the top on leaving the line; a second node, leaving in the
  // same frame, hides the line and frees itself from inside its own handler.
  BoxTrigger* other = Volume(field, "Other", {200, 0}, {100, 100}, {0, 50});
  node->onExit = [this](BoxTrigger& with) {
    exits.push_back({frame, "Node", with.gameObject()->name, with.tag()});
    node->gameObject()->rect().anchoredPosition = {0, 2000};
  };
  other->onExit = [other](BoxTrigger& with) {
    with.gameObject()->SetActive(false);
    GameObject::Destroy(other->gameObject());
  };
  ScrollTo(120);
  EXPECT_EQ(Physics2D::volumeCount(), 2);
  ASSERT_EQ(exits.size(), 3u);  // node, line (for the node), line (for the other)
  EXPECT_EQ(exits[0].self, "Node");
  EXPECT_EQ(exits[2].other, "Other");
}

TEST_F(TriggersTest, TemplateCopiesHaveVolumesOfTheirOwn) {
  GameObject* copy = GameObject::Instantiate(*node->gameObject(), field);
  copy->rect().anchoredPosition = {150, 0};
  EXPECT_EQ(Physics2D::volumeCount(), 3);
  ScrollTo(120);
  EXPECT_EQ(exits.size(), 4u);  // both nodes left the line (the copy keeps the callback)
}

class PointQueryTest : public ::testing::Test {
 protected:
  void SetUp() override { Physics2D::Reset(); }
  void TearDown() override { Physics2D::Reset(); }
  BoxTrigger* Add(GameObject* parent, const char* name, Vec2 at, Vec2 size) {
    GameObject* o = parent->AddChild(name);
    o->rect().anchoredPosition = at;
    auto* v = o->AddComponent<BoxTrigger>();
    v->size = size;
    return v;
  }
  GameObject root{"Canvas"};
};

TEST_F(PointQueryTest, HitsTheVolumeAtThePointAndTheOneDrawnOnTopWins) {
  GameObject* back = root.AddChild("Back");
  GameObject* front = root.AddChild("Front");
  BoxTrigger* a = Add(front, "A", {0, 0}, {100, 100});
  BoxTrigger* b = Add(back, "B", {0, 0}, {300, 300});
  BoxTrigger* c = Add(back->GetChild(0), "C", {20, 0}, {50, 50});  // B's child: drawn after B

  struct Case {
    Vec2 at;
    BoxTrigger* expected;
  };
  const Case cases[] = {{{0, 0}, a}, {{30, 0}, a}, {{100, 100}, b}, {{-149, 0}, b}, {{400, 0}, nullptr}};
  for (const Case& k : cases) EXPECT_EQ(Physics2D::PointQuery(k.at), k.expected) << k.at.x << "," << k.at.y;

  front->SetActive(false);
  EXPECT_EQ(Physics2D::PointQuery({30, 0}), c);
  EXPECT_EQ(Physics2D::PointQuery({0, 0}), c);
  front->SetActive(true);
  front->SetSiblingIndex(0);  // Front is now drawn first, under Back
  EXPECT_EQ(Physics2D::PointQuery({0, 0}), c);
  EXPECT_EQ(Physics2D::PointQuery({-40, 0}), b);
}

TEST_F(PointQueryTest, FollowsTheCurrentTransformOfRotatedAndScaledParents) {
  GameObject* field = root.AddChild("Field");
  field->rect().localRotationZ = 90;
  field->rect().localScale = {2, 1, 1};
  BoxTrigger* v = Add(field, "Node", {50, 0}, {100, 20});  // after the turn: a thin vertical bar
  v->offset = {0, 10};
  // Local x runs along world y (scale 2), local y along world -x (scale 1).
  EXPECT_EQ(Physics2D::PointQuery({-10, 100}), v);
  EXPECT_EQ(Physics2D::PointQuery({-10, 195}), v);
  EXPECT_EQ(Physics2D::PointQuery({-10, 205}), nullptr);
  EXPECT_EQ(Physics2D::PointQuery({10, 100}), nullptr);
  field->rect().anchoredPosition = {500, 0};  // moved since the last trigger update
  EXPECT_EQ(Physics2D::PointQuery({490, 100}), v);
  v->enabled = false;
  EXPECT_EQ(Physics2D::PointQuery({490, 100}), nullptr);
}

TEST_F(PointQueryTest, RotatedBoxesOverlapOnlyWhereTheyReallyMeet) {
  BoxTrigger* a = Add(&root, "A", {0, 0}, {100, 100});
  BoxTrigger* b = Add(&root, "B", {0, 0}, {100, 100});
  b->gameObject()->rect().localRotationZ = 45;
  int exited = 0;
  a->onExit = [&exited](BoxTrigger&) { ++exited; };
  b->gameObject()->rect().anchoredPosition = {115, 0};  // the corner reaches x = 115 - 70.7
  Physics2D::Update();
  EXPECT_EQ(Physics2D::overlapCount(), 1);
  b->gameObject()->rect().anchoredPosition = {115, 115};  // bounding boxes still meet, boxes do not
  Physics2D::Update();
  EXPECT_EQ(Physics2D::overlapCount(), 0);
  EXPECT_EQ(exited, 1);
}

}  // namespace
}  // namespace tiles
