// GameManager: app services shared by several screens.
//
// Holds the app's outside links (the store page, the privacy policy, the content server's
// base address), computes the downward shift panels take on a screen with a cut-out, shows
// the connection-failure notice when an asked-for advertisement is not ready, and the notice
// that progress cannot be saved.
#pragma once

#include <string>

#include "ads/RewardKind.h"
#include "platform/scene/Component.h"
#include "services/AppLinks.h"

namespace tiles {

class GameObject;
class PanelGroup;
class TypeRegistry;

class GameManager : public ComponentOf<GameManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline GameManager* instance = nullptr;

  GameObject* ErrorConnect = nullptr;     // the connection-failure notice
  PanelGroup* cgErrorConnect = nullptr;   // the notice's group, whose alpha fades it
  PanelGroup* cgGAME = nullptr;           // the whole game's interface
  GameObject* SaveFail = nullptr;         // the notice that progress cannot be saved
  PanelGroup* cgSaveFail = nullptr;       // its group, whose alpha fades it
  std::string idRate;                     // the store identifier: appended to Pack
  std::string urlPolicy;                  // the privacy-policy link
  static inline std::string urlABN = applinks::kContentServer;  // the content server, ending in "/"
  static inline std::string keyContent = applinks::kContentKey;  // checks the server's catalogue
  std::string Pack = "market://details?id=";
  std::string urlStoreWeb;                // the store's web page prefix, when Pack cannot open

  GameManager();
  GameManager(const GameManager&) = default;
  ~GameManager() override;
  void Created() override;

  // 0 when the safe area is the whole screen; else a quarter of the height it leaves out
  // (screen pixels). A panel moves to anchored y = -uiDown() when it first starts.
  float uiDown() const;

  // Shows the notice over everything and takes the game's input away for 1.5 s, fades it out
  // over 0.2 s, then gives input back; after a continue's (RewardKind::Continues) the ads are
  // told (AdsManager::ConnectFailEnded), and the continue offer's countdown resumes.
  void ShowConnectFail(RewardKind idReward);

  // Shows the save notice over the top of the screen for 4 s, then fades it out over 0.3 s;
  // touches pass through it to the game.
  void ShowSaveFail();

  void RateClick();    // the store link
  void PolicyClick();  // the privacy-policy link

  // The store link (Pack + idRate); where the platform refuses it, the same listing's web page.
  void OpenStorePage();
  void OpenPolicyPage();

  bool IsNoticeShowing() const;

 private:
  void HideConnectFail();
  bool _isResumeContinue = false;  // a notice for a continue is up: resume when it ends
};

}  // namespace tiles
