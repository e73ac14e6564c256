// Publishing: the signed catalogue the content server carries beside the bundles.
//
// From the game's catalogue ({"version":N,"Level":[...]}) and the content dir, it writes
// catalogue.json, every level's entry with, for a level that has a bundle datalevel_N in the
// dir, its "size" in bytes and "sha256", and, where the dir holds a picture cover_N.svg or
// cover_N.png, its "cover" file name and "coverSha256"; and catalogue.json.sig, the Ed25519
// signature of catalogue.json's exact bytes (hex), made with the publisher's secret key.
//
// Key files hold the hex text of one key on one line; a secret key file is made readable by
// its owner only.
#pragma once

#include <string>

namespace tiles {

class Publishing {
 public:
  static constexpr const char* kCatalogue = "catalogue.json";
  static constexpr const char* kSignature = "catalogue.json.sig";

  // The published catalogue text of `catalogue` for the files in `contentDir`.
  static bool MakeCatalogue(const std::string& catalogue, const std::string& contentDir, std::string& out,
                            std::string& error);
  // Writes catalogue.json and its signature into `contentDir`.
  static bool Publish(const std::string& catalogue, const std::string& contentDir, const std::string& secretKey,
                      std::string& error);

  // Reads the secret key at `path`; with `make`, a new key pair is made there first when
  // there is none.
  static bool LoadKey(const std::string& path, bool make, std::string& secretKey, std::string& error);
};

}  // namespace tiles
