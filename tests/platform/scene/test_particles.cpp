// Particle effects: emission, lifetime, pooling, run-time settings, seeded replay, drawing.
#include <gtest/gtest.h>

#include <limits>

#include "platform/scene/ParticleEffect.h"
#include "platform/core/Random.h"
#include "platform/render/RenderFixture.h"

namespace tiles {
namespace {

class ParticleTest : public ::testing::Test {
 protected:
  // Randomness is off so that tests can compare against the set values exactly. A second call
  // would add another effect to the same holder.
  ParticleEffect* Effect() {
    auto* fx = holder_.AddComponent<ParticleEffect>();
    fx->randomness = 0;
    return fx;
  }
  // A member, so the effect pointers stay valid for the whole test. It stands outside any tree,
  // and the tests step time themselves with Simulate.
  GameObject holder_{"Fx"};
};

TEST_F(ParticleTest, BurstLivesItsLifetimeThenTheEffectEnds) {
  ParticleEffect* fx = Effect();
  fx->burstCount = 10;
  fx->startLifetime = 0.5f;
  fx->duration = 0.2f;
  EXPECT_FALSE(fx->IsPlaying());
  fx->Play();
  EXPECT_TRUE(fx->IsPlaying());
  // The burst is fired by Play itself, before any time is simulated.
  EXPECT_EQ(fx->particleCount(), 10);
  // 0.3 is past the duration of 0.2 but short of the lifetime of 0.5; the next step reaches 0.55
  // and ends the particles.
  fx->Simulate(0.3f);
  EXPECT_EQ(fx->particleCount(), 10);
  EXPECT_TRUE(fx->IsPlaying()) << "the cycle is over but particles still fly";
  fx->Simulate(0.25f);
  EXPECT_EQ(fx->particleCount(), 0);
  EXPECT_FALSE(fx->IsPlaying());
  fx->Play();
  EXPECT_EQ(fx->particleCount(), 10) << "a finished effect plays again";
  fx->Play();
  EXPECT_EQ(fx->particleCount(), 20) << "playing a playing effect fires another burst";
}

TEST_F(ParticleTest, EmissionOverTimeLoopsAndStopLetsTheLivingFinish) {
  ParticleEffect* fx = Effect();
  fx->burstCount = 0;
  fx->rateOverTime = 100;
  // Longer than the half second simulated, so no particle dies and the count equals the number
  // emitted.
  fx->startLifetime = 1;
  fx->loop = true;
  fx->Play();
  for (int i = 0; i < 30; ++i) fx->Simulate(1.0f / 60);
  EXPECT_NEAR(fx->particleCount(), 50, 1) << "100 a second for half a second";
  fx->Stop();
  // Stop ends playing at once even with particles alive, unlike a cycle that runs out, which
  // counts as playing until the last one dies.
  EXPECT_FALSE(fx->IsPlaying());
  const int living = fx->particleCount();
  // The oldest particle is about 0.6 seconds old after this, still under its lifetime of 1, so the
  // count can change only through new births.
  fx->Simulate(0.1f);
  EXPECT_EQ(fx->particleCount(), living) << "no new particles, the living ones stay";
  fx->Clear();
  EXPECT_EQ(fx->particleCount(), 0);
}

TEST_F(ParticleTest, ThePoolNeverGrowsWhilePlaying) {
  ParticleEffect* fx = Effect();
  fx->maxParticles = 32;
  fx->burstCount = 20;
  // About 16 new particles a step on top of the burst of 20 pass the cap of 32 in the first step.
  fx->rateOverTime = 1000;
  fx->loop = true;
  fx->duration = 0.1f;
  fx->Play();
  // Taken after Play; an unchanged address through all the steps shows that the pool is not
  // reallocated.
  const Particle* pool = fx->particles();
  for (int i = 0; i < 120; ++i) {
    fx->Simulate(1.0f / 60);
    ASSERT_LE(fx->particleCount(), 32);
    ASSERT_EQ(fx->particles(), pool);
  }
  EXPECT_EQ(fx->particleCount(), 32);
}

// Rates no int can count (a layout's 1e30, an infinity) fill the pool; they are never
// converted to a count out of range.
TEST_F(ParticleTest, AnAbsurdRateFillsThePoolAndNoMore) {
  // 3e9 is itself beyond an int, though one step of 1/60 makes 50 million of it, which fits. The
  // other two are still out of range after that multiplication.
  for (const float rate : {1e30f, std::numeric_limits<float>::infinity(), 3e9f}) {
    GameObject holder{"Fx"};
    auto* fx = holder.AddComponent<ParticleEffect>();
    fx->maxParticles = 64;
    fx->burstCount = 0;
    fx->rateOverTime = rate;
    // Outlasts both steps, so no death can lower the count.
    fx->startLifetime = 10;
    fx->loop = true;
    fx->Play();
    fx->Simulate(1.0f / 60);
    EXPECT_EQ(fx->particleCount(), 64) << rate;
    // Steps again with the pool already full, when whatever the first step could not emit must not
    // break the count.
    fx->Simulate(1.0f / 60);
    EXPECT_EQ(fx->particleCount(), 64) << rate;
  }
}

TEST_F(ParticleTest, RunTimeSettingsReachNewParticles) {
  ParticleEffect* fx = Effect();
  fx->burstCount = 1;
  fx->startColor = {1, 0, 0, 1};
  fx->startSize = {10, 30};
  fx->Play();
  // Stop leaves the first particle alive, so the second Play brings the count to 2 and both
  // colours can be compared.
  fx->Stop();
  fx->startColor = {0, 0, 1, 1};
  fx->startLifetime = 2;
  fx->Play();
  ASSERT_EQ(fx->particleCount(), 2);
  // Settings are taken at birth: the older particle stays red after startColor has changed.
  EXPECT_EQ(fx->particles()[0].color, Color(1, 0, 0, 1));
  EXPECT_EQ(fx->particles()[1].color, Color(0, 0, 1, 1));
  EXPECT_EQ(fx->particles()[1].size, Vec2(10, 30)) << "start size per axis";
  EXPECT_FLOAT_EQ(fx->particles()[1].lifetime, 2);
}

TEST_F(ParticleTest, ShapeScaleAndGravityShapeTheFlight) {
  ParticleEffect* fx = Effect();
  fx->shape = EmitterShape::Edge;
  fx->shapeScale = {200, 1};
  fx->burstCount = 50;
  // With no speed at birth, the velocity after one second is gravity alone: -100 * 1.
  fx->startSpeed = 0;
  fx->gravity = 100;
  fx->startLifetime = 5;
  fx->Play();
  float minX = 1e9f, maxX = -1e9f;
  for (int i = 0; i < fx->particleCount(); ++i) {
    const Particle& p = fx->particles()[i];
    EXPECT_EQ(p.position.y, 0) << "born on the edge";
    minX = std::min(minX, p.position.x);
    maxX = std::max(maxX, p.position.x);
  }
  // The edge is 200 wide and centred on the effect, so births lie between -100 and 100.
  EXPECT_GE(minX, -100);
  EXPECT_LE(maxX, 100);
  EXPECT_GT(maxX - minX, 100) << "spread along the edge";
  fx->Simulate(1);
  EXPECT_NEAR(fx->particles()[0].velocity.y, -100, 1e-3) << "gravity pulls down";
}

TEST_F(ParticleTest, AWorldSpaceEffectLeavesItsParticlesBehind) {
  ParticleEffect* fx = Effect();
  fx->worldSpace = true;
  fx->startSpeed = 0;
  fx->burstCount = 1;
  // A shape of no size puts the birth exactly at the holder's position, so the result can be
  // compared without a tolerance.
  fx->shapeScale = {0, 0};
  holder_.rect().anchoredPosition = {100, 50};
  fx->Play();
  // Moved after the birth: a particle kept in the holder's space would have followed it to (-300,
  // 0).
  holder_.rect().anchoredPosition = {-300, 0};
  fx->Simulate(0.1f);
  EXPECT_EQ(fx->particles()[0].position, Vec2(100, 50));
}

TEST_F(ParticleTest, ASeededRunReplaysExactly) {
  // Each run seeds again and builds a new effect, as leftover particles or random state would make
  // the second differ. Effect() is not used, because it turns randomness off.
  auto run = [this] {
    Random::Seed(77);
    GameObject o("Fx");
    auto* fx = o.AddComponent<ParticleEffect>();
    fx->burstCount = 8;
    fx->Play();
    fx->Simulate(0.1f);
    std::vector<Vec2> at;
    for (int i = 0; i < fx->particleCount(); ++i) at.push_back(fx->particles()[i].position);
    return at;
  };
  const auto first = run();
  // Guards the comparison below, which two empty lists would also pass.
  EXPECT_EQ(first.size(), 8u);
  EXPECT_EQ(run(), first);
}

TEST_F(ParticleTest, ACopyOfATemplateStartsStoppedWithItsOwnPool) {
  ParticleEffect* fx = Effect();
  fx->burstCount = 5;
  // The template is playing when it is copied, to show that settings carry over but living
  // particles and the playing state do not.
  fx->Play();
  GameObject parent("Parent");
  GameObject* copy = GameObject::Instantiate(holder_, &parent);
  auto* copied = copy->GetComponent<ParticleEffect>();
  ASSERT_NE(copied, nullptr);
  EXPECT_FALSE(copied->IsPlaying());
  EXPECT_EQ(copied->particleCount(), 0);
  EXPECT_EQ(copied->burstCount, 5);
  // Played first so that the copy has particles of its own to hold; a shared pool would let the
  // two effects overwrite each other.
  copied->Play();
  EXPECT_NE(copied->particles(), fx->particles());
}

class ParticleDrawTest : public RenderFixture {};

TEST_F(ParticleDrawTest, LivingParticlesAreDrawnWithTheTree) {
  GameObject* o = AddBox(&root_, "Fx", {0, 0}, {0, 0});
  auto* fx = o->AddComponent<ParticleEffect>();
  fx->burstCount = 1;
  fx->startSpeed = 0;
  fx->randomness = 0;
  fx->shapeScale = {0, 0};
  fx->startSize = {60, 60};
  fx->startColor = {0, 1, 0, 1};
  // End alpha and size of 1 keep the particle from fading or shrinking with age, so the centre
  // pixel is pure green.
  fx->endAlpha = 1;
  fx->endSize = 1;
  fx->Play();
  EXPECT_TRUE(Near(At(Draw(), 0, 0), Color(0, 1, 0)));
  // The centre turning black again shows that the green came from the particle and not from the
  // box.
  fx->Clear();
  EXPECT_TRUE(Near(At(Draw(), 0, 0), Color(0, 0, 0)));
}

}  // namespace
}  // namespace tiles
