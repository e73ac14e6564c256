/*
 * Carries a play from its last touch to its stored result, and from there to Home or Replay.
 * ShowContinues runs a countdown that leads back into the play through AdsDone_Continues or on
 * towards its end. Button_X and ShowWin set iGoldWinPlus and ask for the interstitial; ShowEndGame
 * then works out, stores and shows the result, while KeepWin stores it with no screen. The number
 * of the current play, compared with endAskedPlay_ and endBuiltPlay_, keeps each of these steps to
 * once a play.
 */
#include "endofplay/GamePlayManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "ads/AdsManager.h"
#include "audio/SfxManager.h"
#include "content/DataManager.h"
#include "flow/LoaderManager.h"
#include "endofplay/GiftEG.h"
#include "endofplay/StarEndGame.h"
#include "gameplay/BGManager.h"
#include "gameplay/SpawnNode.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/input/PanelGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/RectTransform.h"
#include "platform/scene/Text.h"
#include "scoring/OnGameEffect.h"
#include "services/GameManager.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

SfxManager* Sfx() { return SfxManager::instance; }

// The song's name from the level catalogue, or the player's own level's.
std::string SongName(int idLevel) {
  // An unknown level gives an empty name, so the end screen's label is blanked rather than left
  // with the previous song.
  const InfoDataLevel* level = DataManager::LevelOf(idLevel);
  return level ? level->nameLevel : "";
}

// The open check comes first so that no fields are put together when nothing is being recorded.
void NoteContinue(const char* op) {
  if (EventLog::IsOpen()) EventLog::Write("continue", {{"op", op}});
}

void NoteScreen(const char* name) {
  if (EventLog::IsOpen()) EventLog::Write("screen", {{"name", name}});
}

// The play on the field now: each play set up (a replay too) has its own number.
int32_t CurrentPlay() { return SpawnNode::instance ? SpawnNode::instance->idPlay : 0; }

bool PlayWon() { return SpawnNode::instance && SpawnNode::instance->isGameWon; }

}  // namespace

// --- instance and fields

GamePlayManager::~GamePlayManager() {
  // Only the registered object clears the pointer; destroying a second copy leaves the first one
  // reachable.
  if (instance == this) instance = nullptr;
}

void GamePlayManager::Created() {
  if (!instance) instance = this;
  // Taken before any slide has moved the panel: ShowMenuEG ends with y at 0, so the laid-out place
  // could not be read back later.
  if (MenuEndGame) oldPosMenuEG = Vec3{MenuEndGame->anchoredPosition.x, MenuEndGame->anchoredPosition.y, 0};
}

void GamePlayManager::Started() {
  // The end screen sits below a cut-out.
  const float offset = GameManager::instance ? GameManager::instance->uiDown() : 0.0f;
  // The offset replaces the laid-out y rather than adding to it; with an offset of 0 the layout's
  // own y stands.
  if (offset != 0 && ENDGAME) ENDGAME->rect().anchoredPosition.y = -offset;
}

int GamePlayManager::GoldOf(int lapGold, int mode, int stars, int score) {
  // The range check also keeps the division below from a divisor of 0, which mode 0 would give.
  if (mode < 1 || mode > 4) {
    Log::Line("the end screen got mode %d, not one of modes 1 to 4: only the lap gold is paid", mode);
    return lapGold;
  }
  // Lap gold 20, mode 2, 3 stars and score 1000 give 20 + 42 + 1000 / 14 = 71, so 133 in all. The
  // 7LL makes the product and the sum 64-bit, so they can pass the int range before they are cut
  // back to it.
  const std::int64_t gold = static_cast<std::int64_t>(lapGold) + 7LL * mode * stars + score / (7 * mode);
  const std::int64_t top = std::numeric_limits<std::int32_t>::max();
  return static_cast<int>(gold > top ? top : (gold < 0 ? 0 : gold));
}

// --- continue offer

void GamePlayManager::ShowContinues() {
  // A loss in the frame the song was won, or after its end was asked for, offers nothing.
  if (PlayWon() || endAskedPlay_ == CurrentPlay()) {
    Log::Debug("no continue offer: the play has ended");
    return;
  }
  if (cgPlay) cgPlay->blocksRaycasts = false;
  if (CONTINUES) CONTINUES->SetActive(true);
  NoteScreen("continue");
  NoteContinue("offer");
  // One less than the number shown first: the label starts at 5 and the five steps then show 4, 3,
  // 2, 1 and 0.
  _countContinue = 4;
  if (Sfx()) Sfx()->SFX_Count();
  if (txtCount) txtCount->text = std::to_string(_countContinue + 1);  // "5"
  if (BarOn) BarOn->fillAmount = 1;
  // Ends a countdown left from an earlier offer before its handle is overwritten, so two never
  // count at once.
  sqContinues.Kill();
  sqContinues = tween::NewSequence();
  // One step empties a fifth of the bar in one second. The incremental loop starts each step where
  // the last one ended: 1 to 0.8, 0.8 to 0.6, and so on down to 0.
  if (BarOn) sqContinues.Append(tween::Fill(BarOn, 0.8f, 1.0f).SetEase(Ease::Linear));
  sqContinues.SetLoops(5, LoopType::Incremental)
      .OnStepComplete([this] { OnCountStep(); })
      .OnComplete([this] {
        // The exact 0 matters to Check_RIContinues, which takes any fill above 0 as time left.
        if (BarOn) BarOn->fillAmount = 0;  // five steps of 0.2 leave a float's crumb above 0
        if (AdsManager::instance) AdsManager::instance->Show_RewardInter();
      });
}

// Each second of the countdown: the count sound and the next number.
void GamePlayManager::OnCountStep() {
  if (Sfx()) Sfx()->SFX_Count();
  // Shown first, lowered after: the field holds the number for the coming step, and is -1 once the
  // fifth has shown 0.
  if (txtCount) txtCount->text = std::to_string(_countContinue);
  --_countContinue;
}

void GamePlayManager::Button_ContinuesNow() {
  if (Sfx()) Sfx()->SFX_Click();
  // Paused, not killed, so that Check_RIContinues can go on from the same fill.
  sqContinues.Pause();
  NoteContinue("now");
  if (AdsManager::instance) AdsManager::instance->ShowAd_Continues();
}

void GamePlayManager::Check_RIContinues() {
  // The bar's fill is the only record of the time left, so without a bar the countdown stays
  // paused.
  if (BarOn && BarOn->fillAmount > 0) sqContinues.Play();
}

void GamePlayManager::AdsDone_Continues() {
  // A countdown left alive would run out during the continued play and ask for the rewarded
  // interstitial.
  sqContinues.Kill();
  if (Sfx()) Sfx()->SFX_Play();
  if (cgPlay) cgPlay->blocksRaycasts = true;
  if (SpawnNode::instance) SpawnNode::instance->SetupContinues();
  if (CONTINUES) CONTINUES->SetActive(false);
}

void GamePlayManager::Button_X() {
  if (Sfx()) Sfx()->SFX_Click();
  // Asked before anything changes: a decline refused after a win must not wipe the lap gold that
  // ShowWin stored.
  if (!AskEnd("a decline")) return;
  iGoldWinPlus = 0;
  sqContinues.Kill();
  NoteContinue("declined");
  if (AdsManager::instance) AdsManager::instance->Show_Inter();
}

// --- win and end screen

void GamePlayManager::ShowWin(int iGoldPlus) {
  // A refused win leaves iGoldWinPlus as the accepted end set it, since KeepResult reads it only
  // later.
  if (!AskEnd("a win")) return;
  iGoldWinPlus = iGoldPlus;
  if (AdsManager::instance) AdsManager::instance->Show_Inter();
}

// Every play ends once: its first win or decline asks for the end, later ones are refused.
bool GamePlayManager::AskEnd(const char* what) {
  // Comparing play numbers means nothing has to be reset for a replay, which brings a new number.
  // The initial -1 differs from the 0 that CurrentPlay gives without a field, so a first request
  // passes there too.
  if (endAskedPlay_ == CurrentPlay()) {
    Log::Line("%s came after this play's end was asked for; it ends once", what);
    return false;
  }
  endAskedPlay_ = CurrentPlay();
  return true;
}

void GamePlayManager::KeepWin(int iGoldPlus) {
  // The won check stands first so that a call during an unwon play does not use up its one request
  // for an end.
  if (!PlayWon() || !AskEnd("a way out of the gold lap")) return;
  // Marks the play as built although no screen is, so a later ShowEndGame for it returns at once
  // and its gold is not worked out again.
  endBuiltPlay_ = CurrentPlay();
  iGoldWinPlus = iGoldPlus;
  const OnGameEffect* game = OnGameEffect::_instance;
  const Result result = KeepResult(game);
  NoteEnd(result, game, "pause");
  // Paid directly, because no stars or gold flight follow here; ShowEndGame hands the gold to
  // StarEndGame instead.
  if (DataManager::instance) DataManager::instance->SetGold_Plus(result.gold);
}

void GamePlayManager::ShowEndGame() {
  // Has its own number, apart from the one in AskEnd, because the interstitial lies between asking
  // for the end and building it.
  if (endBuiltPlay_ == CurrentPlay()) {
    Log::Line("the end screen of this play is built already; not again");
    return;
  }
  endBuiltPlay_ = CurrentPlay();
  if (sqContinues.IsPlaying()) sqContinues.Kill();
  if (CONTINUES && CONTINUES->activeSelf()) CONTINUES->SetActive(false);
  if (PLAY) PLAY->SetActive(false);
  if (ENDGAME) ENDGAME->SetActive(true);
  NoteScreen("endgame");

  // KeepResult reads the level and mode from the field after this reset, so ResetSpawn has to
  // leave both in place.
  if (SpawnNode::instance) SpawnNode::instance->ResetSpawn();
  if (BGManager::instance) BGManager::instance->ConvertBG(0.25f, false);
  if (Sfx()) Sfx()->SFX_EndGame();

  OnGameEffect* game = OnGameEffect::_instance;
  if (txtTopGold && DataManager::instance) txtTopGold->text = std::to_string(DataManager::instance->Get_Money_Gold());
  const Result result = KeepResult(game);
  if (txtScore) txtScore->text = std::to_string(result.score);
  if (txtGoldPlus) txtGoldPlus->text = std::to_string(result.gold);
  if (txtNameSong) txtNameSong->text = SongName(result.idLevel);
  if (game) ShowResults(*game, result.best);
  NoteEnd(result, game, nullptr);
  // Comes after the results and the event have read the counts. The stars and gold passed on below
  // are copies in `result`, so the reset does not touch them.
  if (game) game->ResetOnGame();
  if (StarEndGame::instance) StarEndGame::instance->ShowStar(result.stars, result.gold);
}

// Needs iGoldWinPlus set beforehand. Without a field the mode stays 0, so GoldOf pays the lap gold
// alone; without a game the score and stars count as 0.
GamePlayManager::Result GamePlayManager::KeepResult(const OnGameEffect* game) {
  Result r;
  if (const SpawnNode* field = SpawnNode::instance) {
    r.idLevel = field->_idLevel;
    r.idMode = field->_idMode;
  }
  _iScore = game ? game->ReturnScore() : 0;
  r.score = _iScore;
  r.stars = game ? game->ReturnStar() : 0;
  r.gold = GoldOf(iGoldWinPlus, r.idMode, r.stars, r.score);
  StoreRank(r.idLevel, r.idMode, r.stars);
  // Read after storing, so a play that sets a record shows its own score as the best.
  r.best = StoreBestScore(r.idLevel, r.idMode, r.score);
  return r;
}

void GamePlayManager::NoteEnd(const Result& result, const OnGameEffect* game, const char* by) {
  if (!EventLog::IsOpen()) return;
  nlohmann::json fields = {{"level", result.idLevel},
                           {"mode", result.idMode},
                           {"score", result.score},
                           {"stars", result.stars},
                           {"gold", result.gold},
                           {"perfect", game ? game->_countPerfect : 0},
                           {"cool", game ? game->_countCool : 0},
                           {"combo", game ? game->_maxCombo : 0},
                           {"best", result.best}};
  // Present only for a way out without an end screen; the normal end leaves the field out.
  if (by) fields["by"] = by;
  EventLog::Write("end", fields);
}

int GamePlayManager::StoreBestScore(int idLevel, int idMode, int score) {
  DataManager* data = DataManager::instance;
  if (!data) return score;
  const int stored = data->GetLevel_BestScore_Mode(idLevel, idMode);
  // A tie writes nothing. With 500 stored, a score of 450 returns 500, while 620 is written and
  // returned.
  if (score <= stored) return stored;
  data->SetLevel_BestScore_Mode(idLevel, idMode, score);
  return score;
}

// The play's figures under the card: its counts, its longest combo, the best score of the
// level and mode, and the timing strip, each bar as tall as its share of the fullest bin.
void GamePlayManager::ShowResults(const OnGameEffect& game, int best) {
  if (txtPerfect) txtPerfect->text = std::to_string(game._countPerfect);
  if (txtCool) txtCool->text = std::to_string(game._countCool);
  if (txtCombo) txtCombo->text = std::to_string(game._maxCombo);
  if (txtBest) txtBest->text = std::to_string(best);
  // The result is dereferenced at once, so lstTiming must hold at least one bin.
  const int most = *std::max_element(game.lstTiming.begin(), game.lstTiming.end());
  for (size_t i = 0; i < lstTimingBar.size() && i < game.lstTiming.size(); ++i) {
    if (!lstTimingBar[i]) continue;
    RectTransform& bar = lstTimingBar[i]->gameObject()->rect();
    // With no touches at all the fullest bin is 0, and the check avoids dividing by it; every bar
    // then gets the lowest height.
    const float share = most > 0 ? static_cast<float>(game.lstTiming[i]) / static_cast<float>(most) : 0;
    // With the default height of 56, a bin holding half of the fullest gets 3 + 0.5 x 53 = 29.5,
    // the fullest 56 and an empty one 3.
    bar.SetSize({bar.Size().x, kTimingBarLow + share * (heightTimingBar - kTimingBarLow)});
  }
}

void GamePlayManager::StoreRank(int idLevel, int idMode, int stars) {
  // Assigned on every play, so a play that earns nothing also clears the answer left by the one
  // before.
  isRankOn = DataManager::instance && DataManager::instance->isRankOn(idLevel, idMode, stars);
  if (isRankOn && LoaderManager::instance) LoaderManager::instance->NoteRankEarned();
}

void GamePlayManager::ShowMenuEG() {
  if (!MenuEndGame) return;
  MenuEndGame->gameObject()->SetActive(true);
  // Put back to the laid-out place each time; otherwise a second play's slide would start at y 0,
  // where the last one ended.
  MenuEndGame->anchoredPosition = Vec2{oldPosMenuEG.x, oldPosMenuEG.y};
  tween::AnchoredY(MenuEndGame, 0, 0.25f);
}

void GamePlayManager::ShakeEndGame() {
  // Ends the tweens still running on this transform first, so the shakes of two stars landing
  // close together do not both move it.
  TweenEngine::KillTarget(transform(), true);
  tween::ShakePosition(transform(), 0.5f, 5, 10, 90, false, true);
}

void GamePlayManager::ResetEndGame() {
  if (MenuEndGame) MenuEndGame->gameObject()->SetActive(false);
  if (StarEndGame::instance) StarEndGame::instance->ResetStarEndGame();
  if (ENDGAME) ENDGAME->SetActive(false);
}

bool GamePlayManager::IsEndGameShown() const { return ENDGAME && ENDGAME->activeInHierarchy(); }

// --- end-screen menu

void GamePlayManager::Home_Click() {
  if (Sfx()) Sfx()->SFX_Click();
  if (LOADER) LOADER->SetActive(true);
  if (BGManager::instance) BGManager::instance->setEffectBGMain(true);
  // Passes on the answer StoreRank kept when the result was stored.
  GoHome(isRankOn);
}

void GamePlayManager::GoHome(bool rankOn) {
  if (LoaderManager::instance) LoaderManager::instance->LoadEndGameToHome(rankOn);
}

void GamePlayManager::Replay_Click() {
  if (Sfx()) Sfx()->SFX_Play();
  if (GiftEG::instance) GiftEG::instance->ResetBoxGift();
  // Lifts the block set by ShowContinues, which a declined offer leaves in place.
  if (cgPlay) cgPlay->blocksRaycasts = true;
  if (PLAY) PLAY->SetActive(true);
  if (SpawnNodeOnj) SpawnNodeOnj->SetActive(true);
  // The play screen and the field's object are switched on before the field is set up again.
  // iGoldWinPlus keeps its old value here, as the next win or decline sets it anew.
  if (SpawnNode::instance) SpawnNode::instance->SetReplay();
  ResetEndGame();
}

void GamePlayManager::Bind(TypeRegistry& types) {
  // The strings are the names the layout uses, so renaming a member here must leave its string
  // alone. Members not listed, such as iGoldWinPlus and sqContinues, are set by code only.
  types.Register<GamePlayManager>("GamePlayManager")
      .Field("cgPlay", &GamePlayManager::cgPlay)
      .Field("LOADER", &GamePlayManager::LOADER)
      .Field("PLAY", &GamePlayManager::PLAY)
      .Field("ENDGAME", &GamePlayManager::ENDGAME)
      .Field("CONTINUES", &GamePlayManager::CONTINUES)
      .Field("SpawnNodeOnj", &GamePlayManager::SpawnNodeOnj)
      .Field("MenuEndGame", &GamePlayManager::MenuEndGame)
      .Field("txtScore", &GamePlayManager::txtScore)
      .Field("txtNameSong", &GamePlayManager::txtNameSong)
      .Field("txtTopGold", &GamePlayManager::txtTopGold)
      .Field("txtGoldPlus", &GamePlayManager::txtGoldPlus)
      .Field("BarOn", &GamePlayManager::BarOn)
      .Field("txtCount", &GamePlayManager::txtCount)
      .Field("txtPerfect", &GamePlayManager::txtPerfect)
      .Field("txtCool", &GamePlayManager::txtCool)
      .Field("txtCombo", &GamePlayManager::txtCombo)
      .Field("txtBest", &GamePlayManager::txtBest)
      .Field("lstTimingBar", &GamePlayManager::lstTimingBar)
      .Field("heightTimingBar", &GamePlayManager::heightTimingBar)
      .Op("Button_X", &GamePlayManager::Button_X)
      .Op("Button_ContinuesNow", &GamePlayManager::Button_ContinuesNow)
      .Op("Home_Click", &GamePlayManager::Home_Click)
      .Op("Replay_Click", &GamePlayManager::Replay_Click);
}

}  // namespace tiles
