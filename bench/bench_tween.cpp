// Tween engine figures: the cost of one update with 10,000 running tweens (target: at most
// 1 ms a frame), and the heap allocations of a steady run in which 1,000 tweens play and
// 20 sequences are killed and rebuilt every frame (target: none after the first frames).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/Text.h"
#include "platform/anim/Tween.h"
#include "support/AllocationCounter.h"

namespace tiles {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A screen of objects with an image and a text each, like the play field's nodes.
struct World {
  explicit World(int objects) {
    for (int i = 0; i < objects; ++i) {
      GameObject* o = root.AddChild("Node");
      images.push_back(o->AddComponent<Image>());
      texts.push_back(o->AddComponent<Text>());
      rects.push_back(&o->rect());
    }
  }
  GameObject root{"Root"};
  std::vector<Image*> images;
  std::vector<Text*> texts;
  std::vector<RectTransform*> rects;
};

// Endless tweens of the kinds the game runs most, spread over the objects.
void StartRunning(World& w, int count) {
  const int n = static_cast<int>(w.rects.size());
  for (int i = 0; i < count; ++i) {
    const int k = i % n;
    const float length = 0.5f + 0.01f * static_cast<float>(i % 50);
    switch (i % 5) {
      case 0: tween::Fill(w.images[k], 0, length).SetLoops(-1, LoopType::Yoyo); break;
      case 1: tween::Alpha(w.images[k], 0.2f, length).SetLoops(-1, LoopType::Yoyo); break;
      case 2: tween::AnchoredY(w.rects[k], -300, length).SetLoops(-1, LoopType::Restart); break;
      case 3: tween::Scale(w.rects[k], 1.3f, length).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo); break;
      case 4: tween::Rotate(w.rects[k], -90, length).SetLoops(-1, LoopType::Incremental); break;
    }
  }
}

// The score and combo animations the game rebuilds on every tap.
void RebuildTapSequences(World& w, std::vector<Sequence>& sequences, int frame, int& steps) {
  const int n = static_cast<int>(w.rects.size());
  for (size_t i = 0; i < sequences.size(); ++i) {
    const int k = static_cast<int>((static_cast<size_t>(frame) * 7 + i) % static_cast<size_t>(n));
    sequences[i].Kill();
    Sequence s = tween::NewSequence();
    s.Append(tween::Alpha(w.texts[k], 1, 0.1f).SetEase(Ease::Linear))
        .Join(tween::Scale(w.rects[k], 1.3f, 0.1f).SetEase(Ease::Linear))
        .Append(tween::Scale(w.rects[k], 1, 0.2f).OnComplete([&steps] { ++steps; }))
        .Join(tween::Alpha(w.texts[k], 0, 0.7f).SetDelay(0.3f))
        .AppendCallback([&steps] { ++steps; })
        .OnComplete([&steps] { ++steps; });
    sequences[i] = s;
  }
}

void BM_TweenAllocations600Frames(benchmark::State& state) {
  Log::SetEcho(false);
  Random::Seed(1);
  TweenEngine::KillAll();
  World w(200);
  int steps = 0;
  long long warmUp = 0, steady = 0;
  for (auto _ : state) {
    TweenEngine::KillAll();
    StartRunning(w, 1000);
    std::vector<Sequence> sequences(20);
    const long long before = HeapAllocations();
    const int kWarmUpFrames = 10;
    long long afterWarmUp = before;
    for (int frame = 0; frame < kWarmUpFrames + 600; ++frame) {
      if (frame == kWarmUpFrames) afterWarmUp = HeapAllocations();
      RebuildTapSequences(w, sequences, frame, steps);
      TweenEngine::Update(kFrame);
    }
    // The first run grows the pools; later runs find them grown.
    warmUp = std::max(warmUp, afterWarmUp - before);
    steady = std::max(steady, HeapAllocations() - afterWarmUp);
  }
  benchmark::DoNotOptimize(steps);
  state.counters["allocs_warmup"] = static_cast<double>(warmUp);
  state.counters["allocs_600_frames"] = static_cast<double>(steady);
  TweenEngine::KillAll();
}
BENCHMARK(BM_TweenAllocations600Frames)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TweenUpdate10000(benchmark::State& state) {
  Log::SetEcho(false);
  TweenEngine::KillAll();
  World w(1000);
  TweenEngine::Reserve(10000, 0);
  StartRunning(w, 10000);
  for (int i = 0; i < 5; ++i) TweenEngine::Update(kFrame);  // every tween has started
  for (auto _ : state) {
    TweenEngine::Update(kFrame);
  }
  state.counters["running"] = TweenEngine::ActiveCount();
  TweenEngine::KillAll();
}
BENCHMARK(BM_TweenUpdate10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tiles

BENCHMARK_MAIN();
