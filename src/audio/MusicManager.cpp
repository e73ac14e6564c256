#include "audio/MusicManager.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/audio/SongClock.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/anim/Scheduler.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

constexpr double kMeasurableLate = 0.001;  // seconds; a fixed step is due to the moment

// A fade of the source's volume; its target is the source, so killing the source's tweens
// stops it.
Tween FadeVolume(AudioSource* source, float to, float duration) {
  return tween::Float(
      source, [source] { return source->volume; }, [source](float v) { source->SetVolume(v); }, to, duration);
}

}  // namespace

void MusicManager::Created() {
  if (!instance) instance = this;
}

MusicManager::~MusicManager() {
  seqMusicMain.Kill();
  if (instance == this) instance = nullptr;
}

void MusicManager::Report(const char* op) {
  if (!EventLog::IsOpen()) return;  // the fields cost allocations on every endless leg
  EventLog::Write("music", {{"op", op}, {"time", aSource ? aSource->time() : 0.0f}, {"on", isOn}});
}

void MusicManager::LoadMusic(AudioClip* clip) {
  if (!aSource || !clip) {
    Log::Line("MusicManager.LoadMusic: %s", aSource ? "no clip given" : "no audio source");
    return;
  }
  if (aSource->IsPlaying()) aSource->Stop();
  if (seqMusicMain.IsPlaying()) seqMusicMain.Kill();
  setPitch(1.0f);
  SongPlay = clip;
  aSource->SetClip(clip);
  ApplySwitch();
  Report("LoadMusic");
  if (isFirts) {
    isFirts = false;
    PlayMainMusic();
  }
}

// One pass: fade in 3 s, hold 10 s, fade out 3 s and rewind, looped without end. The source
// plays throughout; the volume and the rewind cut the 16-second excerpt.
void MusicManager::PlayMainMusic() {
  if (!isOn || !aSource) return;
  setPitch(1.0f);
  aSource->SetVolume(0.0f);
  seqMusicMain.Kill();
  aSource->Stop();
  aSource->Play();
  AudioSource* source = aSource;
  seqMusicMain = tween::NewSequence();
  seqMusicMain.Append(FadeVolume(source, 1.0f, 3.0f))
      .AppendInterval(10.0f)
      .Append(FadeVolume(source, 0.0f, 3.0f).OnComplete([source] { source->SetTime(0.0f); }))
      .SetLoops(-1, LoopType::Restart);
  seqMusicMain.SetTarget(this);
  Report("PlayMainMusic");
}

void MusicManager::StopMusicMain() {
  if (!aSource) return;
  TweenEngine::KillTarget(aSource);
  seqMusicMain.Kill();
  AudioSource* source = aSource;
  FadeVolume(source, 0.0f, 0.25f).SetEase(Ease::Linear).OnComplete([source] {
    source->Stop();
    source->SetVolume(1.0f);
  });
  Report("StopMusicMain");
}

// Stop, play and pause at once: the song waits at its start, ready to go with the field.
void MusicManager::LoadPlaySong(void (*withSong)()) {
  if (!aSource) return;
  withSong_ = withSong;
  SongClock::Follow(aSource);  // the field keeps time with this song as it is heard
  aSource->Stop();
  aSource->Play();
  aSource->Pause();
  Scheduler::Invoke(this, "PlayNow", 0.4f, [this] { PlayNow(); });
  Report("LoadPlaySong");
}

void MusicManager::PlayNow() {
  if (aSource) {
    aSource->Play();
    // The frame falls a little after the song's moment; the song takes up where it would
    // be by now, so it keeps to the field, which is timed to the moment itself.
    const double late = Scheduler::lateness();
    if (late > kMeasurableLate) aSource->SetTime(static_cast<float>(late * aSource->pitch));
  }
  Report("PlayNow");
  if (withSong_) withSong_();
}

void MusicManager::PlaySongEL() {
  if (aSource) aSource->Play();
  Report("PlaySongEL");
}

void MusicManager::setPitch(float pitch) {
  if (!aSource) return;
  aSource->SetPitch(pitch);
  if (EventLog::IsOpen()) EventLog::Write("pitch", {{"value", pitch}});
}

// The field stops and goes on with the song in a frame's taps or updates, before the tweens
// run: it stands from the start of the frame it stops in and moves for the whole frame it
// goes on in, while the song pauses and plays at those frames' moments. So the song takes up
// where the field will be: the frame it goes on in further, the frame it stopped in back.
void MusicManager::PauseMusic() {
  if (!aSource) return;
  aSource->Pause();
  pausedStep_ = Time::deltaTime();
  Report("PauseMusic");
}

void MusicManager::RePauseMusic() {
  if (aSource && isOn && aSource->time() > 0.0f) {
    const bool resumes = aSource->IsPaused();
    aSource->Play();
    const double ahead = static_cast<double>(Time::deltaTime()) - pausedStep_;
    if (resumes && std::fabs(ahead) > kMeasurableLate) {
      // Moved from where the game clock holds the song, as the field does: on a sound device
      // the song's own time is what the device has mixed, up to its latency ahead of that.
      AudioVoice::Heard heard;
      const double from = aSource->ReadHeard(heard) ? heard.expected : aSource->time();
      aSource->SetTime(static_cast<float>(std::max(0.0, from + ahead * aSource->pitch)));
    }
  }
  Report("RePauseMusic");
}

// The switch sets the volume as the panel expects; the mute beside it keeps music off silent
// even while the menu fades or a play's song set their own volumes.
void MusicManager::ApplySwitch() {
  if (aSource) aSource->SetMute(!isOn);
}

bool MusicManager::isLoadMusic() {
  if (aSource) aSource->SetVolume(isOn ? 1.0f : 0.0f);
  ApplySwitch();
  Report("isLoadMusic");
  return isOn;
}

bool MusicManager::isSetMusic() {
  isOn = !isOn;
  if (aSource) aSource->SetVolume(isOn ? 1.0f : 0.0f);
  ApplySwitch();
  Report("isSetMusic");
  return isOn;
}

void MusicManager::Bind(TypeRegistry& types) {
  types.Register<MusicManager>("MusicManager")
      .Field("aSource", &MusicManager::aSource)
      .Field("isOn", &MusicManager::isOn)
      .Field("SongPlay", &MusicManager::SongPlay)
      .Field("isFirts", &MusicManager::isFirts)
      .Op("PlayMainMusic", &MusicManager::PlayMainMusic)
      .Op("StopMusicMain", &MusicManager::StopMusicMain)
      .Op("PlayNow", &MusicManager::PlayNow)
      .Op("PlaySongEL", &MusicManager::PlaySongEL)
      .Op("setPitch", &MusicManager::setPitch)
      .Op("PauseMusic", &MusicManager::PauseMusic)
      .Op("RePauseMusic", &MusicManager::RePauseMusic);
}

}  // namespace tiles
