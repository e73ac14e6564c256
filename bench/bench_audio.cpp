// Audio benchmarks on OpenAL Soft's null driver (it mixes in real time into nothing):
//   LoadMusicToPlayable  a 3-minute OGG song from bytes to a playing source (target < 50 ms)
//   ResidentMemory       memory while a 3-minute and a 10-minute song play (differ < 4 MB)
//   DriftAfter180s       playback time against the game clock after 180 s at pitch 1.0 and
//                        1.3, the clock fed real elapsed time frame by frame (target < 2 ms)
// The songs are synthesised once into the build dir and reused. TILES_BENCH_AUDIO_SECONDS
// shortens the drift run (default 180).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/MusicManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioWriter.h"
#include "platform/io/Files.h"
#include "platform/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace tiles {
namespace {

using Clock = std::chrono::steady_clock;

// Something like a song: plucked chords changing every half second over a bass, and a
// hi-hat on every quarter, so the encoder has real work to do.
std::vector<float> Song(double seconds, int rate) {
  const int chords[4][3] = {{0, 4, 7}, {-3, 0, 4}, {-7, -3, 0}, {-5, -1, 2}};
  const size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<float> out(frames);
  uint32_t noise = 1;
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const int beat = static_cast<int>(t * 2);
    const double inBeat = t * 2 - beat;
    const int* chord = chords[(beat / 4) % 4];
    double v = 0;
    for (int k = 0; k < 3; ++k) v += std::sin(2 * M_PI * 261.63 * std::pow(2.0, chord[k] / 12.0) * t);
    v *= 0.12 * std::exp(-3.0 * inBeat);
    v += 0.15 * std::sin(2 * M_PI * 65.41 * std::pow(2.0, chord[0] / 12.0) * t);
    noise = noise * 1664525u + 1013904223u;
    const double inQuarter = t * 4 - std::floor(t * 4);
    v += 0.05 * std::exp(-40.0 * inQuarter) * (static_cast<double>(noise >> 8) / (1u << 23) - 1.0);
    out[i] = static_cast<float>(v);
  }
  return out;
}

std::string SongFile(int minutes) {
  const std::filesystem::path dir = std::filesystem::path(TILES_BINARY_DIR) / "bench-audio";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / ("song-" + std::to_string(minutes) + "min.ogg")).string();
  if (!std::filesystem::exists(path)) {
    AudioWriter::Options options;
    options.sampleRate = 44100;
    options.channels = 1;
    options.quality = 0.5;
    std::string error;
    if (!AudioWriter::WriteFile(path, Song(minutes * 60.0, options.sampleRate), options, error)) {
      Log::Line("bench: %s", error.c_str());
    }
  }
  return path;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  Files::ReadBinaryFile(path, bytes);
  return bytes;
}

// Resident memory once freed heap has gone back to the system, so what is measured is
// what the playing song holds, not what the allocator kept from reading a file earlier.
double ResidentMB() {
  malloc_trim(0);
  long pages = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool OpenNullDevice(benchmark::State& state) {
  Log::SetEcho(false);
  setenv("ALSOFT_DRIVERS", "null", 1);
  AudioDevice::Init("device");
  if (AudioDevice::backend() != AudioDevice::Backend::Device) {
    state.SkipWithError("OpenAL Soft's null driver did not open");
    return false;
  }
  return true;
}

// Plays with the frame loop's audio update running, for `seconds` of wall time.
void PlayFor(GameObject* root, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  auto last = Clock::now();
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    const auto now = Clock::now();
    FrameLoop::RunFrame(root, std::chrono::duration<double>(now - last).count());
    last = now;
  }
}

void BM_LoadMusicToPlayable(benchmark::State& state) {
  const std::vector<uint8_t> bytes = ReadBytes(SongFile(3));
  if (!OpenNullDevice(state)) return;
  double clipMs = 0, loadMusicMs = 0;
  for (auto _ : state) {
    std::vector<uint8_t> copy = bytes;
    GameObject root("Canvas");
    AudioSource* source = root.AddComponent<AudioSource>();
    MusicManager* player = root.AddComponent<MusicManager>();
    player->aSource = source;

    const auto t0 = Clock::now();
    std::string error;
    auto clip = AudioClip::LoadMemory("song_3min", std::move(copy), error);  // a bundle's song
    const auto t1 = Clock::now();
    player->LoadMusic(clip.get());  // the first load starts the menu music
    const auto t2 = Clock::now();
    if (!clip || !source->IsPlaying()) {
      state.SkipWithError(("the song did not play: " + error).c_str());
      break;
    }
    clipMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    loadMusicMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    source->Stop();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["clip_from_bytes_ms"] = clipMs / n;
  state.counters["LoadMusic_to_playing_ms"] = loadMusicMs / n;
  state.counters["total_ms"] = (clipMs + loadMusicMs) / n;
  state.counters["song_MB"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
  AudioDevice::Shutdown();
}
BENCHMARK(BM_LoadMusicToPlayable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ResidentMemory(benchmark::State& state) {
  const bool fromBytes = state.range(0) == 1;
  const std::string short3 = SongFile(3), long10 = SongFile(10);
  if (!OpenNullDevice(state)) return;
  for (auto _ : state) {
    // A first play warms the device, the decoder and the allocator; then 3 and 10 minutes.
    double resident[3] = {0, 0, 0};
    int i = 0;
    for (const std::string& path : {short3, short3, long10}) {
      GameObject root("Canvas");
      AudioSource* source = root.AddComponent<AudioSource>();
      std::string error;
      auto clip = fromBytes ? AudioClip::LoadMemory("song", ReadBytes(path), error)
                            : AudioClip::LoadFile(path, "song", error);
      if (!clip) {
        state.SkipWithError(error.c_str());
        return;
      }
      source->SetClip(clip.get());
      source->Play();
      PlayFor(&root, 2.0);
      resident[i++] = ResidentMB();
      source->Stop();
    }
    state.counters["rss_3min_MB"] = resident[1];
    state.counters["rss_10min_MB"] = resident[2];
    state.counters["difference_MB"] = resident[2] - resident[1];
  }
  AudioDevice::Shutdown();
}
BENCHMARK(BM_ResidentMemory)->ArgName("from_bytes")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// The null driver mixes a period at a time, so a read trails the clock by up to a period.
// The freshest reads (just after a mix) trail the least: the drift is how far that upper
// edge of (playback time - pitch x game clock) moved from the first to the last second.
void BM_DriftAfter180s(benchmark::State& state) {
  const char* env = std::getenv("TILES_BENCH_AUDIO_SECONDS");
  const double seconds = env ? std::atof(env) : 180.0;
  const std::string path = SongFile(10);
  if (!OpenNullDevice(state)) return;
  for (auto _ : state) {
    GameObject root("Canvas");
    std::string error;
    auto clip = AudioClip::LoadFile(path, "song", error);
    const float pitches[2] = {1.0f, 1.3f};
    AudioSource* sources[2];
    for (int i = 0; i < 2; ++i) {
      sources[i] = root.AddChild("Music")->AddComponent<AudioSource>();
      sources[i]->SetClip(clip.get());
      sources[i]->SetPitch(pitches[i]);
    }
    Time::Reset();
    for (AudioSource* s : sources) s->Play();
    const double start = Time::time();
    double firstEdge[2] = {-1e9, -1e9}, lastEdge[2] = {-1e9, -1e9}, lastError[2] = {0, 0};
    auto last = Clock::now();
    while (Time::time() - start < seconds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
      const auto now = Clock::now();
      FrameLoop::RunFrame(&root, std::chrono::duration<double>(now - last).count());
      last = now;
      const double clock = Time::time() - start;
      for (int i = 0; i < 2; ++i) {
        const double error = sources[i]->time() - pitches[i] * clock;
        lastError[i] = error;
        if (clock >= 1.0 && clock < 2.0) firstEdge[i] = std::max(firstEdge[i], error);
        if (clock >= seconds - 1.0) lastEdge[i] = std::max(lastEdge[i], error);
      }
    }
    for (int i = 0; i < 2; ++i) {
      const std::string p = i == 0 ? "p1.0" : "p1.3";
      const double drift = lastEdge[i] - firstEdge[i];
      state.counters["drift_ms_" + p] = drift * 1000.0;
      state.counters["end_read_offset_ms_" + p] = lastError[i] * 1000.0;
      state.counters["playback_s_" + p] = sources[i]->time();
    }
    state.counters["seconds"] = Time::time() - start;
    state.counters["mix_period_ms"] = AudioDevice::updatePeriod() * 1000.0;
  }
  AudioDevice::Shutdown();
}
BENCHMARK(BM_DriftAfter180s)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tiles

BENCHMARK_MAIN();
