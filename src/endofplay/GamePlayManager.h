// GamePlayManager: the screens that follow the nodes: the continue offer of a lost play, the
// interstitial step before every end screen, and the end screen with its score, song name,
// gold balance, gold earned, Home and Replay.
//
//   continue offer   opens 1 s after the last heart went; counts 5, 4, 3, 2, 1, 0 over five
//                    seconds with the bar emptying and a count sound each second, then asks for
//                    the rewarded interstitial. Continue-now pauses it and asks for the continue
//                    advertisement (closed without reward: the count resumes); the close button
//                    declines, and the play ends with no lap gold.
//   end screen       built when the interstitial step is over: the play field reset, the gold
//                    of the play worked out (lap gold + 7 x mode x stars + score / (7 x mode),
//                    whole numbers), the three-star record stored, the stars landed one by one
//                    (StarEndGame), whose end flies the gold into the balance; after that flight
//                    the menu slides in and the gift box is offered. Under the card, won or
//                    lost, the play's results: perfect and cool touches, the longest combo,
//                    the best score of the level and mode (stored when beaten) and a strip of
//                    how early or late the touches came.
//
// Contents: instance and fields | continue offer | win and end screen | end-screen menu
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/anim/Tween.h"

namespace tiles {

class GameObject;
class Image;
class PanelGroup;
class OnGameEffect;
class RectTransform;
class Text;
class TypeRegistry;

class GamePlayManager : public ComponentOf<GamePlayManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  // --- instance and fields (references from the layout)
  static inline GamePlayManager* instance = nullptr;

  PanelGroup* cgPlay = nullptr;      // the play screen's group: no touches while the offer is open
  GameObject* LOADER = nullptr;      // the loading overlay
  GameObject* PLAY = nullptr;        // the play screen
  GameObject* ENDGAME = nullptr;     // the end screen
  GameObject* CONTINUES = nullptr;   // the continue panel
  GameObject* SpawnNodeOnj = nullptr;  // the play field's object
  RectTransform* MenuEndGame = nullptr;  // the end screen's menu panel, slid in after the flight
  Text* txtScore = nullptr;
  Text* txtNameSong = nullptr;
  Text* txtTopGold = nullptr;        // the stored balance, before this play's gold
  Text* txtGoldPlus = nullptr;       // the gold this play earned
  Image* BarOn = nullptr;            // the countdown bar, fill 1 to 0
  Text* txtCount = nullptr;          // the countdown number
  Text* txtPerfect = nullptr;        // the results under the card: perfect and cool touches,
  Text* txtCool = nullptr;           // the longest combo, the best score of the level and mode
  Text* txtCombo = nullptr;
  Text* txtBest = nullptr;
  std::vector<Image*> lstTimingBar;  // the timing strip, early to late (OnGameEffect's bins)
  float heightTimingBar = 56;        // the fullest bin's bar
  int _iScore = 0;
  bool isRankOn = false;             // this play earned the first three-star result of its level and mode
  Vec3 oldPosMenuEG;                 // MenuEndGame's anchored position as laid out
  Sequence sqContinues;              // the running countdown
  int iGoldWinPlus = 0;              // gold of this play's lap; 0 for a lost play

  // The gold of a play: lap gold + 7 x mode x stars + score / (7 x mode), in whole numbers.
  // A mode outside 1 to 4 earns only its lap gold (with one log line); the sum stops at the
  // int32 maximum.
  static int GoldOf(int lapGold, int mode, int stars, int score);

  ~GamePlayManager() override;
  void Created() override;
  void Started() override;

  // --- continue offer
  // 1 s after the last heart went: opens the offer and starts its countdown.
  void ShowContinues();
  // The continue advertisement or the rewarded interstitial has paid: the play continues.
  void AdsDone_Continues();
  // After the continue advertisement closed or failed: resumes the countdown if time is left.
  void Check_RIContinues();
  // The close button: declines; the interstitial step, then the end screen.
  void Button_X();
  // The continue-now button: pauses the countdown and asks for the continue advertisement.
  void Button_ContinuesNow();

  // --- win and end screen
  // The gold lap has ended with `iGoldPlus` gold taken: the interstitial step, then the end screen.
  void ShowWin(int iGoldPlus);
  // The player left the gold lap (the pause's Restart or Home) with `iGoldPlus` gold taken:
  // the won play is kept as its end screen would keep it (three stars and the rank, the best
  // score, its gold into the balance), once, with no advertisement and no end screen.
  void KeepWin(int iGoldPlus);
  // The interstitial step is over: builds the end screen and stores the three-star record.
  void ShowEndGame();
  // The end-of-play gold flight has landed: the menu panel slides in.
  void ShowMenuEG();
  // As each end-screen star lands.
  void ShakeEndGame();
  // Hides the end screen's menu and stars and the end screen itself.
  void ResetEndGame();
  bool IsEndGameShown() const;

  // --- end-screen menu
  // Home: the click sound, the loader and the background's main effect; then GoHome.
  void Home_Click();
  // Replay: the same level and mode set up again on the play screen; no advertisement.
  void Replay_Click();

 private:
  void OnCountStep();
  // What the end of a play keeps, worked out and stored: the three-star record and the best
  // score; the gold is the caller's to pay.
  struct Result {
    int idLevel = 0, idMode = 0, score = 0, stars = 0, gold = 0, best = 0;
  };
  Result KeepResult(const OnGameEffect* game);
  // The `end` event; `by` names a way out that had no end screen ("pause"), or nullptr.
  static void NoteEnd(const Result& result, const OnGameEffect* game, const char* by);
  // The three-star record of the play, through the store; the answer is kept for the trip home.
  void StoreRank(int idLevel, int idMode, int stars);
  // Keeps the play's score when it beats the level and mode's best; returns the best.
  int StoreBestScore(int idLevel, int idMode, int score);
  void ShowResults(const OnGameEffect& game, int best);
  static constexpr float kTimingBarLow = 3;  // an empty bin still marks its place
  // Where Home leads, with the rank answer: the loading overlay's trip to the menu.
  void GoHome(bool rankOn);
  // The play's end is asked for (false, with a log line, when it was already).
  bool AskEnd(const char* what);
  int _countContinue = 0;  // the number the next countdown step shows
  int32_t endAskedPlay_ = -1;   // the play (SpawnNode::idPlay) whose end was asked for last
  int32_t endBuiltPlay_ = -1;   // the play whose end screen was built last
};

}  // namespace tiles
