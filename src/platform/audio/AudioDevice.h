// AudioDevice: the sound output behind every AudioSource, with three backends.
//
//   device   OpenAL Soft on the default output device (ALSOFT_DRIVERS chooses the driver;
//            "null" mixes in real time into nothing). A machine without a sound device
//            falls back to `virtual` with one log line: silence, and the game never stops.
//   virtual  no sound; a playing source's time follows the game clock (Time::time()) times
//            its pitch exactly, and ends at the clip's length, so runs are deterministic.
//   none     no sound and no time: sources keep their play state but their time stays 0.
//
// Update() runs once a frame (the frame loop calls it after the scheduled steps): it refills
// the streams of songs, applies settings written directly to sources' fields and bends the
// song clock to the source it follows (SongClock).
// Before Init the backend is `none`. Init may be called again to switch (sources stop).
#pragma once

#include <memory>
#include <string>

namespace tiles {

class AudioClip;
class AudioSource;
class AudioVoice;

class AudioDevice {
 public:
  enum class Backend { None, Virtual, Device };

  // mode: "device" | "virtual" | "none". An unknown mode logs and gives `none` (false).
  static bool Init(const std::string& mode);
  static void Shutdown();
  static Backend backend();
  static const char* backendName();

  static void Update();
  // The app goes to the background (true): every sound that plays pauses; it comes back
  // (false): they play on where they were. A source paused or stopped meanwhile stays so.
  static void Suspend(bool suspend);
  static bool IsSuspended();
  // Seconds between two mixes of the device (how far apart two playback times can jump);
  // 0 for the virtual and none backends.
  static double updatePeriod();

  // AudioSource's side. A source's main sound has a voice of its own; one-shots play on
  // voices of the backend's fixed pool (VoicePool), taken and given back, so an effect
  // allocates nothing.
  static std::unique_ptr<AudioVoice> CreateVoice(const AudioClip& clip);
  static AudioVoice* TakeOneShotVoice(const AudioClip& clip, AudioSource* owner);
  static void GiveBackOneShotVoice(AudioVoice* voice);
  static int freeOneShotVoices();
  static void Attach(AudioSource* source);
  static void Detach(AudioSource* source);
  // A clip is going away: every source forgets it first.
  static void ReleaseClip(const AudioClip* clip);
};

}  // namespace tiles
