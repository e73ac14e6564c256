// The source behaviours the music player relies on, on the virtual backend (time follows the
// game clock exactly): resume after pause, start over after stop, the end or while playing,
// pitch as speed, one-shots that overlap and take the volume at once.
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "platform/audio/AudioSource.h"

namespace tiles {
namespace {

class AudioSourceTest : public audiotest::AudioWorld {
 protected:
  void SetUp() override {
    AudioWorld::SetUp();
    source = root->AddChild("Music")->AddComponent<AudioSource>();
    song = Clip("song", 10.0);
    source->SetClip(song);
  }
  AudioSource* source = nullptr;
  AudioClip* song = nullptr;
};

TEST_F(AudioSourceTest, TimeReadsZeroUntilPlaybackHasAdvanced) {
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
  source->Play();
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
  Frames(1);
  EXPECT_NEAR(source->time(), 1.0 / 60, 1e-6);
}

TEST_F(AudioSourceTest, PlayAfterPauseResumesWherePaused) {
  source->Play();
  Run(2.0);
  source->Pause();
  EXPECT_TRUE(source->IsPaused());
  Run(1.5);
  EXPECT_NEAR(source->time(), 2.0, 1e-4);
  source->Play();
  Run(1.0);
  EXPECT_NEAR(source->time(), 3.0, 1e-4);
}

TEST_F(AudioSourceTest, PlayWhilePlayingStartsOverFromZero) {
  source->Play();
  Run(4.0);
  source->Play();
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
  Run(1.0);
  EXPECT_NEAR(source->time(), 1.0, 1e-4);
}

TEST_F(AudioSourceTest, StopRewindsAndPlayAfterStopStartsOver) {
  source->Play();
  Run(3.0);
  source->Stop();
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
  Run(1.0);
  source->Play();
  Run(0.5);
  EXPECT_NEAR(source->time(), 0.5, 1e-4);
}

TEST_F(AudioSourceTest, TheClipEndsAtItsLengthAndPlayStartsItOver) {
  source->Play();
  Run(9.5);
  EXPECT_TRUE(source->IsPlaying());
  Run(1.0);
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
  source->Play();
  Run(1.0);
  EXPECT_NEAR(source->time(), 1.0, 1e-4);
}

TEST_F(AudioSourceTest, ALoopingClipWrapsAndKeepsPlaying) {
  source->SetLoop(true);
  source->Play();
  Run(23.0);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(source->time(), 3.0, 1e-3);
}

TEST_F(AudioSourceTest, PitchIsPlaybackSpeed) {
  for (float pitch : {1.0f, 1.15f, 1.3f, 0.5f}) {
    SCOPED_TRACE(pitch);
    source->SetPitch(pitch);
    source->Play();
    Run(3.0);
    EXPECT_NEAR(source->time(), 3.0 * pitch, 1e-4);
  }
  // A change while playing takes effect from that moment.
  source->SetPitch(1.0f);
  source->Play();
  Run(1.0);
  source->SetPitch(1.3f);
  Run(2.0);
  EXPECT_NEAR(source->time(), 1.0 + 2.0 * 1.3f, 1e-4);
}

TEST_F(AudioSourceTest, SetTimeMovesAPlayingOrPausedSongButNotAStoppedOne) {
  source->Play();
  Run(5.0);
  source->SetTime(0.0f);  // the menu cycle's rewind
  EXPECT_TRUE(source->IsPlaying());
  Run(1.0);
  EXPECT_NEAR(source->time(), 1.0, 1e-4);
  source->Pause();
  source->SetTime(7.0f);
  EXPECT_TRUE(source->IsPaused());
  EXPECT_NEAR(source->time(), 7.0, 1e-4);
  source->Stop();
  source->SetTime(4.0f);
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, OneShotsOverlapAndNothingCutsThem) {
  AudioClip* blip = Clip("blip", 0.5);
  source->Play();
  source->PlayOneShot(blip);
  source->PlayOneShot(blip);
  Run(0.2);
  source->PlayOneShot(blip);
  source->Stop();  // the main sound only
  source->Play();
  Run(0.25);
  EXPECT_EQ(source->oneShotsSounding(), 3);
  Run(0.1);  // the first two are through, in full
  EXPECT_EQ(source->oneShotsSounding(), 1);
  Run(0.2);
  EXPECT_EQ(source->oneShotsSounding(), 0);
}

TEST_F(AudioSourceTest, VolumeAndMuteReachWhatIsAlreadySounding) {
  AudioClip* blip = Clip("blip", 1.0);
  source->Play();
  source->PlayOneShot(blip);
  source->PlayOneShot(blip, 0.5f);
  source->SetVolume(0.4f);
  EXPECT_FLOAT_EQ(source->outputGain(), 0.4f);
  EXPECT_FLOAT_EQ(source->oneShotGain(0), 0.4f);
  EXPECT_FLOAT_EQ(source->oneShotGain(1), 0.2f);

  source->SetMute(true);
  EXPECT_FLOAT_EQ(source->outputGain(), 0.0f);
  EXPECT_FLOAT_EQ(source->oneShotGain(0), 0.0f);
  EXPECT_FLOAT_EQ(source->volume, 0.4f);  // the mute is a gain of its own
  source->SetVolume(1.0f);
  EXPECT_FLOAT_EQ(source->outputGain(), 0.0f);
  source->SetMute(false);
  EXPECT_FLOAT_EQ(source->outputGain(), 1.0f);

  // A field the layout (or anyone) writes directly reaches the output at the next update.
  source->volume = 0.25f;
  Frames(1);
  EXPECT_FLOAT_EQ(source->outputGain(), 0.25f);
  EXPECT_FLOAT_EQ(source->oneShotGain(0), 0.25f);
}

TEST_F(AudioSourceTest, CallsWithoutAClipOrWithNoBackendFailSafe) {
  AudioSource* empty = root->AddChild("Empty")->AddComponent<AudioSource>();
  empty->Play();
  empty->PlayOneShot(nullptr);
  empty->Pause();
  empty->SetTime(3.0f);
  EXPECT_FALSE(empty->IsPlaying());
  EXPECT_FLOAT_EQ(empty->time(), 0.0f);
  EXPECT_TRUE(Log::Contains("has no clip to play"));

  EXPECT_FALSE(AudioDevice::Init("loud"));
  EXPECT_EQ(AudioDevice::backend(), AudioDevice::Backend::None);
  EXPECT_TRUE(Log::Contains("unknown mode 'loud'"));
  // `none` keeps the play state but no time passes.
  source->Play();
  Run(1.0);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, AClipFreedWhilePlayingIsForgottenBySources) {
  source->Play();
  AudioClip* blip = Clip("blip", 1.0);
  source->PlayOneShot(blip);
  AudioLibrary::Clear();
  EXPECT_EQ(source->clip, nullptr);
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(source->oneShotsSounding(), 0);
  Frames(2);
}

}  // namespace
}  // namespace tiles
