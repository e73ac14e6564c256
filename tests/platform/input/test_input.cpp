// The input queue: edges a frame apart, touch phases, focus, injected sources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/Input.h"

namespace tiles {
namespace {

// The input state is static, so it is reset on both sides of a test. Some tests register lambdas
// that refer to their own locals, and these must not be called once the test is over.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
};

TEST_F(InputTest, PressAndReleaseInOneFrameArriveInTwoFrames) {
  Input::QueueMouseButton(true, {10, 20});
  Input::QueueMouseButton(false, {12, 22});
  // Queued events take effect only in BeginFrame. It delivers the press and stops before the
  // release of the same button, or a game that looks once a frame would miss the click.
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  // The position belongs to the event delivered in this frame, not to the newest one in the queue,
  // so a press is tested where it really landed.
  EXPECT_EQ(Input::mousePosition(), (Vec2{10, 20}));

  Input::BeginFrame();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), (Vec2{12, 22}));

  // The up edge lasts a single frame.
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(1));
}

TEST_F(InputTest, ThreeTapsInOneFrameLoseNothingAndKeepTheirOrder) {
  for (int i = 0; i < 3; ++i) {
    Input::QueueMouseButton(true, {float(i), 0});
    Input::QueueMouseButton(false, {float(i), 0});
  }
  std::vector<char> seen;
  // Six events at one a frame need six frames. The two spare ones show that nothing is delivered
  // twice.
  for (int frame = 0; frame < 8; ++frame) {
    Input::BeginFrame();
    if (Input::GetMouseButtonDown(0)) seen.push_back('d');
    if (Input::GetMouseButtonUp(0)) seen.push_back('u');
  }
  EXPECT_EQ(std::string(seen.begin(), seen.end()), "dududu");
}

TEST_F(InputTest, TouchPhasesFollowTheFinger) {
  Input::QueueTouch(3, TouchPhase::Began, {100, 100});
  Input::QueueTouch(3, TouchPhase::Ended, {100, 100});  // same frame: lifts on the next
  Input::QueueTouch(5, TouchPhase::Began, {300, 50});
  Input::BeginFrame();
  // Delivery stops at finger 3's release, so finger 5 lands a frame later too.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);

  Input::BeginFrame();
  // A lifted finger stays in the list for the one frame that reports its Ended phase, so it is
  // counted beside finger 5, which has just landed.
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 5);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);

  Input::QueueTouch(5, TouchPhase::Moved, {310, 60});
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  // Finger 3 is gone and finger 5 has moved from index 1 to index 0. An index is good for one
  // frame only; fingerId is what follows a finger.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).position, (Vec2{310, 60}));

  Input::BeginFrame();
  // A held finger with no event in the frame is still listed, as Stationary.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Input::QueueTouch(5, TouchPhase::Cancelled, {310, 60});
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Cancelled);
  // A cancelled touch leaves like an ended one: reported for one frame, then dropped.
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // out of range: a default touch
}

TEST_F(InputTest, TwoFingersLandingTogetherShareAFrame) {
  Input::QueueTouch(0, TouchPhase::Began, {1, 1});
  Input::QueueTouch(1, TouchPhase::Began, {2, 2});
  Input::BeginFrame();
  // Only a release following its own press is held back a frame. Presses of different fingers have
  // no such conflict.
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
}

TEST_F(InputTest, StrayEventsAreHarmless) {
  Input::QueueTouch(9, TouchPhase::Ended, {1, 1});   // never went down
  Input::QueueMouseButton(false, {5, 5});            // not held
  Input::QueueTouch(9, TouchPhase::Moved, {1, 1});
  Input::BeginFrame();
  // A move or release for a finger that is not down creates no touch.
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  // Two fingers more than the limit: the extra ones are dropped and the count stays at
  // kMaxTouches.
  for (int i = 0; i < Input::kMaxTouches + 2; ++i) Input::QueueTouch(i, TouchPhase::Began, {0, 0});
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), Input::kMaxTouches);
}

TEST_F(InputTest, ADroppedFileArrivesInTheNextFrameOnceEvenUnderACapture) {
  Input::QueueDrop("/music/one.ogg");
  EXPECT_TRUE(Input::droppedFiles().empty());
  // The capture takes a position and a flag and does nothing with them. File drops do not pass
  // through it, so both the one queued before it and the one queued after arrive.
  Input::SetCapture([](Vec2, bool) {});
  Input::QueueDrop("/music/two.flac");
  Input::BeginFrame();
  EXPECT_EQ(Input::droppedFiles(), (std::vector<std::string>{"/music/one.ogg", "/music/two.flac"}));
  Input::BeginFrame();
  EXPECT_TRUE(Input::droppedFiles().empty());
}

TEST_F(InputTest, SourcesQueueForTheirFrameAndFocusReachesListeners) {
  int frame = 0;
  Input::AddSource([&frame] {
    // Sources run inside BeginFrame before the queue is delivered, so what one queues in its
    // second call already counts in that second frame.
    if (++frame == 2) Input::QueueFocus(false);
  });
  std::vector<bool> changes;
  Input::AddFocusListener([&changes](bool on) { changes.push_back(on); });
  Input::BeginFrame();
  EXPECT_TRUE(Input::HasFocus());
  Input::BeginFrame();
  EXPECT_FALSE(Input::HasFocus());
  Input::QueueFocus(false);  // no change, no call
  Input::QueueFocus(true);
  Input::BeginFrame();
  // The list holds changes only: no entry for the focus held at the start, and none for the
  // repeated false.
  EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace tiles
