// A steady frame of input delivery, trigger tracking, point queries and clicks allocates
// nothing (once warmed up), even with fingers moving and volumes leaving each other.
#include <gtest/gtest.h>

#include "platform/input/BoxTrigger.h"
#include "platform/input/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/input/Input.h"
#include "platform/input/Physics2D.h"
#include "platform/core/Screen.h"
#include "platform/input/UiInput.h"
#include "support/AllocationCounter.h"

namespace tiles {
namespace {

TEST(SteadyFrame, InputTriggersAndClicksAllocateNothing) {
  Screen::SetCustom(720, 1280, true);
  GameObject root("Canvas");
  root.rect().SetSize({720, 1280});
  GameObject* field = root.AddChild("Field");
  int exits = 0;
  for (int i = 0; i < 40; ++i) {
    GameObject* node = field->AddChild("Node");
    node->rect().anchoredPosition = {-270.0f + 180.0f * (i % 4), 300.0f * (i / 4)};
    auto* v = node->AddComponent<BoxTrigger>();
    v->size = {170, 300};
    v->onExit = [node, &exits](BoxTrigger&) {
      ++exits;
      node->rect().anchoredPosition.y += 3000;
    };
  }
  root.AddChild("LineBottom")->AddComponent<BoxTrigger>()->size = {720, 40};
  root.GetChild(1)->rect().anchoredPosition = {0, -600};
  GameObject* button = root.AddChild("Pause");
  button->rect().sizeDelta = {100, 100};
  button->AddComponent<Button>();
  UiInput::SetRoot(&root);

  auto frame = [&](int k) {
    field->rect().anchoredPosition = {0, -15.0f * k};
    Input::QueueTouch(0, TouchPhase::Moved, {360.0f + k % 7, 640});
    Input::BeginFrame();
    Physics2D::Update();
    UiInput::Update();
    return Physics2D::PointQuery({90, -300});
  };
  Input::QueueTouch(0, TouchPhase::Began, {360, 640});  // held on the button all along
  for (int k = 0; k < 400; ++k) frame(k);                 // warm-up: every node has left once
  const int exitsBefore = exits;
  const long long before = HeapAllocations();
  for (int k = 400; k < 800; ++k) frame(k);
  EXPECT_EQ(HeapAllocations() - before, 0);
  EXPECT_GT(exits - exitsBefore, 20);
  Physics2D::Reset();
  UiInput::Reset();
  Input::Reset();
}

}  // namespace
}  // namespace tiles
