#include "platform/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/audio/DeviceLog.h"
#include "platform/core/Assert.h"
#include "platform/core/Log.h"
#include "platform/audio/OpenAlClock.h"
#include "platform/audio/OpenAlVoice.h"
#include "platform/audio/SongClock.h"
#include "platform/audio/VirtualVoice.h"
#include "platform/audio/VoicePool.h"

namespace tiles {
namespace {

struct DeviceState {
  AudioDevice::Backend backend = AudioDevice::Backend::None;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  double period = 0;
  bool suspended = false;
  std::vector<AudioSource*> sources;
  std::unique_ptr<VoicePool> pool;  // of the backend; made by Init (or on first use before it)
};
DeviceState& D() {
  static DeviceState* state = new DeviceState();  // outlives sources and clips freed at exit
  return *state;
}

// Seconds between two mixes: the device's refresh rate, as OpenAL Soft reports it.
double MixPeriod(ALCdevice* device) {
  ALCint refresh = 0;
  alcGetIntegerv(device, ALC_REFRESH, 1, &refresh);
  return refresh > 0 ? 1.0 / refresh : 0.0;
}

// On a machine without sound the libraries' own lines are caught (DeviceLog) and the game says
// it in one line of its own, with their cause.
bool OpenDevice() {
  DeviceLog::Catch();
  ALCdevice* device = alcOpenDevice(nullptr);
  const std::string cause = DeviceLog::Collect();
  const char* because = cause.empty() ? "none could be opened" : cause.c_str();
  if (!device) {
    Log::Line("audio: no sound device (%s); playing silent", because);
    return false;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    const std::string refusal = DeviceLog::Collect();
    Log::Line("audio: the sound device refused a context (%s); playing silent",
              refusal.empty() ? "no reason given" : refusal.c_str());
    return false;
  }
  D().device = device;
  D().context = context;
  D().period = MixPeriod(device);
  const char* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
  Log::Debug("audio: playing on %s (mix period %.1f ms)", name ? name : "the default device", D().period * 1000.0);
  return true;
}

VoicePool& Pool() {
  if (!D().pool) D().pool = std::make_unique<VoicePool>(D().backend);
  return *D().pool;
}

// The device's clock for the song clock, every frame whatever plays.
void ReadDeviceClock() {
  if (D().backend != AudioDevice::Backend::Device || D().suspended) return;
  int64_t clock = 0;
  if (!OpenAlClock::ReadDeviceClock(clock)) return;
  // Stamped after the read, as a source's read is: a read that waited for a mix is not early.
  const double readAt = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  SongClock::DeviceClockRead(readAt, static_cast<double>(clock) * 1e-9);
}

}  // namespace

bool AudioDevice::Init(const std::string& mode) {
  Shutdown();
  if (mode == "virtual") {
    D().backend = Backend::Virtual;
  } else if (mode == "device") {
    D().backend = OpenDevice() ? Backend::Device : Backend::Virtual;
  } else if (mode != "none") {
    Log::Line("audio: unknown mode '%s' (device, virtual or none); no sound", mode.c_str());
    return false;
  }
  Pool();  // the effects' voices, made now rather than at the first effect
  return true;
}

void AudioDevice::Shutdown() {
  for (AudioSource* s : D().sources) s->DropVoices();
  D().pool.reset();  // before the sources of the OpenAL context go
  SongClock::DeviceGone();
  if (D().context) {
    OpenAlVoice::ReleaseAll();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(D().context);
    alcCloseDevice(D().device);
    DeviceLog::Collect();  // what the libraries said while the device played
  }
  D().context = nullptr;
  D().device = nullptr;
  D().period = 0;
  D().suspended = false;
  D().backend = Backend::None;
}

AudioDevice::Backend AudioDevice::backend() { return D().backend; }

const char* AudioDevice::backendName() {
  switch (D().backend) {
    case Backend::Device: return "device";
    case Backend::Virtual: return "virtual";
    case Backend::None: break;
  }
  return "none";
}

void AudioDevice::Update() {
  for (AudioSource* s : D().sources) s->DeviceUpdate();
  ReadDeviceClock();
  SongClock::Update();
}

void AudioDevice::Suspend(bool suspend) {
  if (D().suspended == suspend) return;
  D().suspended = suspend;
  for (AudioSource* s : D().sources) s->DeviceSuspend(suspend);
  // The device clock ran on meanwhile; the game clock stood still.
  if (!suspend) SongClock::ClocksParted();
}

bool AudioDevice::IsSuspended() { return D().suspended; }

double AudioDevice::updatePeriod() { return D().period; }

std::unique_ptr<AudioVoice> AudioDevice::CreateVoice(const AudioClip& clip) {
  if (D().backend == Backend::Device) {
    auto voice = std::make_unique<OpenAlVoice>(clip);
    if (voice->IsValid()) return voice;
    Log::Line("audio: no free sound source; a sound plays silently");
  }
  return std::make_unique<VirtualVoice>(clip, D().backend != Backend::None);
}

AudioVoice* AudioDevice::TakeOneShotVoice(const AudioClip& clip, AudioSource* owner) {
  return Pool().Take(clip, owner);
}

void AudioDevice::GiveBackOneShotVoice(AudioVoice* voice) {
  TILES_ASSERT(D().pool);  // the pool goes only after every source has given its voices back
  if (D().pool) D().pool->Give(voice);
}

int AudioDevice::freeOneShotVoices() { return D().pool ? D().pool->freeCount() : VoicePool::kVoices; }

void AudioDevice::Attach(AudioSource* source) { D().sources.push_back(source); }

void AudioDevice::Detach(AudioSource* source) {
  SongClock::Forget(source);
  auto& v = D().sources;
  v.erase(std::remove(v.begin(), v.end(), source), v.end());
}

void AudioDevice::ReleaseClip(const AudioClip* clip) {
  for (AudioSource* s : D().sources) s->ForgetClip(clip);
  if (D().context) OpenAlVoice::ReleaseClip(clip);
}

}  // namespace tiles
