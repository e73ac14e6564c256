/*
 * Keeps clips by name in one map for the whole process and loads each on demand. The three loading
 * calls look the name up first and go to AudioClip only on a miss, then pass the result through
 * Keep, which stores it or logs the failure.
 */
#include "platform/audio/AudioLibrary.h"

#include <filesystem>
#include <memory>
#include <unordered_map>

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

namespace tiles {
namespace {

struct Library {
  std::string directory = TILES_DATA_DIR;
  std::unordered_map<std::string, std::unique_ptr<AudioClip>> clips;
};
Library& L() {
  static Library library;
  return library;
}

AudioClip* Keep(const std::string& name, std::unique_ptr<AudioClip> clip, const std::string& error) {
  if (!clip) {
    Log::Line("%s", error.c_str());
    return nullptr;
  }
  // The map holds the clip by pointer, so this address stays valid when later insertions rehash
  // the map.
  AudioClip* raw = clip.get();
  L().clips[name] = std::move(clip);
  return raw;
}

}  // namespace

void AudioLibrary::SetDirectory(const std::string& dataDir) { L().directory = dataDir; }

AudioClip* AudioLibrary::Get(const std::string& name) {
  auto it = L().clips.find(name);
  if (it != L().clips.end()) return it->second.get();
  const std::filesystem::path folder = std::filesystem::path(L().directory) / "sounds";
  // The first file found decides: with both a .ogg and a .wav present the .ogg is loaded, and if
  // it fails to decode the .wav is not tried.
  for (const char* extension : {".ogg", ".wav", ".flac"}) {
    const std::filesystem::path path = folder / (name + extension);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    std::string error;
    // Keep takes the error by reference, so it sees the text LoadFile wrote. A failure is not
    // stored, and the next Get tries again.
    return Keep(name, AudioClip::LoadFile(path.string(), name, error), error);
  }
  Log::Line("audio clip %s not found in %s (.ogg, .wav or .flac)", name.c_str(), folder.string().c_str());
  return nullptr;
}

AudioClip* AudioLibrary::LoadFromMemory(const std::string& name, std::vector<uint8_t> bytes) {
  auto it = L().clips.find(name);
  // The name alone decides: different bytes under a known name are dropped.
  if (it != L().clips.end()) return it->second.get();
  std::string error;
  return Keep(name, AudioClip::LoadMemory(name, std::move(bytes), error), error);
}

AudioClip* AudioLibrary::LoadFile(const std::string& name, const std::string& path) {
  auto it = L().clips.find(name);
  if (it != L().clips.end()) return it->second.get();
  std::string error;
  return Keep(name, AudioClip::LoadFile(path, name, error), error);
}

void AudioLibrary::Clear() { L().clips.clear(); }

}  // namespace tiles
