// UI clicks: what catches a pointer, what falls through, and when a button is usable.
#include <gtest/gtest.h>

#include "platform/input/Button.h"
#include "platform/core/EventLog.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/input/Input.h"
#include "platform/input/PanelGroup.h"
#include "platform/core/Screen.h"
#include "platform/input/UiInput.h"

namespace tiles {
namespace {

// A 720 x 1280 screen whose canvas is the world at scale 1 (world origin at the centre).
class ClicksTest : public ::testing::Test {
 protected:
  // UiInput, Input and EventLog keep static state, so each test starts by resetting the first two
  // and handing UiInput this fixture's own root. Events are captured in memory so that a test can
  // read back the click it caused.
  void SetUp() override {
    Screen::SetCustom(720, 1280);
    Input::Reset();
    UiInput::Reset();
    UiInput::SetRoot(&root);
    root.rect().SetSize({720, 1280});
    EventLog::CaptureInMemory(true);
  }
  // This runs while root still exists: gtest destroys the fixture, and its members with it, only
  // after TearDown.
  void TearDown() override {
    UiInput::Reset();
    Input::Reset();
    EventLog::Close();
  }

  // The centre is relative to the parent, so a box directly under the root has it in world
  // coordinates.
  GameObject* Box(GameObject* parent, const char* name, Vec2 centre, Vec2 size) {
    GameObject* o = parent->AddChild(name);
    o->rect().anchoredPosition = centre;
    o->rect().sizeDelta = size;
    return o;
  }
  Button* AddButton(GameObject* parent, const char* name, Vec2 centre, int& counter) {
    GameObject* o = Box(parent, name, centre, {200, 100});
    auto* b = o->AddComponent<Button>();
    // The counter is held by reference, so it must live as long as the button can still be
    // clicked. The tests use locals and send no input after their bodies end.
    b->onClick = [&counter] { ++counter; };
    return b;
  }
  // A tap at a world point: press one frame, release the next, as the input script does.
  void Tap(Vec2 world) {
    // Input is queued in screen pixels, while the tests and UiInput::HitTest speak in world
    // points.
    const Vec2 pixel = Screen::WorldToScreen(world);
    Input::QueueMouseButton(true, pixel);
    Input::QueueMouseButton(false, pixel);
    // A press and a release queued together are delivered one frame apart, so a single pass would
    // leave the button held and the release waiting for the next tap.
    for (int i = 0; i < 2; ++i) {
      Input::BeginFrame();
      UiInput::Update();
    }
  }

  GameObject root{"Canvas"};
};

TEST_F(ClicksTest, PressAndReleaseOnAButtonCallsItAndLogsTheClick) {
  int clicks = 0;
  GameObject* menu = root.AddChild("Menu");
  AddButton(menu, "Play", {0, 0}, clicks);
  // A 200 x 100 button at the origin reaches 100 to each side and 50 up and down, so this point is
  // inside.
  Tap({50, 20});
  EXPECT_EQ(clicks, 1);
  ASSERT_FALSE(EventLog::Captured().empty());
  EXPECT_EQ(EventLog::Captured().back()["ev"], "click");
  EXPECT_EQ(EventLog::Captured().back()["path"], "Canvas/Menu/Play");
  Tap({150, 20});  // outside the button's 200 x 100
  EXPECT_EQ(clicks, 1);
}

TEST_F(ClicksTest, ReleaseElsewhereOrAfterADragDoesNotClick) {
  int clicks = 0;
  AddButton(&root, "Play", {0, 0}, clicks);
  Input::QueueMouseButton(true, Screen::WorldToScreen({0, 0}));
  // 300 up is well past the button's top edge at 50, so the press and the release land on
  // different things.
  Input::QueueMouseButton(false, Screen::WorldToScreen({0, 300}));
  for (int i = 0; i < 2; ++i) {
    Input::BeginFrame();
    UiInput::Update();
  }
  EXPECT_EQ(clicks, 0);
  // A finger that wanders off and comes back has dragged: no click either.
  Input::QueueTouch(1, TouchPhase::Began, Screen::WorldToScreen({0, 0}));
  // 90 is still inside the button, whose half width is 100. What rules out the click is the
  // distance moved, not leaving the button.
  Input::QueueTouch(1, TouchPhase::Moved, Screen::WorldToScreen({90, 0}));
  Input::QueueTouch(1, TouchPhase::Ended, Screen::WorldToScreen({0, 0}));
  for (int i = 0; i < 3; ++i) {
    Input::BeginFrame();
    UiInput::Update();
  }
  EXPECT_EQ(clicks, 0);
  Input::QueueTouch(2, TouchPhase::Began, Screen::WorldToScreen({0, 0}));
  // A shift of about 7 units still counts as a tap, since a real finger is seldom perfectly still.
  Input::QueueTouch(2, TouchPhase::Ended, Screen::WorldToScreen({5, 5}));
  for (int i = 0; i < 2; ++i) {
    Input::BeginFrame();
    UiInput::Update();
  }
  EXPECT_EQ(clicks, 1);
}

TEST_F(ClicksTest, GroupWithInputOffLetsClicksFallThroughToWhatLiesBelow) {
  int below = 0, above = 0;
  AddButton(&root, "Below", {0, 0}, below);
  GameObject* overlay = Box(&root, "Overlay", {0, 0}, {720, 1280});
  overlay->AddComponent<Image>()->raycastTarget = true;
  auto* group = overlay->AddComponent<PanelGroup>();
  AddButton(overlay, "Above", {0, 0}, above);

  // Turning this off takes the group's whole subtree out of hit testing, both the overlay's
  // picture and the button inside it.
  group->blocksRaycasts = false;
  Tap({0, 0});
  EXPECT_EQ(below, 1);
  EXPECT_EQ(above, 0);

  group->blocksRaycasts = true;  // the overlay's button is on top now
  Tap({0, 0});
  EXPECT_EQ(below, 1);
  EXPECT_EQ(above, 1);
}

TEST_F(ClicksTest, FullScreenTouchTargetSwallowsEveryTouch) {
  int clicks = 0;
  AddButton(&root, "Play", {0, 0}, clicks);
  GameObject* cover = Box(&root, "Cover", {0, 0}, {720, 1280});
  auto* image = cover->AddComponent<Image>();

  image->raycastTarget = false;  // a picture that is not a touch target lets touches through
  Tap({0, 0});
  EXPECT_EQ(clicks, 1);

  image->raycastTarget = true;
  // The canvas runs from -360 to 360 and from -640 to 640, so the last two points lie 10 units
  // inside opposite corners.
  for (Vec2 p : {Vec2{0, 0}, Vec2{-350, -630}, Vec2{350, 630}}) EXPECT_EQ(UiInput::HitTest(p), cover);
  // The cover has no button on itself or above it, so the touch ends there and Play's count stays
  // at 1.
  Tap({0, 0});
  EXPECT_EQ(clicks, 1);

  cover->SetActive(false);  // hidden: it catches nothing
  Tap({0, 0});
  EXPECT_EQ(clicks, 2);
}

TEST_F(ClicksTest, ButtonsThatAreNotUsableIgnoreClicksButStillCatchThem) {
  int below = 0, clicks = 0;
  AddButton(&root, "Below", {0, 0}, below);
  GameObject* panel = Box(&root, "Panel", {0, 0}, {720, 1280});
  auto* group = panel->AddComponent<PanelGroup>();
  GameObject* inner = panel->AddChild("Inner");
  Button* button = AddButton(inner, "Ok", {0, 0}, clicks);
  // With the Button component disabled, the picture on the same object is still there to catch the
  // tap.
  button->gameObject()->AddComponent<Image>()->raycastTarget = true;  // its picture

  struct Case {
    const char* what;
    bool groupInteractable, buttonInteractable, buttonEnabled;
    int clicks;
  };
  const Case cases[] = {
      {"usable", true, true, true, 1},
      {"group not interactable", false, true, true, 0},
      {"button not interactable", true, false, true, 0},
      {"button disabled", true, true, false, 0},
  };
  for (const Case& c : cases) {
    // Only the button's own count starts afresh for each case. The count of the button below
    // builds up over all four, so one check after the loop covers them all.
    clicks = 0;
    group->interactable = c.groupInteractable;
    button->interactable = c.buttonInteractable;
    button->enabled = c.buttonEnabled;
    Tap({0, 0});
    EXPECT_EQ(clicks, c.clicks) << c.what;
  }
  EXPECT_EQ(below, 0) << "an unusable button in a blocking group still covers what is below";
}

TEST_F(ClicksTest, ButtonTurnedUnusableWhileHeldDoesNotClick) {
  int clicks = 0;
  Button* button = AddButton(&root, "Play", {0, 0}, clicks);
  Input::QueueMouseButton(true, Screen::WorldToScreen({0, 0}));
  Input::BeginFrame();
  UiInput::Update();
  // The button was usable when pressed, so this shows that usability is checked again on release.
  button->interactable = false;
  Input::QueueMouseButton(false, Screen::WorldToScreen({0, 0}));
  Input::BeginFrame();
  UiInput::Update();
  EXPECT_EQ(clicks, 0);
}

TEST_F(ClicksTest, TopmostInTreeOrderWinsAndAnImageChildPressesItsButton) {
  int first = 0, second = 0;
  // First covers x from -100 to 100 and Second from -50 to 150, so they overlap between -50 and
  // 100. The icon covers only 30 to 70, which leaves x = 20 to the two buttons alone.
  AddButton(&root, "First", {0, 0}, first);
  Button* b2 = AddButton(&root, "Second", {50, 0}, second);
  GameObject* icon = Box(b2->gameObject(), "Icon", {0, 0}, {40, 40});
  icon->AddComponent<Image>()->raycastTarget = true;

  Tap({20, 0});  // both contain it; Second is drawn later
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(UiInput::HitTest({50, 0}), icon);
  // The icon has no Button of its own, so the press is handed up to the nearest one among its
  // parents.
  Tap({50, 0});  // the icon is hit; its button is pressed
  EXPECT_EQ(second, 2);
  // Child 1 is Second. Moving it to the front of the list makes First the last sibling, and later
  // siblings are drawn, and hit, on top.
  root.GetChild(1)->SetSiblingIndex(0);  // now First is drawn on top
  Tap({20, 0});
  EXPECT_EQ(first, 1);
}

TEST_F(ClicksTest, ClicksFollowScaledAndRotatedParents) {
  int clicks = 0;
  GameObject* field = Box(&root, "Field", {100, 0}, {0, 0});
  field->rect().localScale = {2, 2, 1};
  field->rect().localRotationZ = 90;
  // The offset (50, 0) doubles to (100, 0), turns by 90 degrees to (0, 100) and is added to the
  // field's (100, 0), which puts the centre at (100, 100). The button then covers x from 0 to 200
  // and y from -100 to 300.
  AddButton(field, "Play", {50, 0}, clicks);  // 200 x 100 locally: 200 wide, 400 high in the world
  // 150 above the centre is inside the half height of 200, while 150 to the right is outside the
  // half width of 100. Without the rotation the two answers would swap.
  EXPECT_NE(UiInput::ButtonAt({100, 100 + 150}), nullptr);
  EXPECT_EQ(UiInput::ButtonAt({100 + 150, 100}), nullptr);
  Tap({90, 280});
  EXPECT_EQ(clicks, 1);
}

TEST_F(ClicksTest, ButtonFreedWhilePressedIsForgotten) {
  int clicks = 0;
  Button* button = AddButton(&root, "Play", {0, 0}, clicks);
  Input::QueueMouseButton(true, Screen::WorldToScreen({0, 0}));
  Input::BeginFrame();
  UiInput::Update();
  GameObject::Destroy(button->gameObject());
  // The new button has the same place and the same counter, so a release wrongly matched to it
  // would show. Comparing addresses alone could take it for the one that was pressed.
  AddButton(&root, "Again", {0, 0}, clicks);  // may reuse the freed memory
  Input::QueueMouseButton(false, Screen::WorldToScreen({0, 0}));
  Input::BeginFrame();
  UiInput::Update();
  EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace tiles
