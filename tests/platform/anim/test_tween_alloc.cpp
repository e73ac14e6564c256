// Building tweens and sequences and running their steps allocates nothing once the pools
// have grown: the game builds new ones on every tap. This program counts every heap
// allocation through a replaced global operator new.
#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/core/Log.h"
#include "platform/scene/Text.h"
#include "platform/anim/Tween.h"
#include "support/AllocationCounter.h"

namespace tiles {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Taps {
  GameObject root{"Root"};
  Image* image = nullptr;
  Text* score = nullptr;
  Text* combo = nullptr;
  RectTransform* rect = nullptr;
  Sequence sqShakeScore, sqShakeCombo, sqBlack;
  int steps = 0;

  Taps() {
    GameObject* o = root.AddChild("Score");
    image = o->AddComponent<Image>();
    score = o->AddComponent<Text>();
    combo = o->AddComponent<Text>();
    rect = &o->rect();
  }

  // One tap's worth of the game's animations, each replacing the last.
  void Tap(int i) {
    sqShakeScore.Kill();
    sqShakeScore = tween::NewSequence();
    sqShakeScore.Append(tween::Scale(rect, 1.3f, 0.1f).SetEase(Ease::Linear))
        .Append(tween::Scale(rect, 1, 0.15f).SetEase(Ease::Linear))
        .OnComplete([this] { ++steps; });

    sqShakeCombo.Kill();
    sqShakeCombo = tween::NewSequence();
    sqShakeCombo.Append(tween::Alpha(combo, 1, 0.1f))
        .Join(tween::Scale(rect, 1.3f, 0.1f))
        .Append(tween::Scale(rect, 1, 0.2f))
        .Join(tween::Alpha(combo, 0, 0.7f).SetDelay(0.3f))
        .OnComplete([this] { ++steps; });

    sqBlack.Kill();
    sqBlack = tween::NewSequence();
    sqBlack.Append(tween::Alpha(image, 0, 0.1f).SetEase(Ease::Linear))
        .AppendInterval(0.05f * static_cast<float>(i % 3))
        .AppendCallback([this, i] { steps += 1 + i % 2; })
        .Append(tween::Alpha(image, 1, 0.25f).SetEase(Ease::Linear));

    tween::Fill(image, 0, 0);  // a zero-length set
    if (i % 10 == 0) {
      TweenEngine::KillTarget(rect, true);
      tween::ShakePosition(rect, 0.5f, 5);
      tween::PunchScale(rect, Vec3{0.25f, 0.25f, 0.25f}, 0.1f);
      tween::TextReveal(score, "1234", 0.2f);
    }
  }
};

TEST(TweenAllocations, NoneAfterWarmUp) {
  Log::SetEcho(false);
  Taps taps;
  // A tap every frame kills the last animations mid-way; one every 20 frames lets them end.
  auto play = [&taps](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      if (frame % 20 == 0 || frame % 20 > 10) taps.Tap(frame);
      TweenEngine::Update(kFrame);
    }
  };
  play(60);  // warm-up: the pools grow here
  const long long before = HeapAllocations();
  ASSERT_GT(before, 0);  // the counter sees allocations at all
  play(600);
  EXPECT_EQ(HeapAllocations() - before, 0);
  EXPECT_GT(taps.steps, 0);
  TweenEngine::KillAll();
}

}  // namespace
}  // namespace tiles
