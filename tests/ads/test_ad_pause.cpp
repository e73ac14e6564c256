// The app under a full-screen ad, as the ad SDK's pause option says: on (the game's setting),
// the play stands still as in the background, its song, its field and its clock, and goes on
// where it was when the ad closes; off, the play goes on under the ad. The ad here is the
// app-open ad that the return from the background shows during a running play, on a scripted
// network; the frames run as the game's main loop runs them (AppPause).
#include <gtest/gtest.h>

#include "audio/MusicManager.h"
#include "endofplay/EndOfPlayScreen.h"
#include "platform/AppPause.h"
#include "platform/audio/AudioSource.h"

namespace tiles::testing {
namespace {

class AdPause : public EndOfPlayScreen, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    adScript =
        "load app_open * +1 loaded\n"
        "show app_open 1 +1 presented +2 closed\n"    // the start-up's
        "show app_open 2 +1 presented +90 closed\n";  // the return from the background's
    Load("desktop");
  }
  void Step() { AppPause::RunFrame(root.get(), kFrame); }
  float FieldY() const { return SpawnNode::instance->transform()->LocalPosition().y; }

  // A play of level 1 well under way, then the window minimised and restored: the focus rule
  // shows the app-open ad over the running play.
  void PlayThenAdOverIt() {
    AudioSource*& music = MusicManager::instance->aSource;
    Play(1, 1, Autoplayer::Style::Perfect, 60,
         [&] { return SpawnNode::instance->isGameRuning && music && music->time() > 3; });
    ASSERT_TRUE(SpawnNode::instance->isGameRuning);
    AdSdk::SetPauseAppWhileFullScreen(GetParam());  // the ads manager set it on at its start
    Input::QueueFocus(false);
    Step();
    Step();
    Input::QueueFocus(true);
    for (int i = 0; i < 10 && !AdSdk::IsShowingFullScreen(); ++i) Step();
    ASSERT_TRUE(AdSdk::IsShowingFullScreen());
  }
};

std::string Name(const ::testing::TestParamInfo<bool>& info) { return info.param ? "PauseOn" : "PauseOff"; }

TEST_P(AdPause, ThePlayStandsStillUnderAFullScreenAdOnlyWhenThePauseOptionIsOnAndGoesOnAfter) {
  ASSERT_NO_FATAL_FAILURE(PlayThenAdOverIt());
  const bool on = GetParam();
  AudioSource& music = *MusicManager::instance->aSource;
  const float song = music.time(), field = FieldY();
  const double clock = Time::time(), held = AppPause::heldSeconds();
  for (int i = 0; i < 60; ++i) Step();
  ASSERT_TRUE(AdSdk::IsShowingFullScreen());

  EXPECT_EQ(AppPause::IsHeldByAd(), on);
  EXPECT_EQ(AudioDevice::IsSuspended(), on);
  if (on) {
    EXPECT_EQ(music.time(), song) << "the song stands still";
    EXPECT_EQ(FieldY(), field) << "the field stands still";
    EXPECT_EQ(Time::time(), clock);
    EXPECT_NEAR(AppPause::heldSeconds() - held, 1.0, 1e-6);
  } else {
    EXPECT_NEAR(music.time() - song, 1.0f, 0.05f) << "the song plays on";
    EXPECT_LT(FieldY(), field - 100) << "the field scrolls on";
    EXPECT_NEAR(Time::time() - clock, 1.0, 1e-6);
    EXPECT_EQ(AppPause::heldSeconds(), held);
    return;
  }

  // The ad closes: a count-in of three seconds, then the play goes on from where it stood.
  for (int i = 0; i < 120 && AdSdk::IsShowingFullScreen(); ++i) Step();
  ASSERT_FALSE(AdSdk::IsShowingFullScreen());
  EXPECT_EQ(music.time(), song);
  const size_t counts = Events("countin").size();
  for (int i = 0; i < 180; ++i) Step();
  EXPECT_EQ(music.time(), song) << "the song waits for the count-in";
  EXPECT_EQ(FieldY(), field);
  EXPECT_EQ(Events("countin").size(), counts + 4) << "3, 2, 1, 0";
  const size_t judged = Events("judge").size();
  for (int i = 0; i < 60; ++i) Step();
  EXPECT_FALSE(AudioDevice::IsSuspended());
  EXPECT_TRUE(music.IsPlaying());
  EXPECT_NEAR(music.time() - song, 1.0f, 0.05f);
  EXPECT_TRUE(SpawnNode::instance->isGameRuning) << "no tile was lost to the ad";
  EXPECT_GT(Events("judge").size(), judged) << "the player plays on";
}

INSTANTIATE_TEST_SUITE_P(Option, AdPause, ::testing::Bool(), Name);

}  // namespace
}  // namespace tiles::testing
