// LoaderManager: the loading overlay, and the road between the screens behind it.
//
// The overlay is the object carrying this component. It covers the start-up loading (the
// catalogue, the menu song and the level list, each named by the loading text; the node pool
// builds behind the menu as the overlay fades, and the menu takes touches from the fade's
// first frame), every change between the menu and a play (a fade in, the swap, a fade out), the
// download panel and its failure notice, and the way home from the end screen, which ends
// with the rank reveal after a new three-star result. It switches itself off when a
// transition ends. Each screen that shows writes a `screen` event: "menu", "loading",
// "download", "download_failed", "play", "rank".
//
// Contents: fields | start-up | menu to play | download panel | home
#pragma once

#include <string>

#include "platform/anim/Scheduler.h"
#include "platform/anim/Tween.h"
#include "platform/scene/Component.h"

namespace tiles {

class GameObject;
class Image;
class PanelGroup;
class Text;
class TypeRegistry;

class LoaderManager : public ComponentOf<LoaderManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  // --- fields
  static inline LoaderManager* instance = nullptr;
  PanelGroup* cgLoader = nullptr;  // the overlay's group; its alpha is what fades
  PanelGroup* cgPlay = nullptr;    // the play screen's group: takes touches once a level is ready
  Image* imgLoader = nullptr;      // the overlay's background: black, white under the download panel
  GameObject* GAMEMENU = nullptr;  // the menu screen
  GameObject* GAMEPLAY = nullptr;  // the end-of-play screen
  GameObject* PLAY = nullptr;      // the play screen
  GameObject* LoadOpen = nullptr;  // the opening cover, destroyed when the start-up loading ends
  GameObject* LoadAB = nullptr;    // the download panel
  GameObject* RANKSHOW = nullptr;  // the rank reveal overlay
  GameObject* ABError = nullptr;   // the download-failure notice
  Text* txtLoading = nullptr;      // the loading text (none once the cover it sits on is gone)
  bool _isLoadAB = false;          // the current level load shows the download panel
  int _idMode = 0;                 // the mode of the current level load, for the rank reveal

  LoaderManager() = default;
  LoaderManager(const LoaderManager&) = default;
  ~LoaderManager() override;
  void Created() override;

  // --- start-up
  // Runs the start-up loading behind the overlay, then fades it away onto the menu.
  void LoadDataGame();
  void setTextLoad(const std::string& str);
  // The menu takes touches: the start-up loading has built it and the overlay fades away.
  bool IsMenuUsable() const { return menuUsable_; }
  // The start-up loading has ended: the overlay has faded away and switched itself off.
  bool IsStartupDone() const { return startupDone_; }

  // --- menu to play
  // Fades the overlay in over the menu, swaps the menu for the play screen and loads the level.
  void LoadToGamePlay(int idLevel, int idMode);
  // The play field has laid the chart out: the overlay fades and the play takes touches.
  void LoadDoneLevel();

  // --- download panel
  // Told once per level load whether the level must be downloaded (true raises the panel
  // on a white overlay).
  void ShowLoadOnGame(bool isLoadAB);
  void LoadABFail();      // shows the failure notice over the panel
  void LoadABBackHome();  // the notice's button: back to the menu, whose music starts again
  // The panel's close button (and Escape): the download is cancelled, nothing is saved, and
  // the player goes home as from the notice. Nothing happens once the level is handed over.
  void LoadABCancel();

  // --- home
  // The end screen's Home (the overlay is already on): the overlay covers, the end screen
  // and the gift box reset, the menu shows with its gold and its music, the overlay fades,
  // and after a new three-star result the rank reveal of the mode just played runs. The pause's
  // way home takes it too, with false: a rank noted meanwhile is revealed either way.
  void LoadEndGameToHome(bool isRankOn);
  // A play since the menu was left earned a new rank (a Replay may follow it): the next way
  // home reveals it once, whichever way that is.
  void NoteRankEarned();

  // Writes the `screen` event of a screen that shows.
  static void NoteScreen(const char* name);

 private:
  Task ieLoadDataGame();
  void FinishStartup();
  // Completes the start-up fade at once when it still runs (the overlay stays on).
  void EndStartupFade();
  // The level loads once the node pool the start-up loading began is built.
  Task LoadLevelWithPool(int idLevel, int idMode);
  void SetLoaderColor(bool white);
  bool menuUsable_ = false;
  bool startupDone_ = false;
  Sequence startupFade_;
  bool rankEarned_ = false;  // a rank noted since the last way home
};

}  // namespace tiles
