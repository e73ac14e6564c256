// Time: the one clock of a frame.
//
// The frame loop reads the clock once a frame; every object sees the same time and delta.
// With a fixed step each frame lasts exactly 1/60 s of game time, however long it took, so
// runs are reproducible. In real time the delta is never clamped: after a hitch the scroll
// catches up with the song instead of falling behind it.
//
// The song clock is the game clock bent to follow the music as it is heard: it advances with
// the game clock every frame, and the audio layer bends this frame's step towards the song
// (never to a standstill, never backwards). Unbent it equals the game clock to the bit, as it
// does with the virtual audio backend. The play field scrolls by it.
#pragma once

#include <cstdint>

namespace tiles {

class Time {
 public:
  static constexpr double kFixedStep = 1.0 / 60.0;

  static double time() { return time_; }          // game seconds since start
  static float deltaTime() { return deltaTime_; }  // seconds of this frame
  // Seconds this frame lasted, whether the game's time stood still or not: what runs while the
  // game stands still under a full-screen ad (the ad itself) goes by it.
  static float frameStep() { return frameStep_; }
  static int64_t frameCount() { return frame_; }
  static double songTime() { return songTime_; }
  static float songDeltaTime() { return songDeltaTime_; }

  // A fixed-step run: every frame 1/60 s, and outside work (an ad network's answer, a
  // download) is waited for within the frame instead of raced against the wall clock, so the
  // same seed and content give the same run.
  static bool isFixedStep() { return fixedStep_; }
  static void SetFixedStep(bool on) { fixedStep_ = on; }

  static int targetFrameRate() { return targetFrameRate_; }
  static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps > 0 ? fps : 60; }

  // The frame loop's side.
  static void BeginFrame(double delta) { BeginFrame(delta, delta); }
  static void BeginFrame(double delta, double step) {
    frameStep_ = static_cast<float>(step);
    deltaTime_ = static_cast<float>(delta);
    time_ += delta;
    songStep_ = delta;
    songDeltaTime_ = static_cast<float>(delta);
    songTime_ += delta;
    ++frame_;
  }
  // The audio layer's side, once a frame before the tweens: this frame's song step becomes
  // `step` seconds (the caller keeps it above zero).
  static void BendSongStep(double step) {
    songTime_ += step - songStep_;
    songStep_ = step;
    songDeltaTime_ = static_cast<float>(step);
  }
  static void Reset() {
    time_ = 0;
    deltaTime_ = 0;
    frameStep_ = 0;
    songTime_ = 0;
    songStep_ = 0;
    songDeltaTime_ = 0;
    frame_ = 0;
    fixedStep_ = false;
  }

 private:
  static inline double time_ = 0;
  static inline float deltaTime_ = 0;
  static inline float frameStep_ = 0;
  static inline int64_t frame_ = 0;
  static inline double songTime_ = 0;
  static inline double songStep_ = 0;
  static inline float songDeltaTime_ = 0;
  static inline int targetFrameRate_ = 60;
  static inline bool fixedStep_ = false;
};

}  // namespace tiles
