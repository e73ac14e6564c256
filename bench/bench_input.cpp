// The triggers stage plus one touch's point query, over a play field of 100 volumes:
// 96 nodes in four lanes on a scaled, scrolling field, the bottom line and three more.
#include <benchmark/benchmark.h>

#include "platform/input/BoxTrigger.h"
#include "platform/scene/GameObject.h"
#include "platform/core/Log.h"
#include "platform/input/Physics2D.h"

namespace tiles {
namespace {

void BM_TriggerUpdateAndPointQuery(benchmark::State& state) {
  Log::SetEcho(false);
  Physics2D::Reset();
  GameObject root("Canvas");
  root.rect().localScale = {1.5f, 1.5f, 1};
  GameObject* field = root.AddChild("Field");
  int exits = 0;
  for (int i = 0; i < 96; ++i) {
    GameObject* node = field->AddChild("Node");
    node->rect().anchoredPosition = {-270.0f + 180.0f * (i % 4), 320.0f * (i / 4)};
    auto* v = node->AddComponent<BoxTrigger>();
    v->size = {170, 370};
    v->offset = {0, 185};
    // Recycled to the top as it leaves, like the game's pool.
    v->onExit = [node, &exits](BoxTrigger&) {
      ++exits;
      node->rect().anchoredPosition.y += 320.0f * 24;
    };
  }
  for (int i = 0; i < 4; ++i) {
    GameObject* o = root.AddChild(i == 0 ? "LineBottom" : "Edge");
    o->tag = o->name;
    o->rect().anchoredPosition = {0, -700.0f - 200.0f * i};
    o->AddComponent<BoxTrigger>()->size = {720, 40};
  }
  float y = 0;
  for (auto _ : state) {
    y -= 12;  // the scroll of one frame
    field->rect().anchoredPosition = {0, y};
    Physics2D::Update();
    benchmark::DoNotOptimize(Physics2D::PointQuery({135, -320}));
  }
  state.counters["volumes"] = Physics2D::volumeCount();
  state.counters["exits"] = exits;
  Physics2D::Reset();
}
BENCHMARK(BM_TriggerUpdateAndPointQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tiles

BENCHMARK_MAIN();
