// Tweens and sequences, driven frame by frame at a fixed 1/60 s step, on real objects of
// the object tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/PanelGroup.h"
#include "platform/Random.h"
#include "platform/Text.h"
#include "platform/Tween.h"

namespace tiles {
namespace {

// The tests step by this amount where real frame pacing matters. Durations written in tenths or
// quarters of a second come out as whole frame counts, such as 6 for 0.1 s and 15 for 0.25 s, so a
// checkpoint falls on a frame.
constexpr float kFrame = 1.0f / 60.0f;

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TweenEngine::KillAll();
    TweenEngine::SetDefaultEase(Ease::OutQuad);
    Random::Seed(7);
    Log::SetEcho(false);
    Log::Clear();
    GameObject* o = root.AddChild("Thing");
    rect = &o->rect();
    image = o->AddComponent<Image>();
    text = o->AddComponent<Text>();
  }
  void TearDown() override {
    TweenEngine::KillAll();
    EXPECT_EQ(TweenEngine::ActiveCount(), 0);
  }

  // Runs `seconds` of frames (rounded to whole frames).
  static void Run(float seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) TweenEngine::Update(kFrame);
  }

  GameObject root{"Root"};
  RectTransform* rect = nullptr;
  Image* image = nullptr;
  Text* text = nullptr;
};

// --- timing rules ---------------------------------------------------------------------

TEST_F(TweenTest, StartValueIsReadWhenTheTweenStartsAfterItsDelay) {
  image->fillAmount = 0;
  tween::Fill(image, 1, 1).SetEase(Ease::Linear).SetDelay(0.5f);
  image->fillAmount = 0.5f;  // changed after building, before the delay ends
  Run(0.5f);
  EXPECT_NEAR(image->fillAmount, 0.5f, 1e-4);
  // The tween now runs from 0.5 to 1, so half a second in it stands at 0.5 + 0.5 * 0.5 = 0.75. A
  // start read while building would be 0 and give 0.5 here.
  Run(0.5f);
  EXPECT_NEAR(image->fillAmount, 0.75f, 1e-4);
  Run(0.5f);
  EXPECT_FLOAT_EQ(image->fillAmount, 1);
}

TEST_F(TweenTest, ZeroLengthTweenSetsAtOnceAndCompletesAtTheNextUpdate) {
  int done = 0;
  Tween t = tween::Alpha(image, 0.25f, 0).OnComplete([&] { ++done; });
  EXPECT_FLOAT_EQ(image->color.a, 0.25f);
  EXPECT_TRUE(t.IsActive());
  EXPECT_EQ(done, 0);
  TweenEngine::Update(0);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, EmptySequenceCompletesAtTheNextUpdate) {
  int done = 0;
  // The sequence has no length, yet it is not finished on the spot, so a handler chained on after
  // creation is still called.
  Sequence s = tween::NewSequence().OnComplete([&] { ++done; });
  EXPECT_EQ(done, 0);
  TweenEngine::Update(kFrame);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(s.IsActive());
}

// The continue countdown: fill 1 -> 0.8 over 1 s, five incremental loops, a step at the
// end of each, so the bar empties by 0.2 a second.
TEST_F(TweenTest, ContinueCountdownRunsFiveIncrementalLoops) {
  image->fillAmount = 1;
  std::vector<float> atSteps;
  int finished = 0;
  Sequence countdown = tween::NewSequence();
  countdown.Append(tween::Fill(image, 0.8f, 1).SetEase(Ease::Linear))
      .SetLoops(5, LoopType::Incremental)
      .OnStepComplete([&] { atSteps.push_back(image->fillAmount); })
      .OnComplete([&] { ++finished; });
  Run(2.5f);
  EXPECT_NEAR(image->fillAmount, 0.5f, 1e-3);
  Run(2.5f);
  ASSERT_EQ(atSteps.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(atSteps[i], 0.8f - 0.2f * i, 1e-4) << i;
  EXPECT_EQ(finished, 1);
  EXPECT_NEAR(image->fillAmount, 0, 1e-4);
  EXPECT_FALSE(countdown.IsActive());
}

}  // namespace
}  // namespace tiles
