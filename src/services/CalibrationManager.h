// CalibrationManager: the audio offset's calibration screen, reached from the settings panel.
//
// A steady click (ClickTrack, 100 beats a minute) plays while the screen is open; the player
// taps along on the tap area (a finger or the mouse), with Space or with a lane key (D F J K).
// Each tap is measured against the click as it is heard: the track's position by the game
// clock less the song clock's measured trail of the sound (exact on the virtual backend), so
// the measure is the sound's, not the frame's. From the fourth tap on, the median of the last
// eight (CalibrationTaps) is the offset shown ("+23 ms"); the dot strip plots the kept taps
// around the centre line. Save stores the value shown (AudioOffset::Store: the next play uses
// it), Reset to 0 shows 0 and forgets the taps, the close button and Escape go back without
// storing. The menu music pauses while the screen is open; the clicks sound even with the
// effects switched off, since the screen is nothing without them.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "services/CalibrationTaps.h"

namespace tiles {

class AudioSource;
class GameObject;
class Image;
class RectTransform;
class Text;
class TypeRegistry;

class CalibrationManager : public ComponentOf<CalibrationManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline CalibrationManager* instance = nullptr;

  RectTransform* Popup = nullptr;  // the sliding card
  GameObject* TapArea = nullptr;   // a press on it (or on what it holds) is a tap
  Text* txtValue = nullptr;        // the offset shown: "+23 ms"
  Text* txtHint = nullptr;
  Text* txtSaved = nullptr;        // the offset in force when the screen opened
  std::vector<Image*> lstDots;     // the strip's dots, one for each kept tap (oldest first)
  RectTransform* Median = nullptr; // the proposal's mark on the strip
  float stripHalfWidth = 236;      // canvas units from the centre line to the strip's end
  float stripMs = 200;             // a tap this far from its click sits at the end (and beyond it)
  AudioSource* aSource = nullptr;  // plays the click track

  CalibrationManager() = default;
  CalibrationManager(const CalibrationManager& other) = default;
  ~CalibrationManager() override;
  void Created() override;
  void Update(float dt) override;

  // The settings panel's row, right after it makes the screen's object active: slides the card
  // in and starts the clicks.
  void LoadCalibration();
  // Stores the value shown and goes back.
  void Button_Save();
  // Goes back storing nothing (Escape too).
  void Button_Back();
  // Shows 0 and forgets the taps (Save then stores 0).
  void Button_Reset();

  // An offset as the screens show it: "+23 ms", "0 ms", "-15 ms".
  static std::string Shown(int ms);

  // The player's tap now (what a press on the tap area or a tap key calls).
  void Tap();
  int value() const { return value_; }
  const CalibrationTaps& taps() const { return taps_; }

 private:
  static constexpr float kSlide = 0.2f;
  bool TappedNow() const;
  double HeardPosition() const;
  void StartClicks();
  void StopClicks();
  void Show();
  void ShowDots();
  float StripX(double errorMs) const;
  void Close();

  CalibrationTaps taps_;
  int value_ = 0;
  double startedAt_ = 0;  // game time the click track began
  float closedX_ = 0;
  bool haveClosedX_ = false;
  bool isOpen_ = false;
  bool pausedMusic_ = false;
  bool followedMusic_ = false;  // the song clock followed the music when the screen opened
};

}  // namespace tiles
