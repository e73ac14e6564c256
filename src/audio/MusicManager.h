// MusicManager: the one source that plays all music, the menu music and the song of a play.
//
// The song of the level loaded last is also the menu music: a looping 16-second excerpt
// from its beginning (fade in 3 s, hold 10 s, fade out 3 s, rewind). A play primes its song
// and starts it 0.4 s after the start tap, together with what the play starts with it (the
// star progress), pauses and resumes it around a lost heart, replays it for each endless pass
// and takes the mode's pitch. The music switch sets the volume as the settings panel expects and, beside it,
// mutes the source's output, so music off is silence in the menu and in plays alike.
#pragma once

#include "platform/scene/Component.h"
#include "platform/anim/Tween.h"

namespace tiles {

class AudioClip;
class AudioSource;
class TypeRegistry;

class MusicManager : public ComponentOf<MusicManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline MusicManager* instance = nullptr;

  AudioSource* aSource = nullptr;
  bool isOn = true;
  AudioClip* SongPlay = nullptr;
  Sequence seqMusicMain;
  bool isFirts = true;

  MusicManager() = default;
  MusicManager(const MusicManager& other) = default;
  ~MusicManager() override;
  void Created() override;

  void LoadMusic(AudioClip* SongPlay);
  void PlayMainMusic();
  void StopMusicMain();
  // Primes the play's song; 0.4 s later PlayNow starts it and runs `withSong`, if given.
  void LoadPlaySong(void (*withSong)() = nullptr);
  void PlayNow();
  void PlaySongEL();
  void setPitch(float pitch);
  void PauseMusic();
  void RePauseMusic();
  bool isLoadMusic();
  bool isSetMusic();

 private:
  void ApplySwitch();
  void Report(const char* op);

  float pausedStep_ = 0;  // the step of the frame PauseMusic paused the song in
  void (*withSong_)() = nullptr;  // what starts with the primed song
};

}  // namespace tiles
