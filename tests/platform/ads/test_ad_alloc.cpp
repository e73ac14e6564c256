// The ad SDK's main-thread executor allocates nothing once its lists have room: each ad
// answer, and each failed load's retry on a network that never fills, hands steps over.
#include <gtest/gtest.h>

#include <memory>

#include "platform/EngineReset.h"
#include "platform/ads/AdSdk.h"
#include "support/AllocationCounter.h"

namespace tiles::testing {
namespace {

TEST(AdExecutor, HandingStepsOverAndRunningThemAllocatesNothing) {
  ResetEngineState();
  auto token = std::make_shared<char>(0);
  int ran = 0;
  // A step as the game hands one over: a liveness token and what it works on.
  auto handOver = [&] {
    AdSdk::RunOnMainThread(&ran, [&ran, alive = std::weak_ptr<char>(token), keep = token] {
      if (alive.lock() && keep) ++ran;
    });
  };
  // Warm-up: the two lists the steps pass through take their room, the network is made.
  for (int i = 0; i < 2; ++i) {
    handOver();
    AdSdk::Update();
  }
  const long long before = HeapAllocations();
  for (int frame = 0; frame < 3; ++frame) {
    for (int i = 0; i < 20; ++i) handOver();
    AdSdk::Update();
  }
  EXPECT_EQ(HeapAllocations() - before, 0);
  EXPECT_EQ(ran, 62);
  ResetEngineState();
}

}  // namespace
}  // namespace tiles::testing
