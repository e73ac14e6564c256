// LoaderManager: the loading overlay and the road between the screens.
//
// For now it holds only the call a play makes: the level is ready, so the play screen
// shows (a `screen` event) and takes touches.
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class GameObject;
class PanelGroup;

class LoaderManager : public ComponentOf<LoaderManager> {
 public:
  static inline LoaderManager* instance = nullptr;

  GameObject* PLAY = nullptr;     // the play screen
  PanelGroup* cgPlay = nullptr;   // its panel group: takes touches once the level is ready

  ~LoaderManager() override;
  void Created() override;

  // The play field has laid the chart out and play can begin.
  void LoadDoneLevel();
};

}  // namespace tiles
