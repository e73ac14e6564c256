// Scheduled steps (coroutines) and delayed calls against the frame clock.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/anim/Scheduler.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

using namespace tiles;

namespace {

// Scheduler, clock and frame loop are reached through static calls, so each test starts from an
// emptied scheduler and a reset clock. TearDown clears again because waiting steps hold references
// to the test's locals and to `log`, which must not be touched once they are gone.
class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scheduler::Clear();
    Time::Reset();
  }
  void TearDown() override { Scheduler::Clear(); }
  // Runs n whole frames with no object tree (a null root); the default step makes 60 frames one
  // second.
  void Frames(int n, double step = 1.0 / 60) {
    for (int i = 0; i < n; ++i) FrameLoop::RunFrame(nullptr, step);
  }
  std::vector<std::string> log;
};

// Takes references that live on in the coroutine across its waits, so the caller's log and
// resumedAt must outlive the task or its stop.
Task Steps(std::vector<std::string>& log, double& resumedAt) {
  log.push_back("begin");
  co_await Seconds(0.2f);
  resumedAt = Time::time();
  log.push_back("after 0.2");
  co_await NextFrame();
  log.push_back("next frame");
}

Task ZeroWait(int& frames) {
  co_await Seconds(0);
  frames = static_cast<int>(Time::frameCount());
}

Task WaitFlag(const bool& flag, std::vector<std::string>& log) {
  co_await Until([&flag] { return flag; });
  log.push_back("flag");
}

Task Throws(std::vector<std::string>& log) {
  log.push_back("before");
  co_await NextFrame();
  throw std::length_error("a pool of -5 nodes");
}

}  // namespace

TEST_F(SchedulerTest, StepsRunToTheirFirstWaitAtOnceThenFollowTheClock) {
  int owner = 0;
  double resumedAt = -1;
  Scheduler::Start(&owner, Steps(log, resumedAt));
  EXPECT_EQ(log, std::vector<std::string>{"begin"});
  // Eleven steps of 1/60 s fall short of the 0.2 s wait and the twelfth reaches it, which pins the
  // exact frame of the resume.
  Frames(11);  // 0.1833 s
  EXPECT_EQ(log.size(), 1u);
  Frames(1);  // 0.2 s
  EXPECT_EQ(log.back(), "after 0.2");
  EXPECT_NEAR(resumedAt, 0.2, 1e-6);
  Frames(1);
  EXPECT_EQ(log.back(), "next frame");
  EXPECT_EQ(Scheduler::RunningCount(&owner), 0);
}

TEST_F(SchedulerTest, AWaitOfSecondsLastsAtLeastOneFrame) {
  int owner = 0, frame = -1;
  Frames(3);
  Scheduler::Start(&owner, ZeroWait(frame));
  EXPECT_EQ(frame, -1);
  Frames(1);
  // Three frames ran before the start, so a zero wait ends in the fourth instead of inside Start.
  EXPECT_EQ(frame, 4);
  // A long hitch still resumes once, on the next frame.
  Scheduler::Start(&owner, ZeroWait(frame));
  // One frame of 5 s counts as a single frame: the counter goes from 4 to 5.
  Frames(1, 5.0);
  EXPECT_EQ(frame, 5);
}

TEST_F(SchedulerTest, UntilWaitsForTheFlag) {
  int owner = 0;
  bool flag = false;
  Scheduler::Start(&owner, WaitFlag(flag, log));
  Frames(5);
  EXPECT_TRUE(log.empty());
  flag = true;
  Frames(1);
  EXPECT_EQ(log, std::vector<std::string>{"flag"});
}

TEST_F(SchedulerTest, StepsEndWithTheirOwner) {
  double resumedAt = -1;
  {
    GameObject root("Root");
    GameObject* node = root.AddChild("Node");
    class Holder : public ComponentOf<Holder> {};
    Holder* holder = node->AddComponent<Holder>();
    Scheduler::Start(holder, Steps(log, resumedAt));
    EXPECT_EQ(Scheduler::RunningCount(holder), 1);
    GameObject::Destroy(node);
    // The component is freed by now; its address serves only as the key the steps were filed
    // under, just as the address of a plain int does elsewhere.
    EXPECT_EQ(Scheduler::RunningCount(holder), 0);
  }
  Frames(30);
  EXPECT_EQ(log, std::vector<std::string>{"begin"});

  int owner = 0;
  Scheduler::Start(&owner, Steps(log, resumedAt));
  Scheduler::Stop(&owner);
  Frames(30);
  // One "begin" from each Start: neither run got past its first wait, though 30 frames are 0.5 s,
  // well over 0.2 s.
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(SchedulerTest, DelayedCallsByNameCanBeCancelled) {
  int owner = 0;
  int lost = 0, other = 0;
  Scheduler::Invoke(&owner, "WaitLose", 1.0f, [&] { ++lost; });
  Scheduler::Invoke(&owner, "Other", 0.5f, [&] { ++other; });
  EXPECT_TRUE(Scheduler::IsInvoking(&owner, "WaitLose"));
  // 45 frames are 0.75 s: past the 0.5 s call, short of the 1 s one. The 60 frames after the
  // cancel go well beyond that 1 s.
  Frames(45);
  EXPECT_EQ(other, 1);
  Scheduler::Cancel(&owner, "WaitLose");
  EXPECT_FALSE(Scheduler::IsInvoking(&owner, "WaitLose"));
  Frames(60);
  EXPECT_EQ(lost, 0);

  // A call may schedule the next one (a repeating step).
  int ticks = 0;
  // The function captures itself by reference in order to schedule itself again, so it has to
  // outlive each pending call. It stops at the third tick, about 0.3 s in.
  std::function<void()> again = [&] {
    if (++ticks < 3) Scheduler::Invoke(&owner, "Tick", 0.1f, again);
  };
  Scheduler::Invoke(&owner, "Tick", 0.1f, again);
  Frames(60);
  EXPECT_EQ(ticks, 3);
}

// A step that throws ends its owner's steps and calls, says what it threw, and leaves the
// reason for the main loop; other owners go on.
TEST_F(SchedulerTest, AThrowingStepEndsItsOwnersStepsWithItsReason) {
  Log::SetEcho(false);
  // Emptied so that the Contains checks below can match only lines logged from here on.
  Log::Clear();
  int owner = 0, other = 0, frame = -1;
  double resumedAt = -1;
  Scheduler::Start(&owner, Throws(log));
  Scheduler::Start(&owner, Steps(log, resumedAt));
  Scheduler::Start(&other, ZeroWait(frame));
  EXPECT_TRUE(Scheduler::failure().empty());
  Frames(1);
  EXPECT_NE(Scheduler::failure().find("a pool of -5 nodes"), std::string::npos) << Scheduler::failure();
  EXPECT_TRUE(Log::Contains("a pool of -5 nodes"));
  EXPECT_EQ(Scheduler::RunningCount(&owner), 0);
  EXPECT_EQ(frame, 1) << "another owner's step ran";
  Frames(30);
  // Both entries come from Start itself, which runs a step up to its first wait. "after 0.2" would
  // have followed within these 30 frames had the second step survived.
  EXPECT_EQ(log, (std::vector<std::string>{"before", "begin"})) << "the owner's other step ended too";

  // A delay of 0 runs on the next frame. This error is logged, but the failure text still names
  // the earlier one until Clear empties it.
  Scheduler::Invoke(&other, "late", 0, [] { throw std::runtime_error("a delayed call broke"); });
  Frames(1);
  EXPECT_TRUE(Log::Contains("a delayed call broke"));
  EXPECT_NE(Scheduler::failure().find("-5"), std::string::npos) << "the first failure is kept";
  Scheduler::Clear();
  EXPECT_TRUE(Scheduler::failure().empty());
}
