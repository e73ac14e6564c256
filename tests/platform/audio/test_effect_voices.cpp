// Effects play on a fixed pool of voices per backend: playing one in a loop allocates nothing
// once the first have played, a voice comes back clean for the next effect, and when every
// voice sounds the oldest effect is cut short instead of the pool growing. This program
// counts every heap allocation through a replaced global operator new.
#include <gtest/gtest.h>

#include <cstdlib>

#include "AudioTestSupport.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/VoicePool.h"
#include "support/AllocationCounter.h"

namespace tiles {
namespace {

// Each backend the pool is made for: the virtual clock, no clock at all (effects never end
// there), and OpenAL Soft on its null driver.
class EffectVoices : public audiotest::AudioWorld, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    AudioWorld::SetUp();
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_TRUE(AudioDevice::Init(GetParam()));
    ASSERT_STREQ(AudioDevice::backendName(), GetParam());
    sfx = root->AddChild("Sfx")->AddComponent<AudioSource>();
    other = root->AddChild("Other")->AddComponent<AudioSource>();
    blip = Clip("blip", 0.1);
    clap = Clip("clap", 0.25);
    ASSERT_FALSE(blip->IsStreamed());
  }
  bool ClockRuns() const { return AudioDevice::backend() == AudioDevice::Backend::Virtual; }

  AudioSource* sfx = nullptr;
  AudioSource* other = nullptr;
  AudioClip* blip = nullptr;
  AudioClip* clap = nullptr;
};

// The gold lap's pattern, harder: an effect every other frame on one source, two at once on
// another every fifth, so voices end, come back and are taken again all the time.
TEST_P(EffectVoices, EffectsPlayedInALoopAllocateNothing) {
  auto frame = [&](int i) {
    if (i % 2 == 0) sfx->PlayOneShot(blip);
    if (i % 5 == 0) {
      other->PlayOneShot(clap, 0.5f);
      other->PlayOneShot(blip);
    }
    Frames(1);
  };
  for (int i = 0; i < 120; ++i) frame(i);  // the first effects make their clips' buffers
  const long long before = HeapAllocations();
  int mostSounding = 0;
  for (int i = 0; i < 600; ++i) {
    frame(i);
    mostSounding = std::max(mostSounding, sfx->oneShotsSounding() + other->oneShotsSounding());
  }
  EXPECT_EQ(HeapAllocations() - before, 0) << "over 600 frames of effects";
  EXPECT_GE(mostSounding, 3) << "the effects overlap";
  EXPECT_LE(mostSounding, VoicePool::kVoices);
}

// A voice left at half volume, pitch 2 by one source starts the next effect on another at the
// source's own settings, from 0, and ends at that clip's length.
TEST_P(EffectVoices, AVoiceComesBackCleanForTheNextEffect) {
  sfx->SetPitch(2.0f);
  for (int i = 0; i < VoicePool::kVoices; ++i) sfx->PlayOneShot(clap, 0.5f);  // every voice used once
  sfx->DropVoices();
  EXPECT_EQ(AudioDevice::freeOneShotVoices(), VoicePool::kVoices);
  other->SetVolume(0.8f);
  other->PlayOneShot(blip);
  ASSERT_EQ(other->oneShotsSounding(), 1);
  EXPECT_EQ(other->oneShotClip(0), blip);
  EXPECT_FLOAT_EQ(other->oneShotGain(0), 0.8f);
  if (!ClockRuns()) return;
  Run(0.08);
  EXPECT_EQ(other->oneShotsSounding(), 1) << "at pitch 1 the 0.1 s blip still sounds";
  Run(0.05);
  EXPECT_EQ(other->oneShotsSounding(), 0);
  EXPECT_EQ(AudioDevice::freeOneShotVoices(), VoicePool::kVoices);
}

// More effects than voices: the newest always sounds, the oldest are cut short, and the
// number sounding never passes the pool's size, on a backend where effects never end too.
TEST_P(EffectVoices, WhenEveryVoiceSoundsTheOldestEffectIsCutShort) {
  AudioClip* slow = Clip("slow", 5.0);
  for (int i = 0; i < 10; ++i) sfx->PlayOneShot(clap);
  for (int i = 0; i < 3 * VoicePool::kVoices; ++i) other->PlayOneShot(slow);
  EXPECT_EQ(sfx->oneShotsSounding(), 0) << "the first ten were the oldest";
  EXPECT_EQ(other->oneShotsSounding(), VoicePool::kVoices);
  EXPECT_EQ(AudioDevice::freeOneShotVoices(), 0);
  sfx->PlayOneShot(blip);
  EXPECT_EQ(sfx->oneShotsSounding(), 1);
  EXPECT_EQ(sfx->oneShotClip(0), blip);
  EXPECT_EQ(other->oneShotsSounding(), VoicePool::kVoices - 1);
  Frames(2);
  EXPECT_EQ(sfx->oneShotsSounding() + other->oneShotsSounding(), VoicePool::kVoices);
}

// A source or a clip that goes while its effects sound gives their voices back.
TEST_P(EffectVoices, AFreedSourceOrClipGivesItsVoicesBack) {
  for (int i = 0; i < 5; ++i) sfx->PlayOneShot(clap);
  other->PlayOneShot(blip);
  other->PlayOneShot(clap);
  EXPECT_EQ(AudioDevice::freeOneShotVoices(), VoicePool::kVoices - 7);
  GameObject::Destroy(sfx->gameObject());
  EXPECT_EQ(AudioDevice::freeOneShotVoices(), VoicePool::kVoices - 2);
  AudioLibrary::Clear();  // frees both clips
  EXPECT_EQ(other->oneShotsSounding(), 0);
  EXPECT_EQ(AudioDevice::freeOneShotVoices(), VoicePool::kVoices);
  AudioClip* again = Clip("again", 0.1);
  other->PlayOneShot(again);
  EXPECT_EQ(other->oneShotClip(0), again);
}

INSTANTIATE_TEST_SUITE_P(Backends, EffectVoices, ::testing::Values("virtual", "none", "device"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tiles
