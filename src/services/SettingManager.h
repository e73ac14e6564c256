// SettingManager: the settings panel of the menu.
//
// Three switches (music, sound effects, vibration), the audio offset's row (it opens the
// calibration screen and shows the offset in force) and two links (the store page, the
// privacy policy). The panel slides in from the side over the menu, hides the level list
// while it is open and shows the banner. The switches hold for the run only: music,
// effects and vibration are on at every start, and none of them is stored (the audio offset
// is, by its calibration screen).
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class GameObject;
class Image;
class RectTransform;
struct Sprite;
class Text;
class TypeRegistry;

class SettingManager : public ComponentOf<SettingManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline SettingManager* instance = nullptr;

  GameObject* LevelGame = nullptr;  // the level list, hidden while the panel is open
  GameObject* TabsGame = nullptr;   // the list's tab bar, wider than the panel: hidden with it
  RectTransform* Popup = nullptr;   // the sliding panel
  Image* ButtonMusic = nullptr;
  Image* ButtonSFX = nullptr;
  Image* ButtonVibra = nullptr;
  const Sprite* ButtonOn = nullptr;
  const Sprite* ButtonOff = nullptr;
  Text* txtOffset = nullptr;  // the audio offset in force, on its row
  float olsXPos = 0;  // the panel's closed position: its local x when it first starts
  bool isVib = true;

  ~SettingManager() override;
  void Created() override;
  // Once, the first time the panel is active: the closed position and the switch pictures.
  void Started() override;

  // The menu's settings button, right after it makes the panel's object active.
  void LoadSetting();
  void Button_Music();
  void Button_SFX();
  // Flips vibration for every haptic of the game, then asks for the switch's own rigid pulse.
  void Button_Vibation();
  // Opens the calibration screen over the panel.
  void Button_Calibration();
  void ShowOffset();
  void Button_Rate();
  void Button_Privacy();
  void Button_X_Click();
  void CheckVolume(Image* image, bool isB);

 private:
  static constexpr float kSlide = 0.2f;
  void Click();
  void StartUp();
  bool _isStarted = false;
};

}  // namespace tiles
