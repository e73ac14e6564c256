// A machine without a sound device: the device backend falls back to silence with one log
// line, and sources keep time on the game clock, so the game goes on as if it played.
#include <gtest/gtest.h>

#include <cstdlib>

#include "AudioTestSupport.h"
#include "platform/audio/AudioSource.h"

namespace tiles {
namespace {

class NoSoundDevice : public audiotest::AudioWorld {
 protected:
  void SetUp() override {
    // OpenAL Soft reads its drivers once per process, before the first device opens.
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    AudioWorld::SetUp();
  }
};

TEST_F(NoSoundDevice, FallsBackToSilenceWithOneLineAndKeepsTime) {
  Log::Clear();
  EXPECT_TRUE(AudioDevice::Init("device"));
  EXPECT_EQ(AudioDevice::backend(), AudioDevice::Backend::Virtual);
  int lines = 0;
  for (const std::string& line : Log::Recent()) lines += line.find("audio:") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(Log::Contains("no sound device"));

  AudioSource* source = root->AddComponent<AudioSource>();
  source->SetClip(Clip("song", 20.0));
  source->SetPitch(1.15f);
  source->Play();
  Run(2.0);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(source->time(), 2.0 * 1.15f, 1e-4);
}

}  // namespace
}  // namespace tiles
