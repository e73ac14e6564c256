// The sound effects: each operation plays its own clip once beside whatever sounds, the
// effects switch acts on the source's volume alone, and the music is never touched.
#include <gtest/gtest.h>

#include "platform/audio/AudioTestSupport.h"
#include "audio/MusicManager.h"
#include "audio/SfxManager.h"
#include "platform/audio/AudioSource.h"

namespace tiles {
namespace {

// One row ties an operation to the SfxManager field whose clip it must play. SetUp hands op to
// Clip when it makes that clip, and the logged sfx event must carry the same name.
struct Effect {
  const char* op;
  void (*play)(SfxManager&);
  // A pointer to member, not a clip: the clips do not exist until SetUp, which fills the field
  // through it, and the tests read the field back the same way.
  AudioClip* SfxManager::*clip;
};

// The pairing is written out by hand because the names do not always match: SFX_NodeFail plays
// Fail. A new row is given a clip by SetUp and is covered by the first test with no other change.
const Effect kEffects[] = {
    {"SFX_Click", [](SfxManager& m) { m.SFX_Click(); }, &SfxManager::Click},
    {"SFX_Click_Status", [](SfxManager& m) { m.SFX_Click_Status(); }, &SfxManager::ClickStatus},
    {"SFX_Play", [](SfxManager& m) { m.SFX_Play(); }, &SfxManager::Play},
    {"SFX_GoldUp", [](SfxManager& m) { m.SFX_GoldUp(); }, &SfxManager::GoldUp},
    {"SFX_GoldNot", [](SfxManager& m) { m.SFX_GoldNot(); }, &SfxManager::GoldNot},
    {"SFX_GoldShow", [](SfxManager& m) { m.SFX_GoldShow(); }, &SfxManager::GoldShow},
    {"SFX_WinClap", [](SfxManager& m) { m.SFX_WinClap(); }, &SfxManager::WinClap},
    {"SFX_BoxReward", [](SfxManager& m) { m.SFX_BoxReward(); }, &SfxManager::BoxReward},
    {"SFX_Count", [](SfxManager& m) { m.SFX_Count(); }, &SfxManager::Count},
    {"SFX_StarEnd", [](SfxManager& m) { m.SFX_StarEnd(); }, &SfxManager::StarEnd},
    {"SFX_ScoreUp", [](SfxManager& m) { m.SFX_ScoreUp(); }, &SfxManager::ScoreUp},
    {"SFX_StarLine", [](SfxManager& m) { m.SFX_StarLine(); }, &SfxManager::StarLine},
    {"SFX_NodeFail", [](SfxManager& m) { m.SFX_NodeFail(); }, &SfxManager::Fail},
    {"SFX_EndGame", [](SfxManager& m) { m.SFX_EndGame(); }, &SfxManager::EndGame},
    {"SFX_ModeOn", [](SfxManager& m) { m.SFX_ModeOn(); }, &SfxManager::ModeOn},
};

class SfxTest : public audiotest::AudioWorld {
 protected:
  void SetUp() override {
    AudioWorld::SetUp();
    GameObject* sfx = root->AddChild("Sfx");
    source = sfx->AddComponent<AudioSource>();
    sfx->AddComponent<SfxManager>();
    effects = SfxManager::instance;
    ASSERT_NE(effects, nullptr);
    effects->aSource = source;
    int i = 0;
    // Each clip gets its own length, so a row's place in the table matters: Click lasts 0.3 s,
    // Count (index 8) 0.7 s, StarEnd 0.75 s and ModeOn (index 14) 1.0 s.
    for (const Effect& e : kEffects) effects->*e.clip = Clip(e.op, 0.3 + 0.05 * i++);

    GameObject* music = root->AddChild("Music");
    musicSource = music->AddComponent<AudioSource>();
    music->AddComponent<MusicManager>()->aSource = musicSource;
    MusicManager::instance->LoadMusic(Clip("song", 30.0));
  }

  AudioSource* source = nullptr;
  SfxManager* effects = nullptr;
  AudioSource* musicSource = nullptr;
};

TEST_F(SfxTest, EachEffectPlaysItsOwnClipOnceInFull) {
  for (const Effect& e : kEffects) {
    SCOPED_TRACE(e.op);
    e.play(*effects);
    // Exactly one also proves that the clip of the row before has ended.
    ASSERT_EQ(source->oneShotsSounding(), 1);
    EXPECT_EQ(source->oneShotClip(0), effects->*e.clip);
    const double length = (effects->*e.clip)->length();
    // The end is bracketed by 0.05 s on both sides: Click, 0.3 s long, must still sound at 0.25 s
    // and be gone at 0.35 s.
    Run(length - 0.05);
    EXPECT_EQ(source->oneShotsSounding(), 1);
    Run(0.1);
    EXPECT_EQ(source->oneShotsSounding(), 0);
    EXPECT_EQ(Events("sfx").back()["name"], e.op);
  }
  EXPECT_EQ(Events("sfx").size(), std::size(kEffects));
}

TEST_F(SfxTest, EffectsStartedInOneFrameAllSoundInFull) {
  effects->SFX_Count();
  effects->SFX_Count();
  effects->SFX_StarEnd();
  Run(0.1);
  effects->SFX_Count();  // a later one cuts nothing
  EXPECT_EQ(source->oneShotsSounding(), 4);
  // Stops 0.02 s before the first two end: Count lasts 0.7 s, 0.1 s has run and 0.58 s follows,
  // which makes 0.68 s. StarEnd would end at 0.75 s and the late Count at 0.8 s, so all four must
  // still sound.
  Run(effects->Count->length() - 0.1 - 0.02);
  EXPECT_EQ(source->oneShotsSounding(), 4);
}

TEST_F(SfxTest, TheSwitchSilencesWhatSoundsAndWhatStartsButStopsNothing) {
  effects->SFX_EndGame();
  // isSetSFX flips the switch and returns the new state, here from on to off; isLoadSFX below
  // reads the state without flipping it.
  EXPECT_FALSE(effects->isSetSFX());
  EXPECT_FLOAT_EQ(source->volume, 0.0f);
  EXPECT_FLOAT_EQ(source->oneShotGain(0), 0.0f);  // already sounding: silenced at once
  EXPECT_EQ(source->oneShotsSounding(), 1);

  effects->SFX_Click();  // with effects off the clip still starts, silently
  EXPECT_EQ(source->oneShotsSounding(), 2);
  EXPECT_FLOAT_EQ(source->oneShotGain(1), 0.0f);
  EXPECT_FALSE(effects->isLoadSFX());

  EXPECT_TRUE(effects->isSetSFX());
  // No frame has run since the clips started, so both are still there, and the gain follows the
  // source's present volume, not the one each clip started with.
  EXPECT_FLOAT_EQ(source->oneShotGain(0), 1.0f);
  EXPECT_FLOAT_EQ(source->oneShotGain(1), 1.0f);
  EXPECT_TRUE(effects->isLoadSFX());
}

TEST_F(SfxTest, TheEffectsSwitchLeavesTheMusicAlone) {
  Run(5.0);
  const float volume = musicSource->volume;
  const float time = musicSource->time();
  effects->isSetSFX();
  effects->isLoadSFX();
  effects->isSetSFX();
  EXPECT_FLOAT_EQ(musicSource->volume, volume);
  // No frame runs between the two readings, so the song's time must not move at all.
  EXPECT_FLOAT_EQ(musicSource->time(), time);
  EXPECT_TRUE(musicSource->IsPlaying());
  EXPECT_FALSE(musicSource->mute);
}

TEST_F(SfxTest, AMissingClipOrSourceIsLoggedNotFatal) {
  effects->Fail = nullptr;
  effects->SFX_NodeFail();
  EXPECT_TRUE(Log::Contains("missing clip"));
  effects->aSource = nullptr;
  effects->SFX_Click();
  EXPECT_TRUE(Log::Contains("SfxManager.SFX_Click: no audio source"));
  EXPECT_FALSE(effects->isSetSFX());
  // One event for each of the three calls above, though neither effect could sound.
  EXPECT_EQ(Events("sfx").size(), 3u);
}

}  // namespace
}  // namespace tiles
