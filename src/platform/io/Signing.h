// Signing: SHA-256 digests and Ed25519 signatures of published content (libsodium).
//
// Digests, keys and signatures travel as lower-case hex text. The game only verifies: the
// secret key (64 bytes, hex) is made and used by the content tools, on the publisher's
// machine, and never ships.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tiles {

class Signing {
 public:
  static std::string Sha256(std::span<const std::uint8_t> bytes);
  static std::string Sha256(const std::string& bytes);
  // The digest of the file at `path`, read in pieces; "" when it cannot be read.
  static std::string Sha256OfFile(const std::string& path);

  // True only when `signature` is `publicKey`'s signature of exactly `message`; malformed
  // hex of either is false.
  static bool Verify(const std::string& message, const std::string& signature, const std::string& publicKey);

  // Tools: a new key pair; the detached signature of `message` ("" for a malformed key).
  static void MakeKeyPair(std::string& publicKey, std::string& secretKey);
  static std::string Sign(const std::string& message, const std::string& secretKey);
  // The public half of a secret key ("" for a malformed one).
  static std::string PublicKeyOf(const std::string& secretKey);
};

}  // namespace tiles
