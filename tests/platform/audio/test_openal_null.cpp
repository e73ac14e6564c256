// One real run of OpenAL Soft on its null driver (it mixes in real time into nothing): a
// streamed song played, paused and resumed at pitch 1.15, its time read against the wall
// clock; the stream outlasts its buffer ring, and a rewind and one-shots work on the device.
// Labels: serial (it plays against the wall clock: alone, so a busy machine cannot make it late).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "AudioTestSupport.h"
#include "platform/audio/AudioSource.h"

namespace tiles {
namespace {

using Clock = std::chrono::steady_clock;

class OpenAlNullTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_TRUE(AudioDevice::Init("device"));
    ASSERT_EQ(AudioDevice::backend(), AudioDevice::Backend::Device) << "OpenAL Soft's null driver did not open";
    period = AudioDevice::updatePeriod();
    ASSERT_GT(period, 0.0);
    const std::string path = audiotest::WriteClip(dir, "song.ogg", 20.0, AudioWriter::Format::OggVorbis, 44100, 2);
    song = AudioLibrary::LoadFromMemory("song", audiotest::ReadBytes(path));
    ASSERT_NE(song, nullptr);
    ASSERT_TRUE(song->IsStreamed());
    object = std::make_unique<GameObject>("Music");
    source = object->AddComponent<AudioSource>();
    source->SetClip(song);
  }
  void TearDown() override {
    object.reset();
    AudioLibrary::Clear();
    AudioDevice::Shutdown();
  }

  // Lets `seconds` of wall time pass while the frame loop's audio update runs at 60 Hz.
  static void Spend(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      AudioDevice::Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  }
  static double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

  // The device mixes once a period: a read may trail the wall clock by one period of song,
  // plus the moment the mixer takes to pick up a play.
  double Slack(float pitch) const { return (period + 0.005) * pitch * 1.5; }

  audiotest::TempDir dir;
  double period = 0;
  AudioClip* song = nullptr;
  std::unique_ptr<GameObject> object;
  AudioSource* source = nullptr;
};

TEST_F(OpenAlNullTest, AStreamPlaysPausesAndResumesAtPitch1_15InStepWithTheClock) {
  const float pitch = 1.15f;
  source->SetPitch(pitch);
  source->Play();
  const auto started = Clock::now();
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_LT(source->time(), Slack(pitch));

  Spend(1.2);  // longer than the buffer ring holds: the stream is refilled on the way
  double expected = Since(started) * pitch;
  const double beforePause = source->time();
  EXPECT_NEAR(beforePause, expected, Slack(pitch)) << "period " << period;

  source->Pause();
  const double paused = source->time();
  Spend(0.5);
  EXPECT_TRUE(source->IsPaused());
  EXPECT_DOUBLE_EQ(source->time(), paused);

  source->Play();
  const auto resumed = Clock::now();
  Spend(1.0);
  expected = paused + Since(resumed) * pitch;
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(source->time(), expected, Slack(pitch)) << "period " << period;
}

TEST_F(OpenAlNullTest, RewindAndRestartOfAPlayingStreamAndOverlappingOneShots) {
  source->Play();
  Spend(0.8);
  source->SetTime(0.0f);  // the menu cycle's rewind
  auto from = Clock::now();
  Spend(0.3);
  EXPECT_NEAR(source->time(), Since(from), Slack(1.0f));
  source->SetTime(15.0f);
  EXPECT_NEAR(source->time(), 15.0, Slack(1.0f));
  source->Play();  // play while playing: from 0
  from = Clock::now();
  EXPECT_LT(source->time(), Slack(1.0f));
  Spend(0.2);
  EXPECT_NEAR(source->time(), Since(from), Slack(1.0f));

  const std::string blipPath = audiotest::WriteClip(dir, "blip.wav", 0.3, AudioWriter::Format::Wav);
  AudioClip* blip = AudioLibrary::LoadFile("blip", blipPath);
  ASSERT_NE(blip, nullptr);
  source->PlayOneShot(blip);
  source->PlayOneShot(blip);
  source->SetVolume(0.5f);
  EXPECT_EQ(source->oneShotsSounding(), 2);
  EXPECT_FLOAT_EQ(source->oneShotGain(1), 0.5f);
  Spend(0.6);
  EXPECT_EQ(source->oneShotsSounding(), 0);
  EXPECT_TRUE(source->IsPlaying());
}

TEST_F(OpenAlNullTest, AShortStreamEndsAndReadsZero) {
  const std::string path = audiotest::WriteClip(dir, "short.flac", 8.5, AudioWriter::Format::Flac);
  AudioClip* clip = AudioLibrary::LoadFile("short", path);
  ASSERT_NE(clip, nullptr);
  source->SetClip(clip);
  source->Play();
  source->SetTime(8.0f);
  Spend(1.0);
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_DOUBLE_EQ(source->time(), 0.0);
}

}  // namespace
}  // namespace tiles
