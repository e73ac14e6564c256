// The play's song on OpenAL Soft's null driver (it mixes in real time into nothing), paused at
// a loss and played on at the continue in frames of different lengths: it takes up where the
// field stands, the resuming frame's extra length on, not from what the device had mixed ahead
// of the ear (a jump of up to two mix periods that the song clock cannot see).
// Labels: serial (it plays against the wall clock: alone, so a busy machine cannot make it late).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio/MusicManager.h"
#include "platform/FrameLoop.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioTestSupport.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

namespace tiles {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60;

class MusicOnDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_TRUE(AudioDevice::Init("device"));
    ASSERT_EQ(AudioDevice::backend(), AudioDevice::Backend::Device) << "OpenAL Soft's null driver did not open";
    const std::string path = audiotest::WriteClip(dir, "song.ogg", 10.0, AudioWriter::Format::OggVorbis, 44100, 2);
    song = AudioLibrary::LoadFromMemory("song", audiotest::ReadBytes(path));
    ASSERT_NE(song, nullptr);
    root = std::make_unique<GameObject>("Canvas");
    source = root->AddChild("Music")->AddComponent<AudioSource>();
    player = root->AddComponent<MusicManager>();
    player->aSource = source;
    next = Clock::now();
  }
  void TearDown() override {
    root.reset();
    AudioLibrary::Clear();
    AudioDevice::Shutdown();
  }

  // One frame of `step` seconds, on the wall clock's beat of 60 a second.
  void Frame(double step = kFrame) {
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
    FrameLoop::RunFrame(root.get(), step);
  }
  // Where the game clock holds the playing song.
  double Expected() {
    AudioVoice::Heard heard;
    EXPECT_TRUE(source->ReadHeard(heard));
    return heard.expected;
  }

  audiotest::TempDir dir;
  AudioClip* song = nullptr;
  std::unique_ptr<GameObject> root;
  AudioSource* source = nullptr;
  MusicManager* player = nullptr;
  Clock::time_point next;
};

TEST_F(MusicOnDeviceTest, ALongerResumingFrameMovesTheSongOnByItsExtraLengthFromWhereTheFieldStands) {
  constexpr float kPitch = 1.3f;
  constexpr double kLonger = 0.008;  // the continue's frame, held up by a busy machine
  source->SetClip(song);
  source->SetPitch(kPitch);
  source->Play();
  for (int i = 0; i < 60; ++i) Frame();
  ASSERT_GT(source->time(), 0.5f) << "the device did not mix the song";

  // Three losses, each at another moment of the device's mixing: what it had mixed ahead
  // differs from one to the next.
  for (int loss = 0; loss < 3; ++loss) {
    SCOPED_TRACE(loss);
    for (int i = 0; i < 7 * loss; ++i) Frame();
    Frame();
    const double pausedAt = Expected();
    player->PauseMusic();
    for (int i = 0; i < 30; ++i) Frame();

    Frame(kFrame + kLonger);
    player->RePauseMusic();
    ASSERT_TRUE(source->IsPlaying());
    EXPECT_NEAR(Expected(), pausedAt + kLonger * kPitch, 0.001);
  }
}

}  // namespace
}  // namespace tiles
