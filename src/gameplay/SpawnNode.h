// SpawnNode: the play field, the one controller of a play.
//
// The field is the moving container of every node of the current level. It is laid out
// from the play UI's height (node height S = a quarter of it, tap line at -2S/3), builds
// its two pools of nodes once at start-up (8 main nodes, 9 for the second nodes of double
// nodes), reads a level chart and deals it onto the pools in four lanes, scrolls in step
// with the song in each of the four modes (the fourth endless, in passes of rising pitch),
// recycles the nodes that leave through the bottom line, counts hearts, stops a lost play
// and sets a continued one up again, and keeps the nodes' skins.
//
// Lengths are canvas units of the play UI, y up; times are seconds.
//
// Contents: configuration | layout | chart and pools | lanes | scroll | play state |
//           layout references | start-up and level set-up | scroll and modes |
//           hearts, losing and continuing | skins
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gameplay/InfoDataNode.h"
#include "platform/scene/Component.h"
#include "platform/anim/Scheduler.h"
#include "platform/anim/Tween.h"

namespace tiles {

class Button;
class GameObject;
class Image;
class InfoNode;
class ParticleEffect;
class RectTransform;
struct Sprite;
class TypeRegistry;

class SpawnNode : public ComponentOf<SpawnNode> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline SpawnNode* instance = nullptr;
  static inline bool isLoadDone = false;  // the pools exist
  // Each endless leg plays the song this much faster; the star bar's timing follows it.
  static constexpr float kEndlessPitchStep = 0.02f;

  // --- configuration
  std::vector<int32_t> lstXPos{-270, -90, 90, 270};  // lane x; the lane index is the position
  int32_t numPool = 8;
  int32_t numPool_DB = 9;
  float numberUpPitchOneSong = 6;  // endless legs per pass of the song
  float _pitch = 1;

  // --- layout (SpawnPool)
  float _sizeNode = 0;    // S
  float _posLineTap = 0;  // -2S/3
  float _posOutTop = 0;   // 2S, the top of the play area
  float _yDownSpawn = 0;  // -7S/6, the field's start

  // --- chart and pools
  std::vector<InfoDataNode> lstInfoDataNode;
  std::vector<InfoNode*> lstInfoNodePool;
  std::vector<InfoNode*> lstInfoNodePool_Multi;
  int32_t _idNodeShowed = 0;  // next entry to deal; then counts the last exits
  int32_t _idNodeMulti = 0;   // next double-pool node, wrapping
  InfoDataNode dataNodeLater;  // the chart's last entry
  int32_t _idLevel = 0;
  int32_t _idMode = 0;
  std::string _strData;  // the chart text, kept for a replay

  // --- lanes
  int32_t oldX = 0;  // x of the lane last used; kept between plays
  int32_t xDubi = 0;
  bool isMulting = false;
  int32_t idPosX = 0;
  int32_t idPosX_Multi = 0;

  // --- scroll (derived when a chart is read)
  float _QuangDuong = 0;  // chart distance
  float _ThoiGian = 0;    // song length at the mode's pitch
  float _speedLevel = 0;
  float _speedNode = 0;
  float timeMoveBtnStart = 0;
  float _distancePlusEnd = 0;  // run-out distance after the last entry
  float _timePlay = 0;
  float _posSongDone = 0;
  float _timeEnd = 0;
  float _PosEnd = 0;
  int32_t _countEL = 0;
  double _moveEndTime = 0;  // song-clock time at which the field's current move is due to end
  double _pausedAt = 0;     // song-clock time at which a lost play paused the scroll

  // --- play state
  Sequence sqNode;
  bool isGameRuning = false;
  bool isContinues = false;
  bool isGameWon = false;  // the song's last node has left: this play can no longer be lost
  int32_t idPlay = 0;      // counts the plays set up (a replay is a new play), so each ends once
  int32_t _iHeart = 1;
  bool isShowEDM = false;
  bool isTapEDM = false;

  // --- layout references
  RectTransform* UIGAMEPLAY = nullptr;
  GameObject* preNode = nullptr;  // the node template (carries an InfoNode)
  Button* ButtonStart = nullptr;
  Image* imgButtonStart = nullptr;
  RectTransform* LineTap = nullptr;
  Button* ButtonADSLive = nullptr;
  Image* imgButtonADSLive = nullptr;
  Image* Heart1 = nullptr;
  Image* Heart2 = nullptr;
  Image* Heart3 = nullptr;
  GameObject* KeyHint = nullptr;  // the lane keys under the lanes, shown with the start tile without touch
  ParticleEffect* parEndless = nullptr;
  ParticleEffect* ParTapLong = nullptr;
  ParticleEffect* ParTapLong_Multi = nullptr;
  std::vector<const Sprite*> lstSkin_Normal;
  std::vector<const Sprite*> lstSkin_Edm;
  std::vector<const Sprite*> lstSkin_Convert_Default;
  std::vector<const Sprite*> lstSkin_Convert_Edm;

  SpawnNode() = default;
  SpawnNode(const SpawnNode& other) = default;
  ~SpawnNode() override;
  void Created() override;

  // --- start-up and level set-up
  // Lays the field out and builds the pools (over a few frames; isLoadDone then).
  void SpawnPool();
  // Sets a play up from a chart text. A chart that cannot be played is refused with a log
  // line before anything changes.
  void SpawnLevel(int32_t _idLevel, int32_t _idMode, std::string _strData);
  // A main node has left the play area: it takes the next entry, or counts towards the win.
  void SpawnNodeNext(int32_t idPool);

  // Reads a chart text into entries (S = node height). On a chart that cannot be played
  // returns false, leaves `out` empty and sets `error` to one line saying why.
  static bool ReadChart(const std::string& text, float sizeNode, std::vector<InfoDataNode>& out,
                        std::string& error);

  // --- scroll and modes
  void ButtonStart_Click();
  void StartEndLess();
  void RunNodeNows();
  void RunNodeContinues();

  // --- hearts, losing and continuing
  void ButtonAdsLive_Click();
  void AdsDone_HeartLive();
  // Takes a heart (none once the play is won); true when that lost the play.
  bool isLoseCheckHeart();
  // `node` is the second tile of the song's last double tile and the first was touched: the
  // two leave together and win the song, so its miss costs nothing, whichever of the two the
  // bottom line sees leave first in that frame.
  bool LeavesWithTheWin(const InfoNode& node) const;
  void LoseStopNode();
  void SetupContinues();
  void ResetSpawn();
  void SetReplay();

  // --- skins
  void StartNodeConvert(int32_t idPool);
  void TapNodeConvert(float timeConvert);
  void ShowTapLong(float xPosTap, float yPosTap);
  void ShowTapLong_Multi(float xPosTap, float yPosTap);

  // Entries dealt onto main nodes so far in this pass (the win waits for their exits).
  int32_t DealtMainNodes() const;

 private:
  Task BuildPools(float scaleX);
  Task SpawnNoding(std::vector<InfoDataNode> entries);
  Task SpawnNodeEL();
  void DealEntry(int32_t index, InfoNode* node, bool checkSkin);
  int32_t GetXPos_single();
  int32_t GetXPos_multing();
  void FieldMoveTo(float y);
  float TimesongOf(int32_t idLevel) const;
  bool StartsEdm(int32_t idLevel) const;
  float EndlessLegs() const;

  void LoadPitchMode();
  void ActiveButtonStart(bool isCheckShowEDM);
  void ButtonStartMove();
  void ShowKeyHint(bool on);
  void HideButtonStart();
  void MoveEnd();
  void SpeedUp(double start, double clock);
  Sequence NewScroll(float lead);
  Sequence FieldMove(float target, float duration, double start, double clock);
  static double ClockBeforeTweens();

  void ResetHeart();
  void DarkenHeart(Image* heart);

  void LoadSkin();
  void CheckConvertNode(int32_t idPool);
  void CheckConvertNode_Multi(int32_t idPool);
  const std::vector<const Sprite*>& SkinList(bool edm) const;
  void PlayTapLong(ParticleEffect* effect, float xPosTap, float yPosTap);

  Tween moveButton_;  // the start button leaving
  Tween resetMove_;   // the end screen's reset of the field
};

}  // namespace tiles
