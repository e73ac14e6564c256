// OnGameEffect: in-play feedback. Judges every touched node (perfect or cool), keeps the
// score and the perfect combo with their text animations and particle effects, runs the
// miss effect that hands over to the continue offer one second later, and fills the star
// progress bar whose third star ends a finite song with the gold lap.
//
// One instance lives on the play screen; everything reaches it through `_instance`. All
// references below are set by the screen layout; the class never creates them.
//
// Contents: judgement, score and combo | star progress | end of play
#pragma once

#include <array>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/anim/Tween.h"

namespace tiles {

class GameObject;
class Image;
class InfoLineTap;
class ParticleEffect;
class PlayManager;
class RectTransform;
class Text;
class TypeRegistry;

class OnGameEffect : public ComponentOf<OnGameEffect> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline OnGameEffect* _instance = nullptr;

  // Judgement bounds: a node whose lower edge lies from 0 to 320 canvas units below the
  // tap line is perfect; anywhere else it is cool.
  static constexpr float kPerfectBelow = -320.0f;
  static constexpr int kScorePerfect = 3;
  static constexpr int kScoreCool = 1;

  // --- judgement, score and combo (references from the layout)
  GameObject* GAMEPLAY = nullptr;
  std::vector<ParticleEffect*> lstParPerfect;
  std::vector<ParticleEffect*> lstParCool;
  ParticleEffect* ParMiss = nullptr;
  Text* txtScore = nullptr;
  Text* txtComboPer = nullptr;
  std::vector<InfoLineTap*> lstParLine;  // one per lane, by lane index
  PlayManager* playMNG = nullptr;
  float _lineYTap = 0;
  int _countComboPer = 0;
  int _iScore = 0;
  Sequence sqShakeCombo;
  Sequence sqShakeScore;

  // --- the play's figures, read by the end screen (from the chart's set-up to the end)
  // How early or late each touch came, in bins of kTimingBinMs: the middle bin on time (the
  // tile's middle on the line), lower bins early, higher late; the outer bins take the rest.
  static constexpr int kTimingBins = 9;
  static constexpr float kTimingBinMs = 40;
  int _countPerfect = 0;
  int _countCool = 0;
  int _maxCombo = 0;
  std::array<int, kTimingBins> lstTiming{};

  // --- star progress
  GameObject* NodeGoldWin = nullptr;
  GameObject* FXEndless = nullptr;
  Image* ProgressStarOn = nullptr;
  Image* Star1 = nullptr;
  Image* Star2 = nullptr;
  Image* Star3 = nullptr;
  RectTransform* tfStar1 = nullptr;
  RectTransform* tfStar2 = nullptr;
  RectTransform* tfStar3 = nullptr;
  float _sLine1 = 0.343f;
  float _sLine2 = 0.658f;
  float _sLine3 = 0.99f;
  int _idMode = 1;
  int _iStar = 0;
  float _timeStar1 = 0;
  float _timeStar2 = 0;
  float _timeStar3 = 0;
  Sequence sqProgressStar;

  ~OnGameEffect() override;

  void Created() override;
  void Started() override;

  // --- judgement, score and combo
  // Once, when the node pool is built: the tap line's y (canvas units); also takes the
  // transforms of the three stars.
  void LoadDataFx(float _lineYTap);
  // Judges a node on its first touch: lane 0..3, the node's lower edge y in canvas units,
  // and the hold time of a long node (0 for a plain node).
  void CheckStatusTap(int xPosNodeTap, float yPosNodeTap, float timeDelayLong);
  // The last heart is gone: combo broken, stars paused, miss effect, continue offer in 1 s.
  void ShowFXMiss();
  // The delayed call of ShowFXMiss: opens the continue offer.
  void WaitLose();

  // --- star progress
  // After the chart is read: computes the three segment durations and clears the play's
  // score, combo and stars. In the endless mode `_timePlusEnd` is the run-out's length in
  // canvas units; otherwise it is its duration in seconds.
  void LoadDataOnGame(int _idMode, float _timeSong, float _timePlusEnd);
  // With the song: builds and plays the bar's sequence.
  void StartPregressStar();
  // With the song after a continue, and at every further endless pass.
  void RePause_ProgressStar();
  // The last node of a finite song has left: win clap, input off, third star.
  void ShowStarWin();

  // --- end of play
  void ResetOnGame();
  int ReturnScore() const { return _iScore; }
  int ReturnStar() const { return _iStar; }

 private:
  void ShakeComboPer();
  void ShakeScore(int plusScore);
  void ShowNoScore();
  void Pause_ProgressStar();
  void ShowStar(Image* imgStar, RectTransform* tfStar);
  void HideStar(Image* imgStar, RectTransform* tfStar);
  void ResetStar();
  // One star's share of an endless play: a whole pass of the song in legs of rising pitch,
  // then the run-out at the last leg's pitch. `pitch` carries over to the next star.
  static float EndlessStarTime(float timeSong, float distanceEnd, float legs, float speedLevel,
                               float& pitch);
  void SetPlayInput(bool on);
  void LogJudge(int lane, bool perfect, float d) const;
  void NoteTouch(bool perfect, float d);
};

}  // namespace tiles
