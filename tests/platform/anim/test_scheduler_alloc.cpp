// A step list's coroutine frame is recycled: a reward's flight started again and again
// allocates nothing after its first run, and frames alive at once never share a block.
// This program counts every heap allocation through a replaced global operator new.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/FrameLoop.h"
#include "platform/anim/Scheduler.h"
#include "platform/core/Time.h"
#include "support/AllocationCounter.h"

namespace tiles {
namespace {

class SchedulerFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    Scheduler::Clear();
    Time::Reset();
  }
  void TearDown() override { Scheduler::Clear(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) FrameLoop::RunFrame(nullptr, 1.0 / 60);
  }
};

// A flight's shape: ten items a wait apart, a pause, ten more, then the end; every local
// lives in the frame across the waits.
Task Flight(const std::array<float, 10>& items, int id, std::vector<int>& landed) {
  float sum = 0;
  for (float item : items) {
    sum += item;
    co_await Seconds(0.02f);
  }
  co_await Seconds(0.25f);
  for (int i = 0; i < 10; ++i) co_await NextFrame();
  landed.push_back(id * 1000 + static_cast<int>(sum));
}

// A frame too large for the recycled blocks: straight from the heap, and still correct.
Task Large(std::vector<int>& landed) {
  std::array<int, 2048> scratch{};
  for (size_t i = 0; i < scratch.size(); ++i) scratch[i] = static_cast<int>(i);
  co_await NextFrame();
  int sum = 0;
  for (int v : scratch) sum += v;
  landed.push_back(sum);
}

TEST_F(SchedulerFrames, AFlightStartedAgainAndAgainAllocatesNothingAfterItsFirst) {
  const std::array<float, 10> items{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  int owner = 0;
  std::vector<int> landed;
  landed.reserve(64);
  auto fly = [&] {
    Scheduler::Start(&owner, Flight(items, 1, landed));
    while (Scheduler::RunningCount(&owner) > 0) Frames(1);
  };
  fly();
  const long long before = HeapAllocations();
  for (int i = 0; i < 20; ++i) fly();
  EXPECT_EQ(HeapAllocations() - before, 0);
  ASSERT_EQ(landed.size(), 21u);
  for (int v : landed) EXPECT_EQ(v, 1055);
}

// Three flights at once, started a frame apart and one stopped halfway: each keeps its own
// locals, and the stopped one's block serves a flight started after it.
TEST_F(SchedulerFrames, FlightsAliveAtOnceKeepTheirOwnFrames) {
  const std::array<float, 10> ones{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const std::array<float, 10> twos{2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  int a = 0, b = 0, c = 0;
  std::vector<int> landed;
  Scheduler::Start(&a, Flight(ones, 1, landed));
  Frames(1);
  Scheduler::Start(&b, Flight(twos, 2, landed));
  Frames(5);
  Scheduler::Stop(&a);
  Scheduler::Start(&c, Flight(twos, 3, landed));
  Scheduler::Start(&a, Large(landed));
  Frames(60);
  EXPECT_EQ(landed, (std::vector<int>{2047 * 2048 / 2, 2020, 3020}));
}

}  // namespace
}  // namespace tiles
