/*
 * Keeps particles in a pool whose first count_ slots are alive, and works in that packed block
 * throughout. Play restarts the cycle and fires a burst through Emit, which appends at count_.
 * Each Simulate call first ages, moves and compacts the living, then emits what the rate and a
 * repeating cycle call for, so newborns are not moved until the next step.
 */
#include "platform/scene/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/core/Random.h"

namespace tiles {
namespace {

constexpr int kMaxPool = 4096;

// A factor in [1 - r, 1 + r].
float Jitter(float r) {
  if (r <= 0) return 1;
  return 1 + Random::Float(-r, r);
}

Vec2 Rotate(Vec2 v, float degrees) {
  const float a = degrees * kDegToRad;
  const float c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

// A copy gets its own pool, empty and stopped, whatever the original was doing.
ParticleEffect::ParticleEffect(const ParticleEffect& other)
    : ComponentOf<ParticleEffect>(other),
      startColor(other.startColor),
      startSize(other.startSize),
      startLifetime(other.startLifetime),
      shapeScale(other.shapeScale),
      shape(other.shape),
      burstCount(other.burstCount),
      rateOverTime(other.rateOverTime),
      duration(other.duration),
      loop(other.loop),
      startSpeed(other.startSpeed),
      gravity(other.gravity),
      spread(other.spread),
      direction(other.direction),
      randomness(other.randomness),
      endSize(other.endSize),
      endAlpha(other.endAlpha),
      maxSpin(other.maxSpin),
      worldSpace(other.worldSpace),
      playOnAwake(other.playOnAwake),
      maxParticles(other.maxParticles),
      sprite(other.sprite) {}

// Clamps the capacity to 0 through 4096. Shrinking cuts off the tail slots, so count_ is lowered
// with it; otherwise Simulate would read past the end. Simulate never calls this, which keeps the
// pool's storage in place between plays.
void ParticleEffect::EnsurePool() {
  const int capacity = std::clamp(maxParticles, 0, kMaxPool);
  if (static_cast<int>(pool_.size()) == capacity) return;
  pool_.resize(static_cast<size_t>(capacity));
  count_ = std::min(count_, capacity);
}

void ParticleEffect::Created() { EnsurePool(); }

void ParticleEffect::Started() {
  if (playOnAwake) Play();
}

void ParticleEffect::Play() {
  EnsurePool();
  stopped_ = false;
  emitting_ = true;
  cycleTime_ = 0;
  // Clearing the debt keeps a fraction left from an earlier cycle from bringing the first rate
  // particle forward.
  emitDebt_ = 0;
  Emit(burstCount);
}

void ParticleEffect::Stop() {
  stopped_ = true;
  emitting_ = false;
}

void ParticleEffect::Clear() { count_ = 0; }

bool ParticleEffect::IsPlaying() const { return !stopped_ && (emitting_ || count_ > 0); }

void ParticleEffect::Emit(int n) {
  if (n <= 0 || pool_.empty()) return;
  const GameObject* owner = gameObject();
  const Affine2 world = owner ? owner->rect().WorldMatrix() : Affine2{};
  const Vec2 worldScale = world.AxisScale();
  const Vec2 half = shapeScale * 0.5f;
  for (int i = 0; i < n && count_ < static_cast<int>(pool_.size()); ++i) {
    Particle& p = pool_[static_cast<size_t>(count_++)];
    // Where on the shape, and which way it flies.
    Vec2 at, dir;
    if (shape == EmitterShape::Circle) {
      float x = 0, y = 0;
      Random::InsideUnitCircle(x, y);
      at = Vec2{x, y} * half;
      const float len = std::hypot(x, y);
      // Circle particles fly outward from the centre and ignore direction and spread. Close to the
      // centre the division would blow up, so a random angle is used instead.
      dir = len > 1e-4f ? Vec2{x / len, y / len} : Rotate({1, 0}, Random::Float(0, 360));
    } else {
      at = {Random::Float(-half.x, half.x), shape == EmitterShape::Box ? Random::Float(-half.y, half.y) : 0};
      // With direction 90 and spread 60, the angle falls between 60 and 120 degrees.
      dir = Rotate({1, 0}, direction + Random::Float(-spread * 0.5f, spread * 0.5f));
    }
    const float speed = startSpeed * Jitter(randomness);
    p.position = at;
    p.velocity = dir * speed;
    p.size = startSize * Jitter(randomness);
    if (worldSpace) {
      // Born in world pixels, so they stay put when the emitter moves on.
      p.position = world.Apply(at);
      p.velocity = world.ApplyVector(p.velocity);
      p.size = p.size * worldScale;
    }
    p.color = startColor;
    p.age = 0;
    // Jitter can reach zero or below once randomness is 1 or more; the floor keeps the lifetime
    // positive.
    p.lifetime = std::max(0.01f, startLifetime * Jitter(randomness));
    p.rotation = maxSpin > 0 ? Random::Float(0, 360) : 0;
    p.spin = maxSpin > 0 ? Random::Float(-maxSpin, maxSpin) : 0;
  }
}

void ParticleEffect::Simulate(float dt) {
  if (dt < 0) dt = 0;
  // Age and move the living, keeping them packed at the front of the pool.
  const GameObject* owner = gameObject();
  // World-space particles hold velocities in pixels, so gravity is scaled from canvas units to
  // match them.
  const float fall = worldSpace && owner ? gravity * owner->rect().WorldScale().y : gravity;
  int alive = 0;
  for (int i = 0; i < count_; ++i) {
    Particle p = pool_[static_cast<size_t>(i)];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity.y -= fall * dt;
    p.position = p.position + p.velocity * dt;
    p.rotation += p.spin * dt;
    // alive never exceeds i, so this write cannot overwrite a slot still to be read. With the
    // middle one of A, B, C expired, the pool holds A, C and count_ becomes 2.
    pool_[static_cast<size_t>(alive++)] = p;
  }
  count_ = alive;

  if (!emitting_) return;
  cycleTime_ += dt;
  if (rateOverTime > 0) {
    // What a full pool cannot take is forgotten, not owed: a huge rate fills the pool.
    emitDebt_ = std::fmin(emitDebt_ + rateOverTime * dt, static_cast<float>(pool_.size()) + 1);
    // Only whole particles are emitted and the rest is carried over: at 50 a second, a 0.03 second
    // step owes 1.5, so one is born and 0.5 stays owed.
    const int n = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(n);
    Emit(n);
  }
  if (cycleTime_ >= std::max(duration, 0.0f)) {
    if (loop && duration > 0) {
      // The remainder keeps cycles in time: with a duration of 1, a cycleTime_ of 1.25 becomes
      // 0.25. A step that spans several cycles still gives one burst.
      cycleTime_ = std::fmod(cycleTime_, duration);
      Emit(burstCount);
    } else {
      emitting_ = false;
    }
  }
}

}  // namespace tiles
