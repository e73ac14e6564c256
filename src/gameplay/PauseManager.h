// PauseManager: the pause of a play, and the count-in before a stopped play moves again.
//
// The pause button on the play screen (Escape on the desktop: the play screen's keys press it)
// stops the play as the background does (the game holds itself still: field, song, star bar
// and gold lap stand where they are) and opens the pause panel: Resume, Restart, Home.
// Resume, and every return of the app from the background or from under an ad while a play
// runs, counts 3, 2, 1 on the frame's own time before the game moves again, so the field and
// the song go on together from where they stood. Restart sets the same level and mode up
// again; Home abandons the play: no gold is paid and nothing is stored as won. A song already
// won stays won: Restart or Home during its gold lap keep its stars, rank, best score and gold
// (the lap's so far) as its end screen would, once, with no end screen. A full-screen ad
// coming up during a count-in stops it; the ad's close counts in again where the ad held the
// app (with the SDK's pause option off the play has gone on under the ad, and goes on).
//
// The pause is open from the play screen's set-up until the end of the gold lap, but not in
// the second between a loss and its continue offer, nor in the moment between a win and the
// lap. Every sound stands still with the game, so the panel and the count-in are silent. Each step writes a `pause` event (op: open, resume, restart, home) and every second of
// the count-in a `countin` event (left: 3, 2, 1, then 0 as the play moves).
#pragma once

#include <string>

#include "platform/scene/Component.h"

namespace tiles {

class GameObject;
class Text;
class TypeRegistry;

class PauseManager : public ComponentOf<PauseManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline PauseManager* instance = nullptr;
  static constexpr int kCountIn = 3;  // seconds counted before a stopped play moves again

  GameObject* PLAY = nullptr;       // the play screen
  GameObject* CONTINUES = nullptr;  // the end-of-play screen's continue offer
  GameObject* ENDGAME = nullptr;    // and its end screen
  GameObject* LOADER = nullptr;     // the loading overlay
  GameObject* PAUSE = nullptr;      // the pause panel
  GameObject* COUNTIN = nullptr;    // the count-in over the field
  Text* txtCountIn = nullptr;
  Text* txtHint = nullptr;  // under the panel's buttons: what Home costs now
  std::string hintPlay;     // during a play: Home leaves it with nothing
  std::string hintWon;      // during the gold lap: the won song is kept
  bool isPaused = false;
  bool isCounting = false;

  ~PauseManager() override;
  void Created() override;
  // Counts the count-in down on the frame's own time (the game's stands still meanwhile).
  void Update(float dt) override;

  void Button_Pause();
  void Button_Resume();
  void Button_Restart();
  void Button_Home();

  // A play is on the screen that a pause may stop.
  bool CanPause() const;

 private:
  // The app came back from the background or from under an ad.
  void OnReturn();
  void StartCountIn();
  void StopCountIn();
  void ShowCount(int left);
  void ClosePause();
  // During the gold lap: the won song's stars and gold are kept before the play is left.
  void KeepWonSong();
  // The play stops for good: song, field, lap, stars and score.
  void AbandonPlay();
  double countLeft_ = 0;
  int shown_ = 0;
};

}  // namespace tiles
