// PublishedCatalogue: the content server's signed catalogue, taken over the built-in one.
//
// The server carries, beside the bundles, catalogue.json (the levels' entries as the game's
// own catalogue has them, with a "version", and per level its bundle's "size" and "sha256"
// and perhaps a "cover" picture with its "coverSha256") and catalogue.json.sig, the Ed25519
// signature of its exact bytes (GameManager::keyContent checks it).
//
// At start-up (Start, when the store starts) the game asks for it with If-None-Match (the
// ETag of the copy it saved last), then for its signature. A catalogue whose signature
// holds, that the game can read, and whose version is at least the built-in one's and the
// saved one's, is used and saved (catalogue.json, .sig and .etag in the private data dir)
// together with its covers (its text replaces the built-in one when its version is higher). Offline, on a 304, or when the server's copy is refused (a bad
// signature, an older version, an unreadable text: one log line), the last good saved copy
// is used when it still verifies, else the built-in catalogue. The start-up loading waits
// until this is settled (IsSettled).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/anim/Scheduler.h"

namespace tiles {

class PublishedCatalogue {
 public:
  static constexpr const char* kCatalogue = "catalogue.json";
  static constexpr const char* kSignature = "catalogue.json.sig";
  static constexpr const char* kETag = "catalogue.json.etag";

  // What the catalogue in use says of one level beyond the built-in fields.
  struct Entry {
    std::size_t size = 0;  // the bundle's bytes; 0: not said
    std::string sha256;    // the bundle's digest; "": not said
    std::string cover;     // the cover's file name ("cover_21.svg"); "": none
    std::vector<std::uint8_t> coverBytes;  // its picture, checked against its digest
  };

  // Begins the start-up fetch; `builtIn` is the catalogue text shipped with the game.
  static void Start(const std::string& builtIn);
  static bool IsSettled();
  // The catalogue text to read: the published one when it won, else `builtIn`.
  static const std::string& Text(const std::string& builtIn);
  // nullptr when the catalogue in use says nothing of the level (the built-in one never does).
  static const Entry* EntryOf(int idLevel);
  // Forgets everything (a fresh world).
  static void Forget();

 private:
  struct Copy;
  static Task Fetch(std::string builtIn);
  static Task FetchCovers();
  static void Use(const Copy& copy, int builtInVersion);
};

}  // namespace tiles
