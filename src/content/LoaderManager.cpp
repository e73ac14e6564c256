/*
 * Registers the first LoaderManager created as the shared instance, withdraws it on destruction,
 * and opens the play screen to touches once a level is ready.
 */
#include "content/LoaderManager.h"

#include "platform/core/EventLog.h"
#include "platform/scene/GameObject.h"
#include "platform/input/PanelGroup.h"

namespace tiles {

LoaderManager::~LoaderManager() {
  if (instance == this) instance = nullptr;
}

void LoaderManager::Created() {
  if (!instance) instance = this;
}

void LoaderManager::LoadDoneLevel() {
  if (cgPlay) cgPlay->blocksRaycasts = true;
  EventLog::Write("screen", {{"name", PLAY ? PLAY->name : std::string("PLAY")}});
}

}  // namespace tiles
