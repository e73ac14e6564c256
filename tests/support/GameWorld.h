// GameWorld: the engine made ready as the game makes it for its "GamePlay" screen set, for the
// tests' worlds (gameplay/PlayScreen.h) and the journey explorer: a fresh engine, the build's
// data, sounds and sprites, a private dir of the world's own, the virtual audio backend, the
// event log in memory, a seeded generator and the game's types; then, once the caller has
// chosen its ad network, the screen set under a new root with the input stages; and at the
// end all of it undone, the store closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tiles {
class GameObject;
}

namespace tiles::testing {

inline std::string DataDir() { return std::string(TILES_BINARY_DIR) + "/data"; }
inline std::string ContentDir() { return std::string(TILES_BINARY_DIR) + "/content"; }

// Everything but the ad network; `contentUrl` is the content server's base address.
void PrepareWorld(const std::string& device, const std::string& storage, const std::string& contentUrl,
                  uint64_t seed);
// The screen set under a new root; false, with the loader's message in `error`, when it fails
// (the root then holds what was loaded).
bool LoadGamePlay(std::unique_ptr<GameObject>& root, std::string& error);
// The root freed and the engine, the audio, the store, the private dir and the log closed.
void CloseWorld(std::unique_ptr<GameObject>& root);

}  // namespace tiles::testing
