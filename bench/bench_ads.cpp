// The advertising dispatcher, measured on an AdsManager whose five loads have given up (the
// none network): what every frame pays for the ads when nothing is pending.
//
//   BM_DispatcherIdle   the SDK's main-thread executor and the dispatcher, once (one frame's
//                       share; target < 1 us), and the heap allocations per frame (target 0)
#include <benchmark/benchmark.h>

#include <memory>

#include "ads/AdsManager.h"
#include "platform/EngineReset.h"
#include "platform/FrameLoop.h"
#include "platform/ads/AdSdk.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "support/AllocationCounter.h"

namespace tiles {
namespace {

void BM_DispatcherIdle(benchmark::State& state) {
  Log::SetEcho(false);
  ResetEngineState();
  std::string error;
  AdSdk::Select("none", 1, error);
  auto root = std::make_unique<GameObject>("Root");
  AdsManager* ads = root->AddChild("AdsManager")->AddComponent<AdsManager>();
  for (int i = 0; i < 120; ++i) FrameLoop::RunFrame(root.get(), Time::kFixedStep);  // every load gives up
  if (ads->isRequesting_Inter || ads->isRequesting_Reward || ads->isFirts) {
    state.SkipWithError("the loads did not settle");
    return;
  }
  const long long before = HeapAllocations();
  long long frames = 0;
  for (auto _ : state) {
    AdSdk::Update();
    ads->Update(Time::kFixedStep);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(HeapAllocations() - before) / static_cast<double>(frames > 0 ? frames : 1);
  root.reset();
  ResetEngineState();
}
BENCHMARK(BM_DispatcherIdle)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace tiles

BENCHMARK_MAIN();
