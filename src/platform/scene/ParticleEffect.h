// ParticleEffect: a pooled particle emitter drawn with the object tree.
//
// Particles are born at the emitter's shape (a circle, box or edge of `shapeScale` canvas
// units, centred on the object's pivot), fly at `startSpeed` canvas units a second, fall by
// `gravity` (canvas units per second squared, down is positive), fade and shrink over their
// lifetime. Emission: `burstCount` particles at the start of each cycle plus `rateOverTime`
// a second; a cycle lasts `duration` seconds and repeats when `loop` is set.
//
// Every field may be changed at run time; a change reaches the particles born after it.
// The pool of `maxParticles` is allocated when the component is created (or when the pool
// size is changed before the next Play), never while it plays. Random values come from
// the game's seeded generator, so a seeded run replays exactly.
//
// Play() starts a cycle with its burst (on a playing effect too, so every tap that plays a
// tap effect gets its own burst; the living particles stay); Stop() stops emitting and lets
// the living particles finish; Clear() removes the living particles at once. IsPlaying()
// is true from Play() until Stop(), or until a cycle without `loop` has ended and its last
// particle has died.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/core/Math.h"
#include "platform/scene/Sprite.h"

namespace tiles {

enum class EmitterShape { Circle, Box, Edge };

struct Particle {
  Vec2 position;  // local canvas units, or world pixels when worldSpace
  Vec2 velocity;
  Vec2 size;      // at birth
  Color color;
  float age = 0;
  float lifetime = 1;
  float rotation = 0;  // degrees
  float spin = 0;      // degrees a second
};

class ParticleEffect : public ComponentOf<ParticleEffect> {
 public:
  // --- settable at run time
  Color startColor = Color::White();
  Vec2 startSize{16, 16};     // canvas units, per axis
  float startLifetime = 0.6f;  // seconds
  Vec2 shapeScale{1, 1};       // emitter size in canvas units, per axis
  EmitterShape shape = EmitterShape::Circle;
  int burstCount = 12;
  float rateOverTime = 0;  // particles a second
  float duration = 1;      // seconds a cycle
  bool loop = false;
  float startSpeed = 300;  // canvas units a second
  float gravity = 0;       // canvas units a second squared, pulling down
  float spread = 360;      // degrees around `direction` (Box and Edge shapes)
  float direction = 90;    // degrees counter-clockwise from +x; 90 is up
  float randomness = 0.3f;  // +-fraction applied to speed, size and lifetime
  float endSize = 0.3f;     // size at death, as a fraction of the start size
  float endAlpha = 0;       // alpha at death, as a fraction of the start alpha
  float maxSpin = 0;        // degrees a second, either way; spinning sprites start at any angle
  bool worldSpace = false;  // particles stay where they were born when the emitter moves
  bool playOnAwake = false;
  int maxParticles = 128;
  const Sprite* sprite = nullptr;  // nullptr: a soft round dot

  ParticleEffect() = default;
  ParticleEffect(const ParticleEffect& other);

  void Play();
  void Stop();
  void Clear();
  bool IsPlaying() const;
  int particleCount() const { return count_; }
  const Particle* particles() const { return pool_.data(); }

  // Advances the simulation (the frame's Update calls it).
  void Simulate(float dt);

  void Created() override;
  void Started() override;
  void Update(float dt) override { Simulate(dt); }

 private:
  void Emit(int n);
  void EnsurePool();

  std::vector<Particle> pool_;  // the first count_ are alive
  int count_ = 0;
  bool emitting_ = false;
  bool stopped_ = true;
  float cycleTime_ = 0;
  float emitDebt_ = 0;  // fractional particles owed by rateOverTime
};

}  // namespace tiles
