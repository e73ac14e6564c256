/*
 * Brings the engine into a known state for a test, loads the game's screen set into it, and takes
 * it down again. The three functions share process-wide engine state, so one world is open at a
 * time: PrepareWorld first, then LoadGamePlay, then CloseWorld with the same root.
 */
#include "support/GameWorld.h"

#include "app/Registration.h"
#include "platform/EngineReset.h"
#include "platform/InputStages.h"
#include "platform/LayoutLoader.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/io/Files.h"
#include "platform/io/KeyValueStore.h"
#include "platform/render/SpriteCache.h"
#include "platform/scene/GameObject.h"
#include "services/GameManager.h"

namespace tiles::testing {

void PrepareWorld(const std::string& device, const std::string& storage, const std::string& contentUrl,
                  uint64_t seed) {
  Log::SetEcho(false);
  Log::Clear();
  // The reset comes before the seed, device and directories are set, so that they are applied to a
  // fresh engine.
  ResetEngineState();
  Random::Seed(seed);
  Screen::SetDevice(device);
  EventLog::CaptureInMemory(true);
  Files::SetPrivateDir(storage);
  GameManager::urlABN = contentUrl;
  AudioDevice::Init("virtual");
  AudioLibrary::SetDirectory(DataDir());
  SpriteCache::SetDirectory(DataDir() + "/sprites");
  LayoutLoader::SetDataDirectory(DataDir());
  RegisterAllTypes();
}

bool LoadGamePlay(std::unique_ptr<GameObject>& root, std::string& error) {
  root = std::make_unique<GameObject>("Root");
  InstallInputStages(*root);
  return LayoutLoader::LoadScreenSet("GamePlay", *root, error);
}

// Frees the objects first, before the engine state, audio and store they were loaded against go.
void CloseWorld(std::unique_ptr<GameObject>& root) {
  root.reset();
  ResetEngineState();
  AudioLibrary::Clear();
  AudioDevice::Shutdown();
  KeyValueStore::Default().Close();
  Files::SetPrivateDir("");
  EventLog::Close();
}

}  // namespace tiles::testing
