// The layout types of the settings panel, the rate popup and the app services.
#include "app/Registration.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/PanelGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"
#include "services/CalibrationManager.h"
#include "services/CameraController.h"
#include "services/GameManager.h"
#include "services/GlassButton.h"
#include "services/RateManager.h"
#include "services/SettingManager.h"
#include "services/UiTablet.h"
#include "services/zTest.h"

namespace tiles {

// Registers the settings, calibration and rating types along with the general app services. The
// order within the function follows no dependency in the calls themselves: each chain names only
// its own class.
void RegisterServicesTypes() {
  TypeRegistry& types = TypeRegistry::Get();

  // ErrorConnect and cgErrorConnect are two fields, to be filled separately. RateClick and
  // PolicyClick are ops here, next to the similar Button_Rate and Button_Privacy of
  // SettingManager.
  types.Register<GameManager>("GameManager")
      .Field("ErrorConnect", &GameManager::ErrorConnect)
      .Field("cgErrorConnect", &GameManager::cgErrorConnect)
      .Field("cgGAME", &GameManager::cgGAME)
      .Op("ShowConnectFail", &GameManager::ShowConnectFail)
      .Op("RateClick", &GameManager::RateClick)
      .Op("PolicyClick", &GameManager::PolicyClick);

  // One underscore separates data from action: ButtonMusic is a field, Button_Music is the op. The
  // same goes for ButtonSFX and Button_SFX. The vibration pair differs more, ButtonVibra against
  // Button_Vibation, and both strings must be copied as they stand.
  types.Register<SettingManager>("SettingManager")
      .Field("LevelGame", &SettingManager::LevelGame)
      .Field("Popup", &SettingManager::Popup)
      .Field("ButtonMusic", &SettingManager::ButtonMusic)
      .Field("ButtonSFX", &SettingManager::ButtonSFX)
      .Field("ButtonVibra", &SettingManager::ButtonVibra)
      .Field("ButtonOn", &SettingManager::ButtonOn)
      .Field("ButtonOff", &SettingManager::ButtonOff)
      .Field("txtOffset", &SettingManager::txtOffset)
      .Op("LoadSetting", &SettingManager::LoadSetting)
      .Op("Button_Music", &SettingManager::Button_Music)
      .Op("Button_SFX", &SettingManager::Button_SFX)
      .Op("Button_Vibation", &SettingManager::Button_Vibation)
      .Op("Button_Calibration", &SettingManager::Button_Calibration)
      .Op("Button_Rate", &SettingManager::Button_Rate)
      .Op("Button_Privacy", &SettingManager::Button_Privacy)
      .Op("Button_X_Click", &SettingManager::Button_X_Click);

  // stripHalfWidth and stripMs are layout values, so the scale of the strip can be changed without
  // a rebuild. The class has its own aSource field, separate from those of the music and effects
  // managers.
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

  // The popup's two answers are separate ops, and LoadRate can be bound as well.
  types.Register<RateManager>("RateManager")
      .Field("RatePopup", &RateManager::RatePopup)
      .Op("LoadRate", &RateManager::LoadRate)
      .Op("ButtonRateNow_Click", &RateManager::ButtonRateNow_Click)
      .Op("ButtonRateLater_Click", &RateManager::ButtonRateLater_Click);

  // Placed by name only, like CameraController at the end.
  types.Register<UiTablet>("UiTablet");
  // Glass is the single value the layout supplies.
  types.Register<GlassButton>("GlassButton").Field("Glass", &GlassButton::Glass);
  // Registered like the other types, so a layout can place it and bind a button to ButtonTest.
  types.Register<zTest>("zTest")
      .Field("aSource", &zTest::aSource)
      .Field("txtFps", &zTest::txtFps)
      .Field("numberCount", &zTest::numberCount)
      .Op("ButtonTest", &zTest::ButtonTest);
  // Has nothing for the layout to set or bind.
  types.Register<CameraController>("CameraController");
}

}  // namespace tiles
