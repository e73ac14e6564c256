// publish: signs the catalogue the content server carries beside the bundles.
//
//   publish CATALOGUE.json CONTENT_DIR --key SECRET.key
//
// Writes CONTENT_DIR/catalogue.json (every level's entry, with its bundle's size and SHA-256
// and its cover where the dir has one) and CONTENT_DIR/catalogue.json.sig. Upload the bundles
// and covers first, then these two (docs/content.md).
#include <cstdio>
#include <string>

#include "lib/Publishing.h"
#include "lib/ToolFiles.h"

int main(int argc, char** argv) {
  if (argc != 5 || std::string(argv[3]) != "--key") {
    std::fprintf(stderr, "usage: publish CATALOGUE.json CONTENT_DIR --key SECRET.key\n");
    return 2;
  }
  std::string catalogue, secret, error;
  if (!tiles::ToolFiles::Read(argv[1], catalogue, error) || !tiles::Publishing::LoadKey(argv[4], false, secret, error) ||
      !tiles::Publishing::Publish(catalogue, argv[2], secret, error)) {
    std::fprintf(stderr, "publish: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
