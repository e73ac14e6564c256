// The scrolling list: drags move it, a flick coasts and stops, ends spring back, rows stack
// without the gaps of hidden ones, and a press outside it moves nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/input/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/input/ScrollList.h"
#include "platform/core/Time.h"

namespace tiles {
namespace {

// A 400 x 400 viewport at the screen centre holding ten 100-high rows (content 1000 high).
class ScrollListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Time::Reset();
    Input::Reset();
    Screen::SetDevice("desktop");
    root_.rect().sizeDelta = {720, 1280};
    GameObject* view = root_.AddChild("List");
    view->rect().sizeDelta = {400, 400};
    list_ = view->AddComponent<ScrollList>();
    GameObject* content = view->AddChild("Content");
    content->rect().anchorMin = {0, 1};
    content->rect().anchorMax = {1, 1};
    content->rect().pivot = {0.5f, 1};
    for (int i = 0; i < 10; ++i) {
      GameObject* row = content->AddChild("Row" + std::to_string(i));
      row->rect().anchorMin = {0, 1};
      row->rect().anchorMax = {1, 1};
      row->rect().sizeDelta = {0, 100};
    }
    content_ = content;
    Frame();
  }
  void TearDown() override { Input::Reset(); }

  void Frame() {
    Input::BeginFrame();
    Time::BeginFrame(Time::kFixedStep);
    FrameLoop::UpdateTree(&root_, static_cast<float>(Time::kFixedStep));
  }
  // Screen pixel of a point of the viewport, from its centre.
  static Vec2 Pixel(float x, float y) { return Screen::WorldToScreen({x, y}); }
  // Drags from (0, y0) to (0, y1) over `frames` frames, then lets go.
  void Drag(float y0, float y1, int frames) {
    Input::QueueMouseButton(true, Pixel(0, y0));
    Frame();
    for (int i = 1; i <= frames; ++i) {
      Input::QueueMouseMove(Pixel(0, y0 + (y1 - y0) * i / frames));
      Frame();
    }
    Input::QueueMouseButton(false, Pixel(0, y1));
    Frame();
  }
  float RowTop(int i) const {
    const RectTransform& r = content_->GetChild(i)->rect();
    return r.WorldPosition().y + r.Size().y * (1 - r.pivot.y);
  }

  GameObject root_{"Root"};
  ScrollList* list_ = nullptr;
  GameObject* content_ = nullptr;
};

TEST_F(ScrollListTest, RowsStackFromTheTopAndHiddenRowsLeaveNoGap) {
  EXPECT_FLOAT_EQ(list_->maxScroll(), 600);
  EXPECT_FLOAT_EQ(RowTop(0), 200) << "the first row's top on the viewport's top";
  EXPECT_FLOAT_EQ(RowTop(3), -100);
  content_->GetChild(1)->SetActive(false);
  content_->GetChild(2)->SetActive(false);
  Frame();
  EXPECT_FLOAT_EQ(RowTop(3), 100) << "row 3 moves up into the gap";
  EXPECT_FLOAT_EQ(list_->maxScroll(), 400);
}

TEST_F(ScrollListTest, ADragMovesTheListWithTheFingerAndAFlickCoasts) {
  // A slow drag up by 150 pixels: the list follows exactly.
  Input::QueueMouseButton(true, Pixel(0, -100));
  Frame();
  for (int i = 1; i <= 30; ++i) {
    Input::QueueMouseMove(Pixel(0, -100 + 5.0f * i));
    Frame();
    EXPECT_TRUE(list_->IsDragging() || i * 5 <= list_->dragThreshold);
  }
  const float held = list_->scroll();
  EXPECT_NEAR(held, 150 - list_->dragThreshold, 6) << "moves from the moment the drag starts";
  Input::QueueMouseButton(false, Pixel(0, 50));
  Frame();
  EXPECT_FALSE(list_->IsDragging());

  // A quick flick coasts on after the release, slows down and stops inside the list.
  list_->SetScroll(0);
  Drag(-150, 50, 4);
  const float atRelease = list_->scroll();
  EXPECT_GT(list_->velocity(), 0);
  for (int i = 0; i < 600 && list_->velocity() != 0; ++i) Frame();
  EXPECT_GT(list_->scroll(), atRelease + 50) << "the flick carried it on";
  EXPECT_EQ(list_->velocity(), 0) << "and it came to rest";
  for (int i = 0; i < 120; ++i) Frame();  // an overshoot at the end springs back
  EXPECT_GE(list_->scroll(), 0);
  EXPECT_LE(list_->scroll(), list_->maxScroll());
}

TEST_F(ScrollListTest, DraggedPastAnEndItSpringsBack) {
  Drag(100, -100, 20);  // pulls the top down past scroll 0
  EXPECT_LT(list_->scroll(), 0);
  EXPECT_GT(list_->scroll(), -200) << "past the end the list moves at half the finger's pace";
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_EQ(list_->scroll(), 0);
  EXPECT_FLOAT_EQ(RowTop(0), 200);
}

// The rows move by whole screen pixels however far the list has scrolled, so each keeps the
// pixel size it has at rest (a row at a fraction of a pixel would round one edge the other
// way); the scroll itself keeps its fractions, so a slow drag or coast still moves it on.
TEST_F(ScrollListTest, RowsMoveByWholeScreenPixels) {
  root_.rect().localScale = {1.5f, 1.5f, 1};  // a phone's canvas: 1.5 pixels a unit
  Frame();
  const float rest = RowTop(3);
  for (const float offset : {0.2f, 0.5f, 10.3f, 37.0f, 333.33f}) {
    list_->SetScroll(offset);
    EXPECT_FLOAT_EQ(list_->scroll(), offset);
    const float moved = RowTop(3) - rest;  // world units are screen pixels
    EXPECT_NEAR(moved, std::round(moved), 1e-3f) << offset;
    EXPECT_NEAR(moved, offset * 1.5f, 0.5f) << offset;
  }
}

TEST_F(ScrollListTest, PressesOutsideOrTooShortMoveNothing) {
  Input::QueueMouseButton(true, Pixel(0, 300));  // above the viewport
  Frame();
  Input::QueueMouseMove(Pixel(0, 0));
  Frame();
  Input::QueueMouseButton(false, Pixel(0, 0));
  Frame();
  EXPECT_EQ(list_->scroll(), 0);
  Drag(0, 8, 2);  // within the drag threshold: a tap, not a drag
  EXPECT_EQ(list_->scroll(), 0);
  EXPECT_FALSE(ScrollList::AnyDragging());
}

TEST_F(ScrollListTest, TouchScreensDragWithTheFinger) {
  Screen::SetDevice("phone");
  list_->SetScroll(0);
  const float perPixel = 1.0f;  // the list's object has scale 1: canvas units are pixels here
  Input::QueueTouch(3, TouchPhase::Began, Pixel(0, -100));
  Frame();
  for (int i = 1; i <= 10; ++i) {
    Input::QueueTouch(3, TouchPhase::Moved, Pixel(0, -100 + 10.0f * i));
    Frame();
  }
  EXPECT_TRUE(ScrollList::AnyDragging());
  EXPECT_NEAR(list_->scroll(), (100 - list_->dragThreshold) * perPixel, 11);
  Input::QueueTouch(3, TouchPhase::Ended, Pixel(0, 0));
  Frame();
  Screen::SetDevice("desktop");
}

// The mouse wheel (or a touchpad) over the list: a notch down pushes it down and it coasts to
// a stop; many notches carry it to the end and no further, on every frame, either way; a
// turn of the wheel outside the list moves nothing.
TEST_F(ScrollListTest, TheWheelScrollsAndItsCoastStopsAtTheEnds) {
  Input::QueueMouseMove(Pixel(0, 0));
  Input::QueueWheel(-1);
  Frame();
  for (int i = 0; i < 240; ++i) Frame();
  const float one = list_->scroll();
  EXPECT_GT(one, 30);
  EXPECT_LT(one, 600);
  EXPECT_EQ(list_->velocity(), 0) << "the coast has stopped";
  struct Case {
    const char* name;
    float lines;
    float end;
  };
  for (const Case& c : {Case{"down to the bottom", -40, 600}, Case{"back up to the top", 40, 0}}) {
    SCOPED_TRACE(c.name);
    Input::QueueWheel(c.lines);
    for (int i = 0; i < 240; ++i) {
      Frame();
      ASSERT_GE(list_->scroll(), 0);
      ASSERT_LE(list_->scroll(), 600);
    }
    EXPECT_FLOAT_EQ(list_->scroll(), c.end);
    EXPECT_EQ(list_->velocity(), 0);
  }
  Input::QueueMouseMove(Pixel(300, 0));  // beside the viewport
  Input::QueueWheel(-5);
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_FLOAT_EQ(list_->scroll(), 0);
}

}  // namespace
}  // namespace tiles
