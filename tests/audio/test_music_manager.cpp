// The music player on the virtual clock: the menu's 16-second cycle, the primed start of a
// play's song with what starts with it (the star bar), pause and resume around a loss,
// endless replays, pitch, and the music switch (volume as the settings panel sets it, plus
// the mute of music off). The play resumes the star bar itself (tests/gameplay).
#include <gtest/gtest.h>

#include "platform/audio/AudioTestSupport.h"
#include "audio/MusicManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Image.h"
#include "scoring/OnGameEffect.h"

namespace tiles {
namespace {

class MusicTest : public audiotest::AudioWorld {
 protected:
  void SetUp() override {
    AudioWorld::SetUp();
    GameObject* music = root->AddChild("Music");
    source = music->AddComponent<AudioSource>();
    music->AddComponent<MusicManager>();
    player = MusicManager::instance;
    ASSERT_NE(player, nullptr);
    player->aSource = source;
    menuSong = Clip("song_1", 40.0);
    song = Clip("song_2", 60.0);
    // The star bar, outside the tree: only its sequence matters here.
    effects = std::make_unique<GameObject>("GamePlay");
    fx = effects->AddComponent<OnGameEffect>();
    fx->ProgressStarOn = effects->AddChild("ProgressStarOn")->AddComponent<Image>();
    fx->ProgressStarOn->fillAmount = 0;
    fx->_timeStar1 = fx->_timeStar2 = fx->_timeStar3 = 20;
  }
  void TearDown() override {
    effects.reset();
    AudioWorld::TearDown();
  }

  // From the menu into a play: the menu music fades out, the level's song is loaded.
  void IntoPlay(float pitch) {
    player->LoadMusic(menuSong);
    Run(5.0);
    player->StopMusicMain();
    Run(0.5);
    player->LoadMusic(song);
    player->setPitch(pitch);
  }

  // What a play starts with its song.
  static void StartTheBar() { OnGameEffect::_instance->StartPregressStar(); }

  double EventTime(const std::string& op) {
    for (const auto& e : Events("music")) {
      if (e["op"] == op) return e["t"].get<double>();
    }
    ADD_FAILURE() << "no music event " << op;
    return -1;
  }

  AudioSource* source = nullptr;
  MusicManager* player = nullptr;
  AudioClip* menuSong = nullptr;
  AudioClip* song = nullptr;
  std::unique_ptr<GameObject> effects;
  OnGameEffect* fx = nullptr;
};

constexpr double kFrame = 1.0 / 60;

TEST_F(MusicTest, TheMenuCycleFadesInHoldsFadesOutRewindsAndLoops) {
  player->LoadMusic(menuSong);  // the first load starts the menu music
  EXPECT_FALSE(player->isFirts);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_FLOAT_EQ(source->volume, 0.0f);
  EXPECT_FLOAT_EQ(source->pitch, 1.0f);

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    Run(1.5);
    EXPECT_NEAR(source->volume, 0.75, 0.01);  // the default ease, halfway through the fade in
    Run(1.5);
    EXPECT_NEAR(source->volume, 1.0, 1e-3);
    Run(10.0);
    EXPECT_NEAR(source->volume, 1.0, 1e-3);
    EXPECT_NEAR(source->time(), 13.0, 2 * kFrame);
    Run(1.5);
    EXPECT_NEAR(source->volume, 0.25, 0.01);
    EXPECT_TRUE(source->IsPlaying());
    Run(1.5);  // 16 s: the pass ends with the rewind
    EXPECT_NEAR(source->volume, 0.0, 1e-3);
    EXPECT_NEAR(source->time(), 0.0, 2 * kFrame);
    EXPECT_TRUE(source->IsPlaying());
  }
  EXPECT_EQ(Events("music").size(), 2u);  // LoadMusic and PlayMainMusic, once
}

TEST_F(MusicTest, OnlyTheFirstLoadStartsTheMenuAndALaterLoadStopsIt) {
  player->LoadMusic(menuSong);
  Run(4.0);
  player->setPitch(1.3f);
  player->LoadMusic(song);
  EXPECT_EQ(player->SongPlay, song);
  EXPECT_EQ(source->clip, song);
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_FALSE(player->seqMusicMain.IsActive());
  EXPECT_FLOAT_EQ(source->pitch, 1.0f);
  const float volume = source->volume;
  Run(20.0);
  EXPECT_FALSE(source->IsPlaying());  // the new clip stays silent until something plays it
  EXPECT_FLOAT_EQ(source->volume, volume);
}

TEST_F(MusicTest, StopMusicMainEndsStoppedAtVolumeOneFromAnyPointOfAPass) {
  player->LoadMusic(menuSong);
  for (double at : {1.5, 8.0, 14.5}) {
    SCOPED_TRACE(at);
    player->PlayMainMusic();
    Run(at);
    const float before = source->volume;
    player->StopMusicMain();
    Run(0.1);
    EXPECT_LT(source->volume, before + 1e-6);
    EXPECT_TRUE(source->IsPlaying());
    Run(0.2);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FLOAT_EQ(source->volume, 1.0f);
    Run(17.0);  // and the cycle does not come back
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FLOAT_EQ(source->volume, 1.0f);
  }
}

struct ModePitch {
  int mode;
  float pitch;
};

void PrintTo(const ModePitch& m, std::ostream* out) { *out << "mode " << m.mode << " at pitch " << m.pitch; }

class MusicPlayTest : public MusicTest, public ::testing::WithParamInterface<ModePitch> {};

TEST_P(MusicPlayTest, TheSongIsPrimedAndStartsWithTheStarBar0_4sAfterTheTap) {
  const float pitch = GetParam().pitch;
  IntoPlay(pitch);
  player->LoadPlaySong(StartTheBar);
  EXPECT_TRUE(source->IsPaused());
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
  Run(0.35);
  EXPECT_TRUE(source->IsPaused());
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
  EXPECT_FALSE(fx->sqProgressStar.IsActive());
  Run(0.1);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_TRUE(fx->sqProgressStar.IsPlaying());  // PlayNow started what starts with the song
  const double delay = EventTime("PlayNow") - EventTime("LoadPlaySong");
  EXPECT_GE(delay, 0.4 - 1e-9);
  EXPECT_LE(delay, 0.4 + kFrame + 1e-9);

  // The song runs at the mode's pitch: `pitch` seconds of song per second.
  const double startedAt = EventTime("PlayNow");
  Run(10.0);
  EXPECT_NEAR(source->time(), (Time::time() - startedAt) * pitch, 1e-3);
  EXPECT_GT(fx->ProgressStarOn->fillAmount, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Modes, MusicPlayTest,
                         ::testing::Values(ModePitch{1, 1.0f}, ModePitch{2, 1.15f}, ModePitch{3, 1.3f}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

TEST_F(MusicTest, PauseAndResumeAroundALossKeepThePosition) {
  IntoPlay(1.15f);
  player->LoadPlaySong();
  Run(3.0);
  player->PauseMusic();
  fx->sqProgressStar.Pause();  // the miss pauses the bar itself
  const float at = source->time();
  EXPECT_GT(at, 2.0f);
  Run(6.0);  // the continue offer
  EXPECT_FLOAT_EQ(source->time(), at);
  EXPECT_TRUE(source->IsPaused());

  player->RePauseMusic();
  EXPECT_TRUE(source->IsPlaying());
  Run(1.0);
  EXPECT_NEAR(source->time(), at + 1.15, 1e-3);
}

TEST_F(MusicTest, RePauseMusicPlaysOnlyAStartedSongWithMusicOn) {
  struct Case {
    const char* name;
    bool musicOn;
    bool songStarted;
    bool expectPlaying;
  };
  for (const Case c : {Case{"started, on", true, true, true}, Case{"not started, on", true, false, false},
                       Case{"started, off", false, true, false}}) {
    SCOPED_TRACE(c.name);
    player->isOn = true;
    IntoPlay(1.0f);
    if (c.songStarted) {
      player->LoadPlaySong();
      Run(2.0);
      player->PauseMusic();
    }
    if (!c.musicOn) player->isSetMusic();
    player->RePauseMusic();
    EXPECT_EQ(source->IsPlaying(), c.expectPlaying);
    source->Stop();
    if (!c.musicOn) player->isSetMusic();
  }
}

TEST_F(MusicTest, EachEndlessPassPlaysTheSongAgainFromItsStartAtTheRaisedPitch) {
  IntoPlay(1.0f);
  player->LoadPlaySong();
  Run(12.0);
  player->setPitch(1.12f);
  player->PlaySongEL();
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
  Run(5.0);
  EXPECT_NEAR(source->time(), 5.0 * 1.12f, 1e-3);
  const auto pitches = Events("pitch");
  ASSERT_FALSE(pitches.empty());
  EXPECT_NEAR(pitches.back()["value"].get<double>(), 1.12, 1e-6);
}

TEST_F(MusicTest, TheSwitchSetsTheVolumeAndMutesTheOutput) {
  player->LoadMusic(menuSong);
  Run(5.0);
  EXPECT_TRUE(player->isLoadMusic());
  EXPECT_FLOAT_EQ(source->volume, 1.0f);
  EXPECT_FALSE(player->isSetMusic());
  EXPECT_FLOAT_EQ(source->volume, 0.0f);
  EXPECT_FLOAT_EQ(source->outputGain(), 0.0f);
  EXPECT_FALSE(player->isLoadMusic());
  EXPECT_TRUE(source->IsPlaying());  // the switch neither stops nor starts anything

  // The running cycle keeps setting its volume, but music off stays silent.
  Run(12.0);
  EXPECT_GT(source->volume, 0.0f);
  EXPECT_FLOAT_EQ(source->outputGain(), 0.0f);
  // The stop fade still ends at volume 1; the song of a play is silent too.
  player->StopMusicMain();
  Run(0.5);
  EXPECT_FLOAT_EQ(source->volume, 1.0f);
  player->LoadMusic(song);
  player->LoadPlaySong();
  Run(1.0);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_FLOAT_EQ(source->outputGain(), 0.0f);

  EXPECT_TRUE(player->isSetMusic());
  EXPECT_FLOAT_EQ(source->volume, 1.0f);
  EXPECT_FLOAT_EQ(source->outputGain(), 1.0f);
}

TEST_F(MusicTest, WithMusicOffTheMenuLeavesTheSourceUntouched) {
  IntoPlay(1.0f);
  player->LoadPlaySong();
  Run(3.0);
  player->PauseMusic();  // the player lost and gave up
  const float at = source->time();
  player->isSetMusic();
  source->SetVolume(0.6f);
  player->PlayMainMusic();  // home, back to the menu
  EXPECT_FALSE(player->seqMusicMain.IsActive());
  EXPECT_FLOAT_EQ(source->volume, 0.6f);
  EXPECT_TRUE(source->IsPaused());
  Run(5.0);
  EXPECT_FLOAT_EQ(source->time(), at);
  EXPECT_FLOAT_EQ(source->outputGain(), 0.0f);
}

TEST_F(MusicTest, EveryOperationWritesItsEvent) {
  IntoPlay(1.3f);
  player->LoadPlaySong();
  Run(2.0);
  player->PauseMusic();
  player->RePauseMusic();
  player->PlaySongEL();
  std::vector<std::string> ops;
  for (const auto& e : Events("music")) ops.push_back(e["op"].get<std::string>());
  const std::vector<std::string> expected = {"LoadMusic",   "PlayMainMusic", "StopMusicMain", "LoadMusic", "LoadPlaySong",
                                             "PlayNow",     "PauseMusic",    "RePauseMusic",  "PlaySongEL"};
  EXPECT_EQ(ops, expected);
  const auto pause = Events("music")[6];
  EXPECT_NEAR(pause["time"].get<double>(), 1.6 * 1.3f, 0.05);
  bool sawModePitch = false;
  for (const auto& e : Events("pitch")) sawModePitch |= std::abs(e["value"].get<double>() - 1.3) < 1e-6;
  EXPECT_TRUE(sawModePitch);
}

TEST_F(MusicTest, CallsWithoutASourceOrClipFailSafe) {
  player->LoadMusic(nullptr);
  EXPECT_TRUE(player->isFirts);
  EXPECT_TRUE(Log::Contains("MusicManager.LoadMusic"));
  player->aSource = nullptr;
  player->LoadMusic(song);
  player->PlayMainMusic();
  player->StopMusicMain();
  player->LoadPlaySong();
  player->PauseMusic();
  player->RePauseMusic();
  player->setPitch(1.3f);
  EXPECT_TRUE(player->isSetMusic() == false);
  Run(1.0);
}

}  // namespace
}  // namespace tiles
