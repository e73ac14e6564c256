// Helpers of the audio tests: synthesised clips written to a temporary folder, and a world
// driven frame by frame on the virtual audio clock.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioWriter.h"
#include "platform/core/EventLog.h"
#include "platform/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/core/Log.h"
#include "platform/anim/Scheduler.h"
#include "platform/core/Time.h"
#include "platform/anim/Tween.h"

namespace tiles::audiotest {

// A folder of its own under the system's temp dir, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("tiles-audio-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A soft two-note tone, so every clip decodes to something real.
inline std::vector<float> Tone(double seconds, int rate = 44100, int channels = 1) {
  const size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<float> out(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const float v = static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * t) + 0.2 * std::sin(2 * M_PI * 660 * t));
    for (int c = 0; c < channels; ++c) out[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = v;
  }
  return out;
}

inline std::string WriteClip(const TempDir& dir, const std::string& file, double seconds,
                             AudioWriter::Format format, int rate = 44100, int channels = 1) {
  AudioWriter::Options options;
  options.sampleRate = rate;
  options.channels = channels;
  options.format = format;
  options.quality = 0.3;
  std::string error;
  const std::string path = dir.File(file);
  EXPECT_TRUE(AudioWriter::WriteFile(path, Tone(seconds, rate, channels), options, error)) << error;
  return path;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh world on the virtual audio backend: the clock, the scheduler, the tweens and the
// event log start clean; Run advances whole frames of 1/60 s through the real frame loop.
class AudioWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
    Time::Reset();
    Scheduler::Clear();
    TweenEngine::KillAll();
    EventLog::CaptureInMemory(true);
    AudioDevice::Init("virtual");
    root = std::make_unique<GameObject>("Canvas");
  }
  void TearDown() override {
    root.reset();
    AudioLibrary::Clear();
    AudioDevice::Shutdown();
    TweenEngine::KillAll();
    Scheduler::Clear();
    EventLog::Close();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) FrameLoop::RunFrame(root.get(), Time::kFixedStep);
  }
  void Run(double seconds) { Frames(static_cast<int>(std::lround(seconds * 60.0))); }

  // The clip of `seconds` of tone, kept by the library for the test.
  AudioClip* Clip(const std::string& name, double seconds) {
    const std::string path = WriteClip(dir, name + ".wav", seconds, AudioWriter::Format::Wav, 8000);
    AudioClip* clip = AudioLibrary::LoadFile(name, path);
    EXPECT_NE(clip, nullptr);
    return clip;
  }

  // The captured events called `ev`.
  std::vector<nlohmann::json> Events(const std::string& ev) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : EventLog::Captured()) {
      if (e.value("ev", "") == ev) out.push_back(e);
    }
    return out;
  }

  TempDir dir;
  std::unique_ptr<GameObject> root;
};

}  // namespace tiles::audiotest
