// keygen: the key pair that signs the published catalogue.
//
//   keygen SECRET.key [--header OUT.h]
//
// Makes a new key pair at SECRET.key unless one is there (the file is readable by its owner
// only, and belongs on the publisher's machine, never in the repository), then prints the
// public key, or writes it as the header the game's settings take it from.
#include <cstdio>
#include <string>

#include "lib/Publishing.h"
#include "lib/ToolFiles.h"
#include "platform/io/Signing.h"

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--header")) {
    std::fprintf(stderr, "usage: keygen SECRET.key [--header OUT.h]\n");
    return 2;
  }
  std::string secret, error;
  if (!tiles::Publishing::LoadKey(argv[1], true, secret, error)) {
    std::fprintf(stderr, "keygen: %s\n", error.c_str());
    return 1;
  }
  const std::string publicKey = tiles::Signing::PublicKeyOf(secret);
  if (argc == 2) {
    std::printf("%s\n", publicKey.c_str());
    return 0;
  }
  const std::string header = "// Made by keygen from the build's signing key: the key published catalogues are checked with.\n"
                             "#define TILES_CONTENT_KEY \"" + publicKey + "\"\n";
  std::string old;
  std::string ignored;
  if (tiles::ToolFiles::Read(argv[3], old, ignored) && old == header) return 0;  // unchanged: nothing rebuilds
  if (!tiles::ToolFiles::Write(argv[3], header, error)) {
    std::fprintf(stderr, "keygen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
