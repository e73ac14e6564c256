// The song clock: the game clock bent to follow the music as it is heard. On the virtual
// backend (heard as it plays) it is the game clock to the bit; a listener's offset puts it
// behind or ahead without a step backwards or a standstill; tweens on it run by it; and the
// app going to the background pauses what plays and lets it play on. On a sound device
// (played out by hand here, so no test waits on the machine's clock) it keeps to the song as
// heard, and comes back to it at once after the background, a pause and a continue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// A sound device played out by hand, on a steady clock the test keeps. It mixes every
// `period` of its own clock, which runs `behind` the steady clock and `rate` times as fast;
// what is mixed at device time x is heard at x + latency. A frame's read comes a little
// after the frame began, by a different share of a millisecond each frame. The steady clock
// runs on in the background (`away`), where the game clock stands still.
class HandDevice {
 public:
  static constexpr double kPeriod = 1024.0 / 44100.0;
  static constexpr double kLatency = 0.047;
  static constexpr double kBehind = 0.3;
  double pace = 1.0;
  double rate = 1.0;
  double away = 0;
  double mixLate = 0;  // a busy machine: each mix is done this late, its clock as it was due

  // Play and pause as OpenAL Soft does them: at the next mix.
  void Play() {
    playing_ = true;
    startClock_ = LastMix(Device()) + kPeriod;
    expectedFrom_ = Time::time();
  }
  void Pause() {
    position_ = PositionAt(LastMix(Device()));
    expected_ = Expected();
    playing_ = false;
  }
  bool Read(AudioVoice::Heard& h) {
    if (!playing_) return false;
    ++reads_;
    h = AudioVoice::Heard{};
    h.readAt = Steady() + 0.0002 * static_cast<double>(1 + reads_ % 7);
    h.clock = LastMix(DeviceAt(h.readAt) - mixLate);
    h.position = PositionAt(h.clock);
    h.latency = kLatency;
    h.pace = pace;
    h.expected = Expected();
    h.mixed = h.clock > startClock_;
    return true;
  }
  // The device's clock as AudioDevice reads it every frame, a read's moment with it.
  void ReadClock() {
    const double readAt = Steady() + 0.0002 * static_cast<double>(1 + ++reads_ % 7);
    SongClock::DeviceClockRead(readAt, LastMix(DeviceAt(readAt) - mixLate));
  }
  // The song is heard moving at this frame's moment: its first mix has reached the ear.
  bool HeardMoving() const { return playing_ && Device() - kLatency > startClock_; }
  // Seconds the song clock is off the sound heard at this frame's moment, less the offset.
  double Error() const {
    const double heard = PositionAt(Device() - kLatency);
    return Time::songTime() - Time::time() + SongClock::offset() - (heard - Expected()) / pace;
  }

 private:
  double Steady() const { return 100.0 + Time::time() + away; }
  double DeviceAt(double steady) const { return (steady - kBehind) * rate; }
  double Device() const { return DeviceAt(Steady()); }
  static double LastMix(double x) { return std::floor(x / kPeriod) * kPeriod; }
  double PositionAt(double x) const { return playing_ ? position_ + pace * std::max(0.0, x - startClock_) : position_; }
  double Expected() const { return playing_ ? expected_ + pace * (Time::time() - expectedFrom_) : expected_; }

  bool playing_ = false;
  double startClock_ = 0;
  double position_ = 0;
  double expected_ = 0;
  double expectedFrom_ = 0;
  int reads_ = 0;
};

class SongClockOnADeviceTest : public audiotest::AudioWorld, public ::testing::WithParamInterface<float> {
 protected:
  void SetUp() override {
    AudioWorld::SetUp();
    SongClock::Reset();
    device.pace = GetParam();
    SongClock::FollowReader([this](AudioVoice::Heard& h) { return device.Read(h); });
  }
  void TearDown() override {
    SongClock::Reset();
    AudioWorld::TearDown();
  }
  // Frames of 1/60 s: every song step forward and no more than 1.75 game steps. The largest
  // error of the frames where the song is heard moving.
  double Worst(int frames) {
    double worst = 0;
    for (int i = 0; i < frames; ++i) {
      const double before = Time::songTime();
      Frames(1);
      const double step = Time::songTime() - before;
      EXPECT_GT(step, 0.2 * Time::kFixedStep) << "frame " << Time::frameCount();
      EXPECT_LT(step, 1.8 * Time::kFixedStep) << "frame " << Time::frameCount();
      if (device.HeardMoving()) worst = std::max(worst, std::fabs(device.Error()));
    }
    return worst;
  }
  HandDevice device;
};

TEST_P(SongClockOnADeviceTest, ItKeepsToTheSongAsHeardOnADeviceClockThatDrifts) {
  // A sound card's clock some 50 parts per million off the machine's, either way.
  for (const double rate : {1.0, 1.00005, 0.99995}) {
    SCOPED_TRACE(rate);
    device = HandDevice{};
    device.pace = GetParam();
    device.rate = rate;
    SongClock::DeviceGone();  // another device, another clock
    device.Play();
    Worst(120);  // the device's clock is learnt from its first reads
    EXPECT_LT(Worst(60 * 30), 0.001);
    device.Pause();
    Worst(1);
  }
}

TEST_P(SongClockOnADeviceTest, TheBackgroundAPauseAndAContinueComeBackToTheSongAtOnce) {
  device.Play();
  Worst(240);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The background: no game time passes while the steady and the device clocks run on.
    device.Pause();
    AudioDevice::Suspend(true);
    for (int i = 0; i < 20; ++i) {
      device.away += 0.0687;
      FrameLoop::RunFrame(root.get(), 0.0);
    }
    device.Play();
    AudioDevice::Suspend(false);
    // From the first frame the song is heard again, as close as before.
    EXPECT_LT(Worst(30), 0.001);
    // A pause with the game clock running on, and its continue. While nothing plays the clock
    // is not bent, even towards an offset changed meanwhile: what stands still with the song
    // (the field at a loss) must go on with it in step.
    device.Pause();
    const double gap = Time::songTime() - Time::time();
    SongClock::SetOffset(0.004 * (round % 2));
    Worst(45);
    EXPECT_NEAR(Time::songTime() - Time::time(), gap, 1e-9);
    device.Play();
    EXPECT_LT(Worst(30), 0.001);
  }
}

TEST_P(SongClockOnADeviceTest, ASongStartedAfterTheDeviceClockWasReadIsHeardOnTimeFromItsFirstFrames) {
  // The menu before the play: nothing followed plays, the device's clock is read each frame.
  for (int i = 0; i < 120; ++i) {
    device.ReadClock();
    Frames(1);
  }
  // The play starts as the machine gets busy: the reads of its first seconds all come after
  // late mixes, and would put the device's clock that much later on the steady clock.
  device.mixLate = 0.012;
  device.Play();
  EXPECT_LT(Worst(60), 0.001);
}

INSTANTIATE_TEST_SUITE_P(Pitches, SongClockOnADeviceTest, ::testing::Values(1.0f, 1.3f),
                         [](const ::testing::TestParamInfo<float>& info) {
                           return info.param == 1.0f ? std::string("Pitch1") : std::string("Pitch1_3");
                         });

}  // namespace
}  // namespace tiles
