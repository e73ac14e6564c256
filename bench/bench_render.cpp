// The time to draw one frame of a busy screen headless at 1080 x 1920: 40 images of the
// game's sprites (simple, sliced, filled), 10 texts and 2 running particle effects.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/scene/CanvasScaler.h"
#include "platform/render/Fonts.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/core/Log.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/render/Renderer.h"
#include "platform/core/Screen.h"
#include "platform/render/SpriteCache.h"
#include "platform/render/SpriteTextures.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/Text.h"

namespace tiles {
namespace {

// Builds one fixed canvas of images, texts and looping particle effects, then times simulating the
// effects, drawing the tree and presenting it. The setup hands back raw effect pointers because
// the benchmark steps the effects itself, before each draw. Sprites, fonts and the renderer must
// be set up before the screen is built, and untimed frames run before the measured ones. The
// counters are read while the renderer is still up.
void BuildScreen(GameObject& root, ParticleEffect* (&effects)[2]) {
  GameObject* canvas = root.AddChild("Canvas");
  canvas->AddComponent<CanvasScaler>();
  // Paired by index with the types below, so both arrays must keep the same length and order as
  // the i % 4 lookups.
  const char* sprites[] = {"tile_normal", "star_on", "bar_fill", "fx_glow"};
  const ImageType types[] = {ImageType::Sliced, ImageType::Simple, ImageType::Filled, ImageType::Simple};
  GameObject* bg = canvas->AddChild("Background");
  bg->rect().anchorMin = {0, 0};
  bg->rect().anchorMax = {1, 1};
  bg->AddComponent<Image>()->sprite = SpriteCache::Get("bg_default");
  // The background is the first image, so 39 more make 40.
  for (int i = 0; i < 39; ++i) {
    GameObject* o = canvas->AddChild("Image" + std::to_string(i));
    o->rect().sizeDelta = {160, 120};
    // Four columns, 180 apart, filled row by row: i = 6 is column 2, row 1, at x = 90, y = 445.
    o->rect().anchoredPosition = {-270.0f + 180.0f * (i % 4), 560.0f - 115.0f * (i / 4)};
    auto* img = o->AddComponent<Image>();
    img->sprite = SpriteCache::Get(sprites[i % 4]);
    img->type = types[i % 4];
    img->fillAmount = 0.6f;
  }
  for (int i = 0; i < 10; ++i) {
    GameObject* o = canvas->AddChild("Text" + std::to_string(i));
    o->rect().sizeDelta = {600, 60};
    o->rect().anchoredPosition = {0, 500.0f - 100.0f * i};
    auto* t = o->AddComponent<Text>();
    t->text = "Score " + std::to_string(1000 + 37 * i);
    t->fontSize = 40;
  }
  for (int i = 0; i < 2; ++i) {
    GameObject* o = canvas->AddChild("Effect" + std::to_string(i));
    o->rect().anchoredPosition = {i == 0 ? -200.0f : 200.0f, -400};
    auto* fx = o->AddComponent<ParticleEffect>();
    fx->burstCount = 40;
    fx->rateOverTime = 120;
    fx->loop = true;
    fx->maxParticles = 200;
    fx->gravity = 300;
    fx->Play();
    // The object tree keeps the component; this pointer is good only while the root lives.
    effects[i] = fx;
  }
}

void BM_DrawFrame(benchmark::State& state) {
  Log::SetEcho(false);
  Screen::SetDevice("phone");
  SpriteCache::SetDirectory(TILES_SOURCE_DIR "/data/sprites");
  std::string error;
  // The fonts come first, and a failure there skips the renderer, so the error text belongs to the
  // step that failed.
  if (!Fonts::Init(TILES_BINARY_DIR "/data/fonts", error) || !Renderer::InitHeadless(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  GameObject root("Root");
  ParticleEffect* effects[2] = {nullptr, nullptr};
  BuildScreen(root, effects);
  // Warm-up: rasterise sprites and texts, fill the particle pools.
  for (int i = 0; i < 60; ++i) {
    for (ParticleEffect* fx : effects) fx->Simulate(1.0f / 60);
    Renderer::DrawFrame(root);
    Renderer::Present();
  }
  // Taken after the warm-up, so that the difference below leaves out first-time rasterising.
  const int64_t rastersBefore = SpriteTextures::rasterCount() + TextRenderer::renderCount();
  for (auto _ : state) {
    // A fixed step keeps the particle load independent of the machine's speed; its cost is part of
    // the measured time.
    for (ParticleEffect* fx : effects) fx->Simulate(1.0f / 60);
    Renderer::DrawFrame(root);
    Renderer::Present();
  }
  // Pictures and texts made during the timed frames: 0 when the screen is steady.
  state.counters["rendered"] = static_cast<double>(SpriteTextures::rasterCount() + TextRenderer::renderCount() - rastersBefore);
  state.counters["quads"] = Renderer::stats().quads;
  state.counters["particles"] = effects[0]->particleCount() + effects[1]->particleCount();
  // The library may call this function several times to settle the iteration count, so each full
  // run closes what it opened.
  Renderer::Shutdown();
  Fonts::Shutdown();
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tiles

BENCHMARK_MAIN();
