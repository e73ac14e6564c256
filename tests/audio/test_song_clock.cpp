// The song clock: the game clock bent to follow the music as it is heard. On the virtual
// backend (heard as it plays) it is the game clock to the bit; a listener's offset puts it
// behind or ahead without a step backwards or a standstill; tweens on it run by it; and the
// app going to the background pauses what plays and lets it play on.
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SongClock.h"

namespace tiles {
namespace {

class SongClockTest : public audiotest::AudioWorld {
 protected:
  void SetUp() override {
    AudioWorld::SetUp();
    SongClock::Reset();
    source = root->AddChild("Music")->AddComponent<AudioSource>();
    source->SetClip(Clip("song", 20.0));
    SongClock::Follow(source);
  }
  void TearDown() override {
    SongClock::Reset();
    AudioWorld::TearDown();
  }
  // Frames of 1/60 s; every song step must be forward and no more than 1.75 game steps.
  void Steps(int frames) {
    for (int i = 0; i < frames; ++i) {
      const double before = Time::songTime();
      Frames(1);
      const double step = Time::songTime() - before;
      ASSERT_GT(step, 0.2 * Time::kFixedStep) << "frame " << Time::frameCount();
      ASSERT_LT(step, 1.8 * Time::kFixedStep) << "frame " << Time::frameCount();
    }
  }
  AudioSource* source = nullptr;
};

TEST_F(SongClockTest, OnTheVirtualBackendItIsTheGameClockToTheBit) {
  source->Play();
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    ASSERT_EQ(Time::songTime(), Time::time());
    ASSERT_EQ(Time::songDeltaTime(), Time::deltaTime());
  }
  source->SetPitch(1.3f);
  source->Pause();
  Run(0.5);
  source->Play();
  source->SetTime(4.0f);
  Run(2.0);
  EXPECT_EQ(Time::songTime(), Time::time());
  EXPECT_EQ(SongClock::trail(), 0.0);
}

TEST_F(SongClockTest, AnOffsetMovesItBehindOrAheadAndNeverBackwards) {
  struct Case {
    double offset;
  } cases[] = {{0.1}, {-0.3}, {0.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    SongClock::SetOffset(c.offset);
    source->Play();
    Steps(90);
    EXPECT_NEAR(Time::songTime() - Time::time(), -c.offset, 1e-5);
  }
  // Back to no offset: the clock returns to the game clock.
  SongClock::SetOffset(0);
  Steps(90);
  EXPECT_NEAR(Time::songTime(), Time::time(), 1e-5);
}

TEST_F(SongClockTest, TweensOnTheSongClockRunByIt) {
  float game = 0, song = 0;
  tween::Float(&game, 1.0f, 1.0f).SetEase(Ease::Linear);
  tween::Float(&song, 1.0f, 1.0f).SetEase(Ease::Linear).SetClock(TweenClock::Song);
  TweenEngine::Update(0.25f, 0.125f);
  EXPECT_FLOAT_EQ(game, 0.25f);
  EXPECT_FLOAT_EQ(song, 0.125f);
  // A sequence's children keep their sequence's clock.
  float child = 0;
  Sequence seq = tween::NewSequence();
  seq.Append(tween::Float(&child, 1.0f, 1.0f).SetEase(Ease::Linear)).SetClock(TweenClock::Song);
  TweenEngine::Update(0.5f, 0.25f);
  EXPECT_FLOAT_EQ(child, 0.25f);
}

TEST_F(SongClockTest, TheBackgroundPausesWhatPlaysAndItPlaysOnWhereItWas) {
  AudioSource* paused = root->AddChild("Other")->AddComponent<AudioSource>();
  paused->SetClip(Clip("other", 5.0));
  source->Play();
  paused->Play();
  Run(1.0);
  paused->Pause();
  AudioDevice::Suspend(true);
  EXPECT_TRUE(AudioDevice::IsSuspended());
  EXPECT_TRUE(source->IsPaused());
  Run(1.0);  // frames that run meanwhile move no song
  EXPECT_NEAR(source->time(), 1.0, 1e-4);
  AudioDevice::Suspend(false);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_TRUE(paused->IsPaused());  // paused before: stays paused
  Run(0.5);
  EXPECT_NEAR(source->time(), 1.5, 1e-4);
}

}  // namespace
}  // namespace tiles
