// The keys of panels: Space and Enter press the submit button, Escape the cancel button, of
// the active panel drawn on top; a hidden popup leaves them to the panel below, an unusable
// button or one a finger could not reach (covered, or in a group that takes no touches) ignores
// its key, and the menu's Escape asks to quit.
#include <gtest/gtest.h>

#include "platform/core/EventLog.h"
#include "platform/input/Button.h"
#include "platform/input/Input.h"
#include "platform/input/KeyFocus.h"
#include "platform/input/PanelGroup.h"
#include "platform/input/UiInput.h"
#include "platform/scene/Image.h"
#include "platform/scene/GameObject.h"

namespace tiles {
namespace {

class KeyFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    KeyFocus::Reset();
    KeyFocus::SetRoot(&root);
    KeyFocus::SetQuit([this] { ++quits; });
    EventLog::CaptureInMemory(true);
    menu = Panel("Menu", nullptr, nullptr);
    menu->cancelQuits = true;
    popup = Panel("Popup", &submitted, &cancelled);
  }
  void TearDown() override {
    UiInput::Reset();
    KeyFocus::Reset();
    Input::Reset();
    EventLog::Close();
  }
  KeyFocus* Panel(const char* name, int* onSubmit, int* onCancel) {
    GameObject* panel = root.AddChild(name);
    KeyFocus* focus = panel->AddComponent<KeyFocus>();
    if (onSubmit) focus->submit = AddButton(panel, "Ok", *onSubmit);
    if (onCancel) focus->cancel = AddButton(panel, "Close", *onCancel);
    return focus;
  }
  static Button* AddButton(GameObject* parent, const char* name, int& counter) {
    Button* b = parent->AddChild(name)->AddComponent<Button>();
    b->onClick = [&counter] { ++counter; };
    return b;
  }
  void Key(int key) {
    Input::QueueKey(key, true);
    Input::BeginFrame();
    KeyFocus::Update();
    Input::QueueKey(key, false);
    Input::BeginFrame();
  }

  GameObject root{"Root"};
  KeyFocus* menu = nullptr;
  KeyFocus* popup = nullptr;
  int submitted = 0, cancelled = 0, quits = 0;
};

TEST_F(KeyFocusTest, TheTopPanelTakesTheKeys) {
  EXPECT_EQ(KeyFocus::Focused(), popup);
  Key(Input::kKeyEnter);
  Key(Input::kKeySpace);
  EXPECT_EQ(submitted, 2);
  Key(Input::kKeyEscape);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(quits, 0);
  ASSERT_FALSE(EventLog::Captured().empty());
  EXPECT_EQ(EventLog::Captured().back().value("path", ""), "Root/Popup/Close");
  Key('d');  // not a panel key
  EXPECT_EQ(submitted + cancelled, 3);
}

TEST_F(KeyFocusTest, AHiddenPopupLeavesTheMenuWhoseEscapeQuits) {
  popup->gameObject()->SetActive(false);
  EXPECT_EQ(KeyFocus::Focused(), menu);
  Key(Input::kKeyEnter);  // the menu has no submit button
  Key(Input::kKeyEscape);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(submitted + cancelled, 0);
}

TEST_F(KeyFocusTest, AnUnusableButtonIgnoresItsKey) {
  popup->submit->interactable = false;
  Key(Input::kKeyEnter);
  EXPECT_EQ(submitted, 0);
  Key(Input::kKeyEscape);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(quits, 0);  // the popup's Escape does not fall through to the menu
}

// A reward flight's coins over the end screen catch every touch: Escape must not press Home
// beneath them (the gold then landed on a screen already gone).
TEST_F(KeyFocusTest, AButtonCoveredByWhatCatchesTouchesIgnoresItsKey) {
  UiInput::SetRoot(&root);
  popup->submit->gameObject()->rect().sizeDelta = popup->cancel->gameObject()->rect().sizeDelta = {200, 100};
  popup->cancel->gameObject()->rect().anchoredPosition = {0, 300};
  GameObject* cover = root.AddChild("Flight");
  cover->rect().sizeDelta = {2000, 2000};
  cover->AddComponent<Image>()->raycastTarget = true;
  Key(Input::kKeyEscape);
  Key(Input::kKeySpace);
  EXPECT_EQ(cancelled + submitted, 0);
  cover->SetActive(false);
  Key(Input::kKeyEscape);
  Key(Input::kKeySpace);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(submitted, 1);
}

// The connection notice turns the game's touches off until it fades: a key must not open the
// pause beneath it either (the notice's fade stood still with the paused game, and the pause
// panel's buttons stayed out of reach for good).
TEST_F(KeyFocusTest, AButtonInAGroupThatTakesNoTouchesIgnoresItsKey) {
  auto* group = popup->gameObject()->AddComponent<PanelGroup>();
  group->blocksRaycasts = false;
  Key(Input::kKeyEscape);
  Key(Input::kKeyEnter);
  EXPECT_EQ(cancelled + submitted, 0);
  group->blocksRaycasts = true;
  Key(Input::kKeyEscape);
  EXPECT_EQ(cancelled, 1);
}

}  // namespace
}  // namespace tiles
