#include "gameplay/SpawnNode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "ads/AdsManager.h"
#include "audio/MusicManager.h"
#include "audio/SfxManager.h"
#include "content/DataManager.h"
#include "flow/LoaderManager.h"
#include "gameplay/BGManager.h"
#include "gameplay/InfoNode.h"
#include "platform/input/Button.h"
#include "platform/core/EventLog.h"
#include "platform/scene/GameObject.h"
#include "platform/io/Haptics.h"
#include "platform/scene/Image.h"
#include "platform/core/Log.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/scene/RectTransform.h"
#include "platform/core/Time.h"
#include "scoring/NodeGoldController.h"
#include "scoring/OnGameEffect.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

constexpr Color kHeartHeld = Color::White();
constexpr Color kHeartLost = Color::Black();
constexpr Color kHeartNotOwned{1, 1, 1, 0};
// The song starts 0.4 s after the start tap; every song sounds its tiles 0.1 s of song after
// the scroll's start brings them to the tap line.
constexpr float kSongStart = 0.4f;
constexpr float kSongLead = 0.1f;

// The star progress runs with the song: it starts as the primed song starts and resumes as
// the song goes on (after a continue, at each endless pass).
void StartStarProgress() {
  if (OnGameEffect::_instance) OnGameEffect::_instance->StartPregressStar();
}
void ResumeStarProgress() {
  if (OnGameEffect::_instance) OnGameEffect::_instance->RePause_ProgressStar();
}

template <class C>
void Show(C* component, bool on) {
  if (component) component->gameObject()->SetActive(on);
}

bool Shown(const InfoNode* node) { return node && node->gameObject()->activeSelf(); }

const Sprite* SpriteAt(const std::vector<const Sprite*>& list, size_t i) {
  return i < list.size() ? list[i] : nullptr;
}

// A chart value by key: a JSON number whose float is finite.
bool ReadNumber(const nlohmann::json& entry, const char* key, size_t index, double& out, std::string& error) {
  const auto it = entry.find(key);
  if (it == entry.end()) {
    error = "entry " + std::to_string(index) + " has no \"" + key + "\"";
    return false;
  }
  if (!it->is_number()) {
    error = "entry " + std::to_string(index) + ": \"" + key + "\" is not a number";
    return false;
  }
  out = it->get<double>();
  if (!std::isfinite(out) || !std::isfinite(static_cast<float>(out))) {
    error = "entry " + std::to_string(index) + ": \"" + key + "\" is not a finite value";
    return false;
  }
  return true;
}

}  // namespace

SpawnNode::~SpawnNode() {
  sqNode.Kill();
  moveButton_.Kill();
  resetMove_.Kill();
  Scheduler::Stop(this);
  if (instance == this) {
    instance = nullptr;
    isLoadDone = false;
  }
}

void SpawnNode::Created() {
  if (!instance) instance = this;
}

// ---------------------------------------------------------------- start-up and level set-up

bool SpawnNode::ReadChart(const std::string& text, float sizeNode, std::vector<InfoDataNode>& out,
                          std::string& error) {
  out.clear();
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    error = "the chart is not valid JSON";
    return false;
  }
  const auto list = root.is_object() ? root.find("ListNote") : root.end();
  if (!root.is_object() || list == root.end() || !list->is_array()) {
    error = "the chart has no \"ListNote\" array";
    return false;
  }
  if (list->empty()) {
    error = "the chart's \"ListNote\" has no entry";
    return false;
  }
  std::vector<InfoDataNode> entries;
  entries.reserve(list->size());
  for (size_t k = 0; k < list->size(); ++k) {
    const nlohmann::json& entry = (*list)[k];
    if (!entry.is_object()) {
      error = "entry " + std::to_string(k) + " is not an object";
      return false;
    }
    double type = 0, start = 0, length = 0;
    if (!ReadNumber(entry, "typenode", k, type, error) || !ReadNumber(entry, "startpos", k, start, error) ||
        !ReadNumber(entry, "longnode", k, length, error)) {
      return false;
    }
    if (type < std::numeric_limits<int32_t>::min() || type > std::numeric_limits<int32_t>::max()) {
      error = "entry " + std::to_string(k) + ": \"typenode\" is outside the 32-bit range";
      return false;
    }
    if (type != std::trunc(type)) {
      error = "entry " + std::to_string(k) + ": \"typenode\" is not a whole number";
      return false;
    }
    // An entry before the start would be dealt below the bottom line and never leave it.
    if (start < 0) {
      error = "entry " + std::to_string(k) + ": \"startpos\" lies before the start of the song";
      return false;
    }
    const float pos = static_cast<float>(start) * sizeNode;
    const float len = static_cast<float>(length) * sizeNode;
    if (!std::isfinite(pos) || !std::isfinite(len)) {
      error = "entry " + std::to_string(k) + " lies beyond the reach of the play field";
      return false;
    }
    entries.emplace_back(static_cast<int32_t>(type), pos, len);
  }
  const double lastStart = list->back()["startpos"].get<double>();
  if (!(lastStart > 0)) {
    error = "the last entry's \"startpos\" is not above 0";
    return false;
  }
  out = std::move(entries);
  return true;
}

void SpawnNode::SpawnPool() {
  isLoadDone = false;
  if (!UIGAMEPLAY || !preNode || !preNode->GetComponent<InfoNode>()) {
    Log::Line("the play field has no play UI or no node template: no node pool");
    return;
  }
  if (!lstInfoNodePool.empty() || !lstInfoNodePool_Multi.empty()) {
    Log::Line("the node pool exists already; it is not built again");
    isLoadDone = true;
    return;
  }
  const bool lanesSound = lstXPos.size() == 4 && std::adjacent_find(lstXPos.begin(), lstXPos.end(),
                                                                    std::greater_equal<int32_t>()) == lstXPos.end();
  if (!lanesSound) {
    Log::Line("the play field needs four lanes in ascending order; the default lanes are used");
    lstXPos = {-270, -90, 90, 270};
  }

  const float S = UIGAMEPLAY->Size().y * 0.25f;
  if (!(S > 0)) {
    Log::Line("the play UI has no height: no node pool");
    return;
  }
  _sizeNode = S;
  _posLineTap = S * -2 / 3;
  _posOutTop = S * 2;
  _yDownSpawn = _posLineTap - 0.5f * S;

  if (LineTap) LineTap->SetLocalPosition(Vec3{0, _posLineTap, 0});
  float startWidth = S;
  if (ButtonStart) {
    RectTransform& r = ButtonStart->gameObject()->rect();
    startWidth = r.Size().x;
    r.SetSize({startWidth, S});
  }
  if (ButtonADSLive) {
    RectTransform& r = ButtonADSLive->gameObject()->rect();
    r.SetLocalPosition(Vec3{static_cast<float>(lstXPos[3]), _posLineTap - 0.5f * S, 0});
    r.SetSize({startWidth, S});
  }
  Scheduler::Start(this, BuildPools(UIGAMEPLAY->WorldScale().x));
}

Task SpawnNode::BuildPools(float scaleX) {
  if (OnGameEffect::_instance) OnGameEffect::_instance->LoadDataFx(_posLineTap);
  if (NodeGoldController::instance) NodeGoldController::instance->SpawnGold(_sizeNode);

  auto make = [&](const std::string& name, int32_t id) {
    GameObject* copy = GameObject::Instantiate(*preNode, gameObject());
    copy->rect().localScale = {1, 1, 1};
    copy->rect().SetLocalPosition(Vec3{9999, 9999, 9999});
    copy->name = name;
    InfoNode* node = copy->GetComponent<InfoNode>();
    node->LoadSizeNode(id, _sizeNode, scaleX);
    copy->SetActive(false);
    return node;
  };
  lstInfoNodePool.reserve(numPool);
  lstInfoNodePool_Multi.reserve(numPool_DB);
  for (int32_t i = 0; i < std::max(numPool, numPool_DB); ++i) {
    if (i < numPool) lstInfoNodePool.push_back(make(std::to_string(i), i));
    if (i < numPool_DB) lstInfoNodePool_Multi.push_back(make(std::to_string(i) + "_M", InfoNode::kMultiPool));
    co_await Seconds(0.005f);
  }
  isLoadDone = true;
  UIGAMEPLAY->gameObject()->SetActive(false);
}

void SpawnNode::SpawnLevel(int32_t idLevel, int32_t idMode, std::string strData) {
  if (!isLoadDone) {
    Log::Line("level %d: the node pool is not built yet; the level is not set up", idLevel);
    return;
  }
  const float timesong = TimesongOf(idLevel);
  if (!(timesong > 0) || !std::isfinite(timesong)) {
    Log::Line("level %d has no song length in the level catalogue; the level is not set up", idLevel);
    return;
  }
  std::vector<InfoDataNode> entries;
  std::string error;
  if (!ReadChart(strData, _sizeNode, entries, error)) {
    Log::Line("level %d: the chart is refused: %s", idLevel, error.c_str());
    return;
  }

  _idLevel = idLevel;
  _idMode = idMode;
  _strData = std::move(strData);
  _idNodeShowed = 0;
  _idNodeMulti = 0;
  isContinues = false;
  isGameRuning = false;
  isGameWon = false;
  ++idPlay;
  isMulting = false;
  sqNode.Kill();
  resetMove_.Kill();      // the end screen's reset, if it has not completed yet
  Scheduler::Stop(this);  // a chart still being read, or an endless pass waiting to restart

  ResetHeart();
  LoadSkin();
  LoadPitchMode();
  _ThoiGian = timesong / _pitch;
  FieldMoveTo(_yDownSpawn);
  ActiveButtonStart(isShowEDM);
  if (NodeGoldController::instance) NodeGoldController::instance->RandomPosGold();
  Scheduler::Start(this, SpawnNoding(std::move(entries)));
}

Task SpawnNode::SpawnNoding(std::vector<InfoDataNode> entries) {
  lstInfoDataNode = std::move(entries);
  const int32_t count = static_cast<int32_t>(lstInfoDataNode.size());
  for (int32_t k = 0; k < count && k < static_cast<int32_t>(lstInfoNodePool.size()); ++k) {
    Show(lstInfoNodePool[k], true);
    DealEntry(k, lstInfoNodePool[k], false);
  }

  const InfoDataNode& last = lstInfoDataNode.back();
  dataNodeLater = last;
  _QuangDuong = last.posnode;
  const float speed = _QuangDuong / _ThoiGian;
  _speedNode = speed;
  _speedLevel = speed;
  timeMoveBtnStart = 3 * _sizeNode / speed;
  // The run-out carries the last entry 4S plus its length past the tap line, or further
  // when an earlier entry reaches higher than the last one (a long node, or entries out of
  // order), so that every node leaves through the bottom line.
  float reach = 0;
  for (const InfoDataNode& e : lstInfoDataNode) reach = std::max(reach, e.posnode + std::max(e.longnode, 0.0f));
  _distancePlusEnd = 4 * _sizeNode + std::max(last.longnode, reach - _QuangDuong);

  if (_idMode == 4) {
    const float legs = EndlessLegs();
    _countEL = 2;
    _timePlay = _ThoiGian / legs;
    _posSongDone = _yDownSpawn - _QuangDuong / legs;
    if (OnGameEffect::_instance) OnGameEffect::_instance->LoadDataOnGame(4, _ThoiGian, _distancePlusEnd);
  } else {
    _timePlay = _ThoiGian;
    _timeEnd = _distancePlusEnd / speed;
    _posSongDone = _yDownSpawn - _QuangDuong;
    _PosEnd = _posSongDone - _distancePlusEnd;
    if (OnGameEffect::_instance) OnGameEffect::_instance->LoadDataOnGame(_idMode, _ThoiGian, _timeEnd);
  }
  co_await Seconds(0.1f);
  if (LoaderManager::instance) LoaderManager::instance->LoadDoneLevel();
}

// Deals entry `index` onto main node `node`; a double node takes the next double-pool node
// for its second lane.
void SpawnNode::DealEntry(int32_t index, InfoNode* node, bool checkSkin) {
  const InfoDataNode& e = lstInfoDataNode[index];
  int32_t x = 0;
  if (e.typenode == 1 && !lstInfoNodePool_Multi.empty()) {
    InfoNode* second = lstInfoNodePool_Multi[_idNodeMulti];
    Show(second, true);
    if (checkSkin) CheckConvertNode_Multi(_idNodeMulti);
    x = GetXPos_multing();
    second->SetDataNode(e.typenode, e.posnode, e.longnode, xDubi, idPosX_Multi);
    _idNodeMulti = (_idNodeMulti + 1) % static_cast<int32_t>(lstInfoNodePool_Multi.size());
  } else {
    x = GetXPos_single();
  }
  node->SetDataNode(e.typenode, e.posnode, e.longnode, x, idPosX);
  ++_idNodeShowed;
}

void SpawnNode::SpawnNodeNext(int32_t idPool) {
  if (idPool < 0 || idPool >= static_cast<int32_t>(lstInfoNodePool.size())) {
    Log::Line("no main node %d to recycle", idPool);
    return;
  }
  InfoNode* node = lstInfoNodePool[idPool];
  const int32_t count = static_cast<int32_t>(lstInfoDataNode.size());
  if (_idNodeShowed < count) {
    CheckConvertNode(idPool);
    DealEntry(_idNodeShowed, node, true);
    return;
  }
  if (_idMode == 4) return;  // the endless restart deals the chart again
  Show(node, false);
  ++_idNodeShowed;
  Log::Debug("%d--%d%d", _idNodeShowed, count, numPool);
  if (_idNodeShowed == count + DealtMainNodes()) {
    isGameWon = true;
    EventLog::Write("win");
    HideButtonStart();  // a continue's clearing can win the play before its start tap
    if (OnGameEffect::_instance) OnGameEffect::_instance->ShowStarWin();
    gameObject()->SetActive(false);
  }
}

int32_t SpawnNode::DealtMainNodes() const {
  return std::min(static_cast<int32_t>(lstInfoDataNode.size()), static_cast<int32_t>(lstInfoNodePool.size()));
}

// Lanes: a single node never repeats the lane before it; the node after a double node
// takes neither of its lanes.
int32_t SpawnNode::GetXPos_single() {
  int32_t x = 0;
  if (isMulting) {
    isMulting = false;
    if (oldX == lstXPos[2]) {
      idPosX = 3;
    } else if (oldX == lstXPos[3]) {
      idPosX = 0;
    } else if (oldX == lstXPos[1]) {
      idPosX = 2;
    } else {
      idPosX = 1;
    }
    x = lstXPos[idPosX];
  } else {
    do {
      idPosX = Random::Int(0, 4);
      x = lstXPos[idPosX];
    } while (x == oldX);
  }
  oldX = x;
  return x;
}

// A double node takes lanes 0 and 2 or 1 and 3, its first lane never the one before it.
int32_t SpawnNode::GetXPos_multing() {
  isMulting = true;
  if (oldX == lstXPos[2]) {
    idPosX = 3;
    idPosX_Multi = 1;
  } else if (oldX == lstXPos[3]) {
    idPosX = 2;
    idPosX_Multi = 0;
  } else if (oldX == lstXPos[1]) {
    idPosX = 0;
    idPosX_Multi = 2;
  } else {
    idPosX = 1;
    idPosX_Multi = 3;
  }
  xDubi = lstXPos[idPosX_Multi];
  oldX = lstXPos[idPosX];
  return oldX;
}

void SpawnNode::FieldMoveTo(float y) {
  RectTransform* field = transform();
  const Vec3 at = field->LocalPosition();
  field->SetLocalPosition(Vec3{at.x, y, at.z});
}

float SpawnNode::TimesongOf(int32_t idLevel) const {
  const InfoDataLevel* level = DataManager::LevelOf(idLevel);
  return level ? level->timesong : 0;
}

bool SpawnNode::StartsEdm(int32_t idLevel) const {
  const InfoDataLevel* level = DataManager::LevelOf(idLevel);
  return level && level->istartedm == 1;
}

float SpawnNode::EndlessLegs() const { return numberUpPitchOneSong >= 1 ? numberUpPitchOneSong : 1; }

// ---------------------------------------------------------------- scroll and modes

void SpawnNode::LoadPitchMode() {
  float pitch = 1.0f;
  if (_idMode == 2) pitch = 1.15f;
  if (_idMode == 3) pitch = 1.3f;
  if (_idMode < 1 || _idMode > 4) Log::Line("mode %d is not one of modes 1 to 4: it plays once at pitch 1.0", _idMode);
  _pitch = pitch;
  if (MusicManager::instance) MusicManager::instance->setPitch(pitch);
}

void SpawnNode::ActiveButtonStart(bool isCheckShowEDM) {
  if (!ButtonStart) return;
  moveButton_.Kill();  // a start button still leaving must not hide the new one
  Show(ButtonStart, true);
  ButtonStart->interactable = true;
  ButtonStart->gameObject()->rect().SetLocalPosition(
      Vec3{static_cast<float>(lstXPos[1]), _posLineTap - 0.5f * _sizeNode, 0});
  if (imgButtonStart) imgButtonStart->sprite = SpriteAt(SkinList(isCheckShowEDM), 0);
  ShowKeyHint(true);
}

// A desktop player learns the lane keys where the play waits for its start; a touch screen
// has no keys to show.
void SpawnNode::ShowKeyHint(bool on) {
  if (KeyHint) KeyHint->SetActive(on && !Screen::IsTouchDevice());
}

void SpawnNode::ButtonStart_Click() {
  if (lstInfoDataNode.empty()) {
    Log::Line("the start button was pressed with no level set up");
    return;
  }
  if (SfxManager::instance) SfxManager::instance->SFX_Play();
  Haptics::LightImpact();
  ButtonStartMove();
  if (isContinues) {
    if (MusicManager::instance) MusicManager::instance->RePauseMusic();
    ResumeStarProgress();  // whatever the music switch says
    // The paused move ends that much later; the leg after it must start from there, or it
    // would count the pause as time it is late and jump the nodes past the bottom line.
    _moveEndTime += Time::songTime() - _pausedAt;
    sqNode.Play();
    isContinues = false;
    return;
  }
  if (MusicManager::instance) MusicManager::instance->LoadPlaySong(StartStarProgress);
  Show(ButtonADSLive, false);
  sqNode.Kill();
  // The song starts 0.4 s after the tap and sounds every tile 0.1 s of song later than the
  // scroll brings it: 0.5 s at pitch 1, a little less at the faster modes' pitches.
  sqNode = NewScroll(kSongStart + kSongLead / _pitch);
}

Sequence SpawnNode::NewScroll(float lead) {
  Sequence scroll = FieldMove(_posSongDone, _timePlay, Time::time() + lead, ClockBeforeTweens());
  scroll.OnComplete([this] {
    if (_idMode == 4) {
      SpeedUp(_moveEndTime, Time::songTime());
    } else {
      MoveEnd();
    }
  });
  return scroll;
}

// A tween built ahead of this frame's tween update counts this frame's whole step; one built
// during the update (a completion step) or between frames counts from now.
double SpawnNode::ClockBeforeTweens() { return Time::songTime() - Time::songDeltaTime(); }

// The field's move to `target` as a new scroll sequence, timed on the song clock (the game
// clock bent to the song as it is heard) so the scroll stays in step with the song: it runs
// from `start` for `duration` seconds, whatever the frames. A new scroll starts at a moment of
// the game clock, the moment its song is started; the song clock reaches that moment as late
// as the sound is heard. A leg after another starts where the last one ends. The tween counts from `clock`: a start ahead of it waits; a start behind it (the
// leg after one that ended mid-frame) begins where the field would be by now.
Sequence SpawnNode::FieldMove(float target, float duration, double start, double clock) {
  _moveEndTime = start + duration;
  Sequence move = tween::NewSequence();
  move.SetClock(TweenClock::Song);
  const double wait = start - clock;
  if (wait > 0) {
    move.AppendInterval(static_cast<float>(wait));
  } else if (duration > 0) {
    const float late = std::min(static_cast<float>(-wait), duration);
    const float from = transform()->LocalPosition().y;
    FieldMoveTo(from + (target - from) * late / duration);
    duration -= late;
  }
  move.Append(tween::LocalMoveY(transform(), target, duration).SetEase(Ease::Linear));
  return move;
}

void SpawnNode::ButtonStartMove() {
  isGameRuning = true;
  ShowKeyHint(false);
  if (!ButtonStart) return;
  ButtonStart->interactable = false;
  moveButton_ = tween::LocalMoveY(&ButtonStart->gameObject()->rect(), -4 * _sizeNode, timeMoveBtnStart)
                    .SetEase(Ease::Linear)
                    .OnComplete([this] { Show(ButtonStart, false); });
}

void SpawnNode::MoveEnd() { sqNode = FieldMove(_PosEnd, _timeEnd, _moveEndTime, Time::songTime()); }

void SpawnNode::SpeedUp(double start, double clock) {
  _pitch += SpawnNode::kEndlessPitchStep;
  if (MusicManager::instance) MusicManager::instance->setPitch(_pitch);
  _speedNode = _speedLevel * _pitch;
  const float legs = EndlessLegs();
  const float target = _yDownSpawn - _QuangDuong * static_cast<float>(_countEL) / legs;
  sqNode = FieldMove(target, _ThoiGian / (legs * _pitch), start, clock);
  sqNode.OnComplete([this, target] {
    ++_countEL;
    if (static_cast<float>(_countEL) <= EndlessLegs()) {
      SpeedUp(_moveEndTime, Time::songTime());
      return;
    }
    _timeEnd = _distancePlusEnd / (_speedLevel * _pitch);
    _PosEnd = target - _distancePlusEnd;
    sqNode = FieldMove(_PosEnd, _timeEnd, _moveEndTime, Time::songTime());
    sqNode.OnComplete([this] { StartEndLess(); });
  });
}

void SpawnNode::StartEndLess() {
  _countEL = 1;
  _idNodeShowed = 0;
  _idNodeMulti = 0;
  if (parEndless) {
    Show(parEndless, true);
    parEndless->Play();
  }
  FieldMoveTo(_yDownSpawn);
  LoadSkin();
  sqNode.Kill();
  Scheduler::Start(this, SpawnNodeEL());
}

Task SpawnNode::SpawnNodeEL() {
  co_await Seconds(1.5f);
  // The song starts again now and leads the scroll as it did on the first pass: every song
  // sounds each tile 0.1 s of song after the scroll's start, so the leg starts that much later.
  SpeedUp(Time::time() + kSongLead / (_pitch + SpawnNode::kEndlessPitchStep), ClockBeforeTweens());
  if (MusicManager::instance) MusicManager::instance->PlaySongEL();
  ResumeStarProgress();
  const int32_t count = static_cast<int32_t>(lstInfoDataNode.size());
  for (int32_t k = 0; k < count && k < static_cast<int32_t>(lstInfoNodePool.size()); ++k) {
    Show(lstInfoNodePool[k], true);
    DealEntry(k, lstInfoNodePool[k], false);
  }
}

void SpawnNode::HideButtonStart() {
  ShowKeyHint(false);
  if (!ButtonStart) return;
  moveButton_.Kill();
  ButtonStart->interactable = false;
  Show(ButtonStart, false);
}

void SpawnNode::RunNodeNows() {
  sqNode.Kill();
  sqNode = NewScroll(1.0f);
}

void SpawnNode::RunNodeContinues() {
  sqNode.Play();
  isContinues = false;
}

// ---------------------------------------------------------------- hearts, losing and continuing

void SpawnNode::ResetHeart() {
  _iHeart = 1;
  Image* hearts[] = {Heart1, Heart2, Heart3};
  for (Image* heart : hearts) {
    if (!heart) continue;
    TweenEngine::KillTarget(heart);
    heart->color = heart == Heart1 ? kHeartHeld : kHeartNotOwned;
  }
  Show(ButtonADSLive, true);
}

void SpawnNode::ButtonAdsLive_Click() {
  if (SfxManager::instance) SfxManager::instance->SFX_Click();
  if (AdsManager::instance) AdsManager::instance->ShowAd_Heart();
}

void SpawnNode::AdsDone_HeartLive() {
  if (SfxManager::instance) SfxManager::instance->SFX_StarLine();
  _iHeart = 3;
  EventLog::Write("heart", {{"left", _iHeart}});
  if (Heart2) tween::ColorTo(Heart2, kHeartHeld, 0.25f);
  if (Heart3) tween::ColorTo(Heart3, kHeartHeld, 0.25f);
  Show(ButtonADSLive, false);
}

bool SpawnNode::isLoseCheckHeart() {
  // The partner of a song's last double tile may leave in the frame the other one won it.
  if (isGameWon) return false;
  --_iHeart;
  if (EventLog::IsOpen()) EventLog::Write("heart", {{"left", _iHeart}});
  if (_iHeart <= 0) {
    DarkenHeart(Heart1);
    LoseStopNode();
    return true;
  }
  DarkenHeart(_iHeart == 2 ? Heart3 : Heart2);
  return false;
}

bool SpawnNode::LeavesWithTheWin(const InfoNode& node) const {
  if (node.idPool != InfoNode::kMultiPool || _idMode == 4) return false;
  // One main node is left to leave, the last entry's: the win comes with its exit.
  const int32_t count = static_cast<int32_t>(lstInfoDataNode.size());
  if (_idNodeShowed != count + DealtMainNodes() - 1) return false;
  for (const InfoNode* main : lstInfoNodePool) {
    if (Shown(main)) return main->typeNode == 1 && main->isTouchDown;
  }
  return false;
}

void SpawnNode::DarkenHeart(Image* heart) {
  if (heart) tween::ColorTo(heart, kHeartLost, 0.15f);
}

void SpawnNode::LoseStopNode() {
  if (!isGameRuning || isGameWon) return;
  isContinues = true;
  isGameRuning = false;
  sqNode.Pause();
  _pausedAt = Time::songTime();
  if (SfxManager::instance) SfxManager::instance->SFX_NodeFail();
  if (MusicManager::instance) MusicManager::instance->PauseMusic();
  EventLog::Write("lost");
  if (OnGameEffect::_instance) OnGameEffect::_instance->ShowFXMiss();
  for (InfoNode* node : lstInfoNodePool) {
    if (Shown(node)) node->LoseCheckTappingNodeLong();
  }
  for (InfoNode* node : lstInfoNodePool_Multi) {
    if (Shown(node)) node->LoseCheckTappingNodeLong();
  }
}

void SpawnNode::SetupContinues() {
  if (!isContinues || isGameWon) {
    Log::Line("a continue was asked for with no lost play waiting; nothing changes");
    return;
  }
  _iHeart = 1;
  if (Heart1) tween::ColorTo(Heart1, kHeartHeld, 0.15f);
  EventLog::Write("continue", {{"op", "paid"}});
  EventLog::Write("heart", {{"left", _iHeart}});
  ActiveButtonStart(isTapEDM);

  // Which nodes go is decided before any is dealt again: a double-pool node that takes a
  // fresh entry during the clearing must not be hidden by it. Double-pool nodes go first,
  // so the main nodes' new double entries find their second nodes free.
  for (InfoNode* node : lstInfoNodePool_Multi) {
    if (Shown(node)) node->ContinuesCheckOnScreen(_posOutTop);
  }
  std::vector<InfoNode*> leaving;
  for (InfoNode* node : lstInfoNodePool) {
    if (Shown(node) && _posOutTop >= node->LowerEdge()) leaving.push_back(node);
  }
  for (InfoNode* node : leaving) node->ContinuesCheckOnScreen(_posOutTop);
}

void SpawnNode::ResetSpawn() {
  FieldMoveTo(_yDownSpawn);
  sqNode.Kill();
  resetMove_ = tween::LocalMoveY(transform(), _yDownSpawn, 0).OnComplete([this] {
    isContinues = false;
    isMulting = false;
    _idNodeShowed = 0;
    _idNodeMulti = 0;
  });
  for (InfoNode* node : lstInfoNodePool) Show(node, false);
  for (InfoNode* node : lstInfoNodePool_Multi) Show(node, false);
}

void SpawnNode::SetReplay() {
  sqNode.Kill();
  FieldMoveTo(0);
  SpawnLevel(_idLevel, _idMode, _strData);
}

// ---------------------------------------------------------------- skins

const std::vector<const Sprite*>& SpawnNode::SkinList(bool edm) const { return edm ? lstSkin_Edm : lstSkin_Normal; }

void SpawnNode::LoadSkin() {
  const bool flag = StartsEdm(_idLevel);
  isShowEDM = flag;
  isTapEDM = flag;
  const auto& list = SkinList(flag);
  auto reskin = [&](InfoNode* node) {
    node->isConverting = true;
    node->CheckConvert(SpriteAt(list, 0), SpriteAt(list, 1), SpriteAt(list, 2), isShowEDM);
  };
  for (InfoNode* node : lstInfoNodePool) reskin(node);
  for (InfoNode* node : lstInfoNodePool_Multi) reskin(node);
  if (BGManager::instance) BGManager::instance->ConvertBG(0.25f, isShowEDM);
}

void SpawnNode::CheckConvertNode(int32_t idPool) {
  const auto& list = SkinList(isShowEDM);
  lstInfoNodePool[idPool]->CheckConvert(SpriteAt(list, 0), SpriteAt(list, 1), SpriteAt(list, 2), isShowEDM);
}

void SpawnNode::CheckConvertNode_Multi(int32_t idPool) {
  const auto& list = SkinList(isShowEDM);
  lstInfoNodePool_Multi[idPool]->CheckConvert(SpriteAt(list, 0), SpriteAt(list, 1), SpriteAt(list, 2),
                                              isShowEDM);
}

void SpawnNode::StartNodeConvert(int32_t idPool) {
  const bool old = isShowEDM;
  isShowEDM = !old;
  if (idPool >= 0 && idPool < static_cast<int32_t>(lstInfoNodePool.size())) {
    const auto& look = old ? lstSkin_Convert_Default : lstSkin_Convert_Edm;
    lstInfoNodePool[idPool]->LoadSkinNode(SpriteAt(look, 0), SpriteAt(look, 1), SpriteAt(look, 2));
  }
  for (InfoNode* node : lstInfoNodePool) node->isConverting = true;
  for (InfoNode* node : lstInfoNodePool_Multi) node->isConverting = true;
}

void SpawnNode::TapNodeConvert(float timeConvert) {
  isTapEDM = isShowEDM;
  if (BGManager::instance) BGManager::instance->ConvertBG(timeConvert, isShowEDM);
}

void SpawnNode::ShowTapLong(float xPosTap, float yPosTap) { PlayTapLong(ParTapLong, xPosTap, yPosTap); }

void SpawnNode::ShowTapLong_Multi(float xPosTap, float yPosTap) {
  PlayTapLong(ParTapLong_Multi, xPosTap, yPosTap);
}

void SpawnNode::PlayTapLong(ParticleEffect* effect, float xPosTap, float yPosTap) {
  if (!isTapEDM || !effect) return;
  Show(effect, true);
  if (effect->IsPlaying()) effect->Stop();
  effect->transform()->SetLocalPosition(Vec3{xPosTap, yPosTap, 0});
  effect->Play();
}

void SpawnNode::Bind(TypeRegistry& types) {
  types.Register<SpawnNode>("SpawnNode")
      .Field("lstXPos", &SpawnNode::lstXPos)
      .Field("numPool", &SpawnNode::numPool)
      .Field("numPool_DB", &SpawnNode::numPool_DB)
      .Field("numberUpPitchOneSong", &SpawnNode::numberUpPitchOneSong)
      .Field("UIGAMEPLAY", &SpawnNode::UIGAMEPLAY)
      .Field("preNode", &SpawnNode::preNode)
      .Field("ButtonStart", &SpawnNode::ButtonStart)
      .Field("imgButtonStart", &SpawnNode::imgButtonStart)
      .Field("LineTap", &SpawnNode::LineTap)
      .Field("ButtonADSLive", &SpawnNode::ButtonADSLive)
      .Field("imgButtonADSLive", &SpawnNode::imgButtonADSLive)
      .Field("Heart1", &SpawnNode::Heart1)
      .Field("Heart2", &SpawnNode::Heart2)
      .Field("Heart3", &SpawnNode::Heart3)
      .Field("KeyHint", &SpawnNode::KeyHint)
      .Field("parEndless", &SpawnNode::parEndless)
      .Field("ParTapLong", &SpawnNode::ParTapLong)
      .Field("ParTapLong_Multi", &SpawnNode::ParTapLong_Multi)
      .Field("lstSkin_Normal", &SpawnNode::lstSkin_Normal)
      .Field("lstSkin_Edm", &SpawnNode::lstSkin_Edm)
      .Field("lstSkin_Convert_Default", &SpawnNode::lstSkin_Convert_Default)
      .Field("lstSkin_Convert_Edm", &SpawnNode::lstSkin_Convert_Edm)
      .Op("ButtonStart_Click", &SpawnNode::ButtonStart_Click)
      .Op("ButtonAdsLive_Click", &SpawnNode::ButtonAdsLive_Click)
      .Op("StartEndLess", &SpawnNode::StartEndLess)
      .Op("RunNodeNows", &SpawnNode::RunNodeNows)
      .Op("RunNodeContinues", &SpawnNode::RunNodeContinues)
      .Op("SetupContinues", &SpawnNode::SetupContinues)
      .Op("ResetSpawn", &SpawnNode::ResetSpawn)
      .Op("SetReplay", &SpawnNode::SetReplay);
}

}  // namespace tiles
