// AudioLibrary: the named clips of the run.
//
// Get(name) loads <data dir>/sounds/<name>.ogg, .wav or .flac on first use; LoadFromMemory
// makes a clip of a level bundle's song. The library owns every clip it hands out and keeps
// it for the whole run, so the pointers stay valid (songs keep only their encoded bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tiles {

class AudioClip;

class AudioLibrary {
 public:
  // The data dir whose sounds/ folder Get reads (default: the build's data dir).
  static void SetDirectory(const std::string& dataDir);

  // nullptr, with one log line, when no readable clip of that name exists.
  static AudioClip* Get(const std::string& name);
  // A clip of `name` from encoded bytes (OGG Vorbis, WAV, FLAC). A name already loaded
  // returns the clip it has. nullptr, with one log line, when the bytes do not decode.
  static AudioClip* LoadFromMemory(const std::string& name, std::vector<uint8_t> bytes);
  // A clip of `name` from a file anywhere (level 1's built-in song, for one).
  static AudioClip* LoadFile(const std::string& name, const std::string& path);

  // Frees every clip (tests; sources still playing them are stopped first).
  static void Clear();
};

}  // namespace tiles
