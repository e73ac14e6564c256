/*
 * Measures how far the player's taps fall from a looping click track and turns that into an audio
 * offset. LoadCalibration clears the old taps and starts the clicks; from then on Update polls the
 * input and sends a press to Tap, which adds an error to taps_, moves value_ to the proposal and
 * redraws through Show. The label, the median mark and Button_Save all work from value_. Save and
 * Back both end in Close, which gives the music and the song clock back before the card slides
 * away. isOpen_ gates the buttons and the polled taps, so the closing slide takes no input.
 */
#include "services/CalibrationManager.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "audio/AudioOffset.h"
#include "audio/ClickTrack.h"
#include "audio/MusicManager.h"
#include "audio/SfxManager.h"
#include "platform/anim/Tween.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SongClock.h"
#include "platform/core/EventLog.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/UiInput.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/RectTransform.h"
#include "platform/scene/Text.h"
#include "services/SettingManager.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

constexpr char kTapKeys[] = {' ', 'd', 'f', 'j', 'k'};  // Space and the lane keys
constexpr Color kNewest{1.0f, 0.541f, 0.11f, 1.0f};     // the last tap: the panel's orange
constexpr Color kOlder{0.11f, 0.122f, 0.153f, 0.45f};

// Three stages by count: after one tap it asks for 4 - 1 = 3 more; from the fourth on it names the
// number of taps behind the median, which stops growing at 8.
std::string Hint(const CalibrationTaps& taps) {
  const int count = taps.count();
  if (count == 0) return "Tap along with the clicks";
  if (count < CalibrationTaps::kEnough) return "Keep tapping: " + std::to_string(CalibrationTaps::kEnough - count) + " more";
  return "The median of your last " + std::to_string(count) + " taps";
}

// Null when there is no music manager or it has no source, so both callers test the result.
AudioSource* Music() { return MusicManager::instance ? MusicManager::instance->aSource : nullptr; }

void ClickSound() {
  if (SfxManager::instance) SfxManager::instance->SFX_Click();
}

}  // namespace

// "%d" writes the minus itself, so only a positive value needs its own sign and 0 stays bare. The
// longest int, "-2147483648 ms", takes 15 bytes with its terminator and fits the buffer.
std::string CalibrationManager::Shown(int ms) {
  char text[24];
  std::snprintf(text, sizeof text, ms > 0 ? "+%d ms" : "%d ms", ms);
  return text;
}

// The closing slide's callback holds this, so its tween must not outlive the object. The instance
// is cleared only by its owner: destroying a second copy leaves the first one registered.
CalibrationManager::~CalibrationManager() {
  if (Popup) TweenEngine::KillTarget(Popup);
  if (instance == this) instance = nullptr;
}

void CalibrationManager::Created() {
  if (!instance) instance = this;
}

// --- opening and closing

void CalibrationManager::LoadCalibration() {
  EventLog::Write("screen", {{"name", gameObject()->name}});
  isOpen_ = true;
  taps_.Clear();
  // Starting from the offset in use means that Save with fewer than four taps stores the same
  // value again.
  value_ = AudioOffset::Current();
  StartClicks();
  Show();
  if (!Popup) return;
  // The closed x is read once only. A reopening during the closing slide would otherwise record a
  // position halfway along as the closed one.
  if (!haveClosedX_) {
    closedX_ = Popup->LocalPosition().x;
    haveClosedX_ = true;
  }
  // Ends a closing slide that is still running; its callback would switch off the screen just
  // opened.
  TweenEngine::KillTarget(Popup);
  tween::LocalMoveX(Popup, 0, kSlide).SetEase(Ease::Linear);
}

void CalibrationManager::Close() {
  // Cleared before the slide, so a second press on a button during it cannot store or close again.
  isOpen_ = false;
  StopClicks();
  if (!Popup) {
    gameObject()->SetActive(false);
    return;
  }
  TweenEngine::KillTarget(Popup);
  // The object has to stay active until the slide ends, or the card would vanish instead of
  // moving.
  tween::LocalMoveX(Popup, closedX_, kSlide).SetEase(Ease::Linear).OnComplete([this] {
    gameObject()->SetActive(false);
  });
}

// The song clock follows the click track while the screen is open, so its trail is the sound's
// of these clicks; the music it followed before gets it back.
void CalibrationManager::StartClicks() {
  AudioSource* music = Music();
  // Both flags are read before anything changes: Pause would spoil the IsPlaying answer, and
  // Follow below replaces the followed source.
  followedMusic_ = music && SongClock::followed() == music;
  pausedMusic_ = music && music->IsPlaying();
  if (pausedMusic_) music->Pause();
  if (!aSource) return;
  if (!aSource->clip) aSource->SetClip(ClickTrack::Clip());
  // HeardPosition counts on from startedAt_ without wrapping at the clip's end, so the loop has to
  // carry the beat evenly through its seam.
  aSource->SetLoop(true);
  aSource->Play();
  // Taken right after Play, because ErrorMs counts the clicks from position 0.
  startedAt_ = Time::time();
  SongClock::Follow(aSource);
}

void CalibrationManager::StopClicks() {
  if (aSource) {
    aSource->Stop();
    SongClock::Forget(aSource);
  }
  AudioSource* music = Music();
  if (followedMusic_ && music) SongClock::Follow(music);
  if (pausedMusic_ && music) music->Play();  // a paused source plays on where it was
  // With the flags down, another call leaves the music alone.
  followedMusic_ = pausedMusic_ = false;
}

// --- the buttons

void CalibrationManager::Button_Save() {
  if (!isOpen_) return;
  ClickSound();
  // Stored before ShowOffset, which reads the current offset again to redraw the settings row.
  AudioOffset::Store(value_);
  EventLog::Write("calibration", {{"value", value_}});
  if (SettingManager::instance) SettingManager::instance->ShowOffset();
  Close();
}

void CalibrationManager::Button_Back() {
  if (!isOpen_) return;
  ClickSound();
  Close();
}

// Changes only what is shown; the offset in use stays until Save. The clicks run on, and value_
// remains 0 until four new taps give a proposal.
void CalibrationManager::Button_Reset() {
  if (!isOpen_) return;
  ClickSound();
  taps_.Clear();
  value_ = 0;
  Show();
}

// --- the taps

void CalibrationManager::Update(float /*dt*/) {
  if (isOpen_ && TappedNow()) Tap();
}

void CalibrationManager::Tap() {
  // For example, 1.30 s after the start with a trail of 0.07 s the ear is at 1.23 s; with a beat
  // of 0.6 s the nearest click is at 1.2 s, so the error is +30 ms.
  taps_.Add(CalibrationTaps::ErrorMs(HeardPosition(), ClickTrack::kBeat));
  // Before the fourth tap there is no proposal and value_ keeps the offset from opening, or the 0
  // from a reset.
  if (const auto proposed = taps_.Proposed()) value_ = *proposed;
  Show();
}

// Where the click track is for the ear now: its position by the game clock, less the trail of
// the sound behind the game clock that the song clock measures (none on the virtual backend).
double CalibrationManager::HeardPosition() const { return Time::time() - startedAt_ - SongClock::trail(); }

bool CalibrationManager::TappedNow() const {
  for (char key : kTapKeys) {
    if (Input::GetKeyDown(key)) return true;
  }
  auto onTapArea = [this](Vec2 pixel) {
    const GameObject* hit = UiInput::HitTest(Screen::ScreenToWorld(pixel));
    // hit is not null by this point, so a TapArea left null matches nothing and only the keys
    // count.
    return hit && (hit == TapArea || (TapArea && TapArea->IsAncestorOf(hit)));
  };
  // Either the mouse or the touches are read, not both. A finger counts only in the frame it goes
  // down, so holding or dragging adds no taps.
  if (!Screen::IsTouchDevice()) return Input::GetMouseButtonDown(0) && onTapArea(Input::mousePosition());
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch touch = Input::GetTouch(i);
    if (touch.phase == TouchPhase::Began && onTapArea(touch.position)) return true;
  }
  return false;
}

// --- what the screen shows

void CalibrationManager::Show() {
  if (txtValue) txtValue->text = Shown(value_);
  if (txtHint) txtHint->text = Hint(taps_);
  if (txtSaved) txtSaved->text = "In use: " + Shown(AudioOffset::Current());
  ShowDots();
}

void CalibrationManager::ShowDots() {
  const int count = taps_.count();
  for (size_t i = 0; i < lstDots.size(); ++i) {
    Image* dot = lstDots[i];
    if (!dot) continue;
    const int index = static_cast<int>(i);
    dot->gameObject()->SetActive(index < count);
    // Entries from count on may hold errors of forgotten taps, since Clear only resets the count;
    // they must not be plotted.
    if (index >= count) continue;
    dot->transform()->anchoredPosition.x = StripX(taps_.error(index));
    dot->color = index == count - 1 ? kNewest : kOlder;
  }
  if (!Median) return;
  const bool proposed = taps_.Proposed().has_value();
  Median->gameObject()->SetActive(proposed);
  // Tap has just set value_ to the proposal, so the mark and the label agree. After opening or a
  // reset there are no taps and the mark is hidden, whatever value_ is.
  if (proposed) Median->anchoredPosition.x = StripX(value_);
}

// With the defaults, +50 ms gives 50 / 200 * 236 = 59 units right of the centre, and -300 ms is
// clamped to the left end at -236. A stripMs of 0 or less puts everything at the centre instead of
// dividing by it.
float CalibrationManager::StripX(double errorMs) const {
  const double share = stripMs > 0 ? std::clamp(errorMs / stripMs, -1.0, 1.0) : 0.0;
  return static_cast<float>(share * stripHalfWidth);
}

void CalibrationManager::Bind(TypeRegistry& types) {
  types.Register<CalibrationManager>("CalibrationManager")
      .Field("Popup", &CalibrationManager::Popup)
      .Field("TapArea", &CalibrationManager::TapArea)
      .Field("txtValue", &CalibrationManager::txtValue)
      .Field("txtHint", &CalibrationManager::txtHint)
      .Field("txtSaved", &CalibrationManager::txtSaved)
      .Field("lstDots", &CalibrationManager::lstDots)
      .Field("Median", &CalibrationManager::Median)
      .Field("stripHalfWidth", &CalibrationManager::stripHalfWidth)
      .Field("stripMs", &CalibrationManager::stripMs)
      .Field("aSource", &CalibrationManager::aSource)
      .Op("LoadCalibration", &CalibrationManager::LoadCalibration)
      .Op("Button_Save", &CalibrationManager::Button_Save)
      .Op("Button_Back", &CalibrationManager::Button_Back)
      .Op("Button_Reset", &CalibrationManager::Button_Reset);
}

}  // namespace tiles
