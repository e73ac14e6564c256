/*
 * Judges each touched node, keeps the score, combo and end-screen figures, and drives the star
 * bar. LoadDataFx supplies the tap line and the star rectangles, LoadDataOnGame clears the play
 * and works out the star durations, and StartPregressStar builds the bar's sequence from them, so
 * they are needed in that order. A touch enters through CheckStatusTap, which updates combo and
 * score before the figures and the log read them. A miss pauses the bar and schedules the continue
 * offer. ShowStarWin lights the third star, whose finished animation starts the gold lap outside
 * mode 4.
 */
#include "scoring/OnGameEffect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/SfxManager.h"
#include "endofplay/GamePlayManager.h"
#include "gameplay/BGManager.h"
#include "gameplay/InfoLineTap.h"
#include "gameplay/PlayManager.h"
#include "gameplay/SpawnNode.h"
#include "platform/core/EventLog.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/core/Log.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/anim/Scheduler.h"
#include "platform/scene/Text.h"
#include "scoring/NodeGoldController.h"
#include "services/GameManager.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

namespace {

// Starts an effect from its first particle: a playing one is cleared first.
void Restart(ParticleEffect* par) {
  if (!par) return;
  if (par->IsPlaying()) par->Clear();
  par->Play();
}

void ClearIfPlaying(ParticleEffect* par) {
  if (par && par->IsPlaying()) par->Clear();
}

// The judgement loops run over lstParPerfect, and lstParCool may be shorter; a missing partner
// comes back as nullptr, which Restart and ClearIfPlaying ignore.
ParticleEffect* At(const std::vector<ParticleEffect*>& list, size_t i) {
  return i < list.size() ? list[i] : nullptr;
}

RectTransform* RectOf(Component* c) { return c ? &c->gameObject()->rect() : nullptr; }

}  // namespace

OnGameEffect::~OnGameEffect() {
  // Their steps call back into this object.
  sqShakeCombo.Kill();
  sqShakeScore.Kill();
  sqProgressStar.Kill();
  Scheduler::CancelAll(this);
  if (_instance == this) _instance = nullptr;
}

void OnGameEffect::Created() {
  if (!_instance) _instance = this;
}

void OnGameEffect::Started() {
  // The play screen's panel sits below a cut-out.
  const float offset = GameManager::instance ? GameManager::instance->uiDown() : 0.0f;
  // This replaces the layout's y instead of adding to it; with an offset of 0 the layout's own
  // value stays.
  if (offset != 0) transform()->anchoredPosition.y = -offset;
}

// --- judgement, score and combo

void OnGameEffect::LoadDataFx(float lineYTap) {
  _lineYTap = lineYTap;
  tfStar1 = RectOf(Star1);
  tfStar2 = RectOf(Star2);
  tfStar3 = RectOf(Star3);
}

void OnGameEffect::CheckStatusTap(int xPosNodeTap, float yPosNodeTap, float timeDelayLong) {
  // Negative means below the line. With the line at -500, a lower edge at -700 gives -200 and is
  // perfect; -450 gives 50 and -900 gives -400, both cool.
  const float d = yPosNodeTap - _lineYTap;
  // Written so that an offset that is not a number falls to cool.
  const bool perfect = d >= kPerfectBelow && d <= 0.0f;
  if (perfect) {
    // Raised before ShakeComboPer, which shows the count and stays silent below 2.
    ++_countComboPer;
    ShakeComboPer();
    ShakeScore(kScorePerfect);
    for (size_t i = 0; i < lstParPerfect.size(); ++i) {
      ClearIfPlaying(At(lstParCool, i));
      Restart(lstParPerfect[i]);
    }
  } else {
    _countComboPer = 0;  // the combo text fades by itself
    ShakeScore(kScoreCool);
    for (size_t i = 0; i < lstParPerfect.size(); ++i) {
      ClearIfPlaying(lstParPerfect[i]);
      Restart(At(lstParCool, i));
    }
  }
  // Both calls read the combo, and the log also the score, so they must follow the branch above.
  NoteTouch(perfect, d);
  LogJudge(xPosNodeTap, perfect, d);

  if (!SpawnNode::instance || !SpawnNode::instance->isTapEDM) return;
  if (xPosNodeTap >= 0 && static_cast<size_t>(xPosNodeTap) < lstParLine.size() &&
      lstParLine[xPosNodeTap]) {
    lstParLine[xPosNodeTap]->ShakePar();
  } else {
    Log::Line("OnGameEffect: no tap-line effect for lane %d", xPosNodeTap);
  }
  if (BGManager::instance) BGManager::instance->ShakeBG(timeDelayLong);
}

// The figures of the end screen: the counts, the longest combo, and where in time the touch
// fell against the tile's middle on the line (a late touch finds the tile lower).
void OnGameEffect::NoteTouch(bool perfect, float d) {
  // The counts and the longest combo are kept even when the timing below is skipped, so the bins
  // can add up to less than the number of touches.
  ++(perfect ? _countPerfect : _countCool);
  _maxCombo = std::max(_maxCombo, _countComboPer);
  const SpawnNode* field = SpawnNode::instance;
  const float speed = field ? field->_speedNode : 0;
  // Written as a negation so that a speed that is not a number is turned away along with zero and
  // negative ones, before the division.
  if (!(speed > 0) || !std::isfinite(d)) return;
  // Adding half the node size turns the lower edge into the middle, and the minus sign makes a
  // tile below the line count as late. With size 300, speed 1500 and d = -200 the middle is at
  // -50, which is about 33 ms late.
  const float lateMs = -(d + 0.5f * field->_sizeNode) / speed * 1000;
  // The added 4.5 centres the bins: 0 ms gives 4.5 and falls in bin 4, which covers -20 up to 20
  // ms, while 33 ms gives 5.33 and falls in bin 5.
  const float at = std::floor(lateMs / kTimingBinMs + 0.5f * kTimingBins);
  // Clamped while still a float, because converting a negative float to size_t is undefined.
  ++lstTiming[static_cast<size_t>(std::clamp(at, 0.0f, static_cast<float>(kTimingBins - 1)))];
}

void OnGameEffect::LogJudge(int lane, bool perfect, float d) const {
  if (!EventLog::IsOpen()) return;
  EventLog::Write("judge", {{"lane", lane},
                            {"result", perfect ? "perfect" : "cool"},
                            {"d", d},
                            {"score", _iScore},
                            {"combo", _countComboPer}});
}

void OnGameEffect::ShakeScore(int plusScore) {
  // The score grows before the text is tested, so it is kept even without a score text.
  _iScore += plusScore;
  if (!txtScore) return;
  txtScore->text = std::to_string(_iScore);
  // A shake still running would scale the same rectangle as the new one. The new one ends at 1.0,
  // so a cut-off shake leaves no lasting change of size.
  sqShakeScore.Kill();
  RectTransform* rect = RectOf(txtScore);
  sqShakeScore = tween::NewSequence();
  sqShakeScore.Append(tween::Scale(rect, 1.3f, 0.1f).SetEase(Ease::Linear))
      .Append(tween::Scale(rect, 1.0f, 0.15f).SetEase(Ease::Linear));
}

// The score reads 0 before the first hit: an empty plate looks like a score gone missing.
void OnGameEffect::ShowNoScore() {
  if (txtScore) txtScore->text = "0";
}

void OnGameEffect::ShakeComboPer() {
  if (_countComboPer < 2 || !txtComboPer) return;  // a single perfect shows no combo
  txtComboPer->text = "x" + std::to_string(_countComboPer);
  sqShakeCombo.Kill();
  RectTransform* rect = RectOf(txtComboPer);
  // Pops in for 0.3 s, then fades out over 0.7 s: gone 1.1 s after the last perfect.
  sqShakeCombo = tween::NewSequence();
  // The fade is joined to the shrink, which begins at 0.1 s; its delay of 0.3 s makes it run from
  // 0.4 s to 1.1 s.
  sqShakeCombo.Append(tween::Alpha(txtComboPer, 1.0f, 0.1f).SetEase(Ease::Linear))
      .Join(tween::Scale(rect, 1.3f, 0.1f).SetEase(Ease::Linear))
      .Append(tween::Scale(rect, 1.0f, 0.2f).SetEase(Ease::Linear))
      .Join(tween::Alpha(txtComboPer, 0.0f, 0.7f).SetDelay(0.3f).SetEase(Ease::Linear));
}

void OnGameEffect::ShowFXMiss() {
  _countComboPer = 0;
  Pause_ProgressStar();
  for (size_t i = 0; i < lstParPerfect.size(); ++i) {
    ClearIfPlaying(lstParPerfect[i]);
    ClearIfPlaying(At(lstParCool, i));
    // Starting it again while it plays changes nothing.
    if (ParMiss && !ParMiss->IsPlaying()) ParMiss->Play();
  }
  // The call is registered under this object, so the destructor's CancelAll removes it if the
  // screen goes away within the second.
  Scheduler::Invoke(this, "WaitLose", 1.0f, [this] { WaitLose(); });
}

void OnGameEffect::WaitLose() {
  if (GAMEPLAY) GAMEPLAY->SetActive(true);
  if (GamePlayManager::instance) {
    GamePlayManager::instance->ShowContinues();
  } else {
    Log::Line("OnGameEffect: no GamePlayManager to open the continue offer");
  }
}

// --- star progress

float OnGameEffect::EndlessStarTime(float timeSong, float distanceEnd, float legs, float speedLevel,
                                    float& pitch) {
  float t = 0;
  for (int i = 0; static_cast<float>(i) < legs; ++i) {
    // Each leg covers an equal part of the song and passes sooner at a higher pitch. With 3 legs,
    // a starting pitch of 1 and a step s, the legs take a third of timeSong divided by 1, 1 + s
    // and 1 + 2s.
    t += timeSong / (legs * pitch);
    pitch += SpawnNode::kEndlessPitchStep;
  }
  // The run-out at the pitch of the pass's last leg.
  return t + distanceEnd / ((pitch - SpawnNode::kEndlessPitchStep) * speedLevel);
}

void OnGameEffect::LoadDataOnGame(int idMode, float timeSong, float timePlusEnd) {
  _idMode = idMode;
  _timeStar1 = _timeStar2 = _timeStar3 = 0;
  sqProgressStar.Kill();

  if (_idMode != 4) {
    // A song of 180 s with a run-out of 2 s gives 60, 60 and 62 s.
    _timeStar1 = timeSong / 3;
    _timeStar2 = timeSong / 3;
    _timeStar3 = timeSong / 3 + timePlusEnd;
  } else if (!SpawnNode::instance || !(SpawnNode::instance->_speedLevel > 0)) {
    Log::Line("OnGameEffect: the endless star bar needs the play field's scroll speed");
  } else {
    const float legs = SpawnNode::instance->numberUpPitchOneSong;
    const float speed = SpawnNode::instance->_speedLevel;
    float pitch = 1.0f;  // rises through all three stars
    // The three calls share one pitch by reference, so they must run in star order; each later
    // star starts faster than the one before ended.
    _timeStar1 = EndlessStarTime(timeSong, timePlusEnd, legs, speed, pitch);
    _timeStar2 = EndlessStarTime(timeSong, timePlusEnd, legs, speed, pitch);
    _timeStar3 = EndlessStarTime(timeSong, timePlusEnd, legs, speed, pitch);
  }

  _countComboPer = 0;
  _iStar = 0;
  _iScore = 0;
  _countPerfect = _countCool = _maxCombo = 0;
  lstTiming.fill(0);
  ShowNoScore();
  if (txtComboPer) txtComboPer->text.clear();
  // Undoes the input lock that ShowStarWin set at the last win.
  SetPlayInput(true);
  ResetStar();
}

void OnGameEffect::StartPregressStar() {
  if (!ProgressStarOn) {
    Log::Line("OnGameEffect: no star progress bar");
    return;
  }
  sqProgressStar.Kill();
  const bool endless = _idMode == 4;
  // In the endless mode each star waits for the next pass of the song.
  sqProgressStar = tween::NewSequence();
  // The fills aim at fixed marks on the bar, 0.343, 0.658 and 0.99 by default, while the durations
  // come from LoadDataOnGame. In the endless mode the sequence stops itself after the first and
  // second star until RePause_ProgressStar resumes it.
  sqProgressStar.Append(tween::Fill(ProgressStarOn, _sLine1, _timeStar1).SetEase(Ease::Linear))
      .AppendCallback([this, endless] {
        ShowStar(Star1, tfStar1);
        if (endless) sqProgressStar.Pause();
      })
      .Append(tween::Fill(ProgressStarOn, _sLine2, _timeStar2).SetEase(Ease::Linear))
      .AppendCallback([this, endless] {
        ShowStar(Star2, tfStar2);
        if (endless) sqProgressStar.Pause();
      })
      .Append(tween::Fill(ProgressStarOn, _sLine3, _timeStar3).SetEase(Ease::Linear))
      .AppendCallback([this, endless] {
        // Outside the endless mode the third star belongs to the win.
        if (endless) ShowStar(Star3, tfStar3);
      });
}

void OnGameEffect::Pause_ProgressStar() {
  // Once three stars are counted, neither this nor RePause_ProgressStar touches the sequence; in
  // the endless mode its last segment is over by then.
  if (_iStar <= 2) sqProgressStar.Pause();
}

void OnGameEffect::RePause_ProgressStar() {
  if (_iStar <= 2) sqProgressStar.Play();
}

void OnGameEffect::ShowStarWin() {
  if (SfxManager::instance) SfxManager::instance->SFX_WinClap();
  SetPlayInput(false);  // no node can be touched after the win
  // The gold lap still gets its touches, because NodeGoldController polls the input in its own
  // Update.
  ShowStar(Star3, tfStar3);
}

void OnGameEffect::ShowStar(Image* imgStar, RectTransform* tfStar) {
  // Counted when the star starts to light, whereas the completion step reads the count when the
  // animation ends. A ResetOnGame in between leaves 0 there, and no lap starts.
  ++_iStar;
  if (EventLog::IsOpen()) EventLog::Write("star", {{"count", _iStar}});
  Sequence sq = tween::NewSequence();
  if (imgStar && tfStar) {
    sq.Append(tween::Alpha(imgStar, 1.0f, 0.25f))
        .Join(tween::Scale(tfStar, 1.0f, 0.25f).SetEase(Ease::Linear))
        .Append(tween::PunchScale(tfStar, Vec3{0.35f, 0.35f, 0.35f}, 0.5f, 10, 1.0f));
  }
  sq.OnComplete([this] {
    if (_iStar != 3) return;
    if (_idMode == 4) {
      if (FXEndless) FXEndless->SetActive(true);
      return;
    }
    // MoveGoldWin starts the slide but activates nothing, and RandomPosGold left the block
    // inactive, so this object is switched on first.
    if (NodeGoldWin) NodeGoldWin->SetActive(true);
    if (NodeGoldController::instance) NodeGoldController::instance->MoveGoldWin();
  });
}

void OnGameEffect::HideStar(Image* imgStar, RectTransform* tfStar) {
  // A star still lighting up would otherwise punch itself back into view.
  if (imgStar) {
    TweenEngine::KillTarget(imgStar);
    tween::Alpha(imgStar, 0.0f, 0.0f);
  }
  if (tfStar) {
    // The fade is bound to the image, the scale and the punch to the rectangle, so each target is
    // stopped separately.
    TweenEngine::KillTarget(tfStar);
    tween::Scale(tfStar, 0.0f, 0.0f);
  }
}

void OnGameEffect::ResetStar() {
  for (RectTransform* tf : {tfStar1, tfStar2, tfStar3}) {
    // Scale 0 here and alpha 0 below are the starting values that ShowStar raises to 1.
    if (tf) tf->localScale = Vec3{0, 0, 0};
  }
  for (Image* img : {Star1, Star2, Star3}) {
    if (img) img->color = Color{1, 1, 1, 0};
  }
  if (FXEndless) FXEndless->SetActive(false);
}

void OnGameEffect::SetPlayInput(bool on) {
  if (playMNG) playMNG->enabled = on;
}

// --- end of play

void OnGameEffect::ResetOnGame() {
  // The perfect and cool counts, the longest combo and the timing bins are left alone here;
  // LoadDataOnGame clears them at the next set-up, so the end screen can still read them.
  _iStar = 0;
  _iScore = 0;
  ShowNoScore();
  if (txtComboPer) txtComboPer->text.clear();
  HideStar(Star1, tfStar1);
  HideStar(Star2, tfStar2);
  HideStar(Star3, tfStar3);
  // Stopped before the bar is emptied, or a running fill would write over the 0.
  sqProgressStar.Kill();
  if (ProgressStarOn) ProgressStarOn->fillAmount = 0;
}

// The star rectangles are not layout fields: LoadDataFx takes them from Star1 to Star3. Until it
// has run, ShowStar counts a star but does not animate it.
void OnGameEffect::Bind(TypeRegistry& types) {
  types.Register<OnGameEffect>("OnGameEffect")
      .Field("GAMEPLAY", &OnGameEffect::GAMEPLAY)
      .Field("lstParPerfect", &OnGameEffect::lstParPerfect)
      .Field("lstParCool", &OnGameEffect::lstParCool)
      .Field("ParMiss", &OnGameEffect::ParMiss)
      .Field("txtScore", &OnGameEffect::txtScore)
      .Field("txtComboPer", &OnGameEffect::txtComboPer)
      .Field("lstParLine", &OnGameEffect::lstParLine)
      .Field("playMNG", &OnGameEffect::playMNG)
      .Field("NodeGoldWin", &OnGameEffect::NodeGoldWin)
      .Field("FXEndless", &OnGameEffect::FXEndless)
      .Field("ProgressStarOn", &OnGameEffect::ProgressStarOn)
      .Field("Star1", &OnGameEffect::Star1)
      .Field("Star2", &OnGameEffect::Star2)
      .Field("Star3", &OnGameEffect::Star3);
}

}  // namespace tiles
