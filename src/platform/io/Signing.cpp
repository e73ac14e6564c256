/*
 * Computes SHA-256 digests and makes and checks Ed25519 signatures through libsodium. Each public
 * call goes through Ready() before it touches the library, so no caller has to start libsodium.
 * Keys and signatures coming in pass FromHex, which fixes their length, and results go out through
 * Hex. Failure shows as false or an empty string, except in MakeKeyPair, which leaves both outputs
 * as they were.
 */
#include "platform/io/Signing.h"

#include <sodium.h>

#include <cstdio>
#include <vector>

#include "platform/core/Log.h"

namespace tiles {
namespace {

bool Ready() {
  // The static runs sodium_init once per process. It returns 1 when the library was already
  // started, so only a negative result counts as failure.
  static const bool ready = sodium_init() >= 0;
  if (!ready) Log::Line("signing: libsodium failed to start");
  return ready;
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
  // sodium_bin2hex also writes a closing zero, so a 32-byte digest needs 65 characters; pop_back
  // then leaves 64.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

// Exactly `size` bytes from hex text, else false.
bool FromHex(const std::string& hex, std::vector<unsigned char>& out, std::size_t size) {
  out.assign(size, 0);
  std::size_t length = 0;
  // The text length is compared first, so a 64-byte signature must be exactly 128 characters. With
  // no ignore list and no end pointer, a separator or other non-hex character makes the decoding
  // fail.
  return hex.size() == size * 2 &&
         sodium_hex2bin(out.data(), size, hex.data(), hex.size(), nullptr, &length, nullptr) == 0 && length == size;
}

}  // namespace

std::string Signing::Sha256(std::span<const std::uint8_t> bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  if (!Ready()) return "";
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  return Hex(digest, sizeof digest);
}

std::string Signing::Sha256(const std::string& bytes) {
  return Sha256(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string Signing::Sha256OfFile(const std::string& path) {
  std::FILE* file = Ready() ? std::fopen(path.c_str(), "rb") : nullptr;
  if (!file) return "";
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<unsigned char> piece(64 * 1024);
  std::size_t n = 0;
  while ((n = std::fread(piece.data(), 1, piece.size(), file)) > 0) crypto_hash_sha256_update(&state, piece.data(), n);
  // fread returns 0 at the end of the file and on an error alike. Without this check, made before
  // fclose, the digest of a partly read file would pass for the whole file's.
  const bool read = !std::ferror(file);
  std::fclose(file);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  return read ? Hex(digest, sizeof digest) : "";
}

bool Signing::Verify(const std::string& message, const std::string& signature, const std::string& publicKey) {
  std::vector<unsigned char> sig, key;
  // libsodium gets bare pointers for the signature and key and reads fixed sizes from them, so
  // both lengths must be settled here.
  if (!Ready() || !FromHex(signature, sig, crypto_sign_BYTES) || !FromHex(publicKey, key, crypto_sign_PUBLICKEYBYTES)) {
    return false;
  }
  return crypto_sign_verify_detached(sig.data(), reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     key.data()) == 0;
}

void Signing::MakeKeyPair(std::string& publicKey, std::string& secretKey) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  if (!Ready()) return;
  crypto_sign_keypair(pk, sk);
  publicKey = Hex(pk, sizeof pk);
  secretKey = Hex(sk, sizeof sk);
  // Unlike a plain memset, sodium_memzero is not optimized away, though sk is not read again.
  sodium_memzero(sk, sizeof sk);
}

std::string Signing::Sign(const std::string& message, const std::string& secretKey) {
  std::vector<unsigned char> sk;
  if (!Ready() || !FromHex(secretKey, sk, crypto_sign_SECRETKEYBYTES)) return "";
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk.data());
  sodium_memzero(sk.data(), sk.size());
  return Hex(sig, sizeof sig);
}

std::string Signing::PublicKeyOf(const std::string& secretKey) {
  std::vector<unsigned char> sk;
  if (!Ready() || !FromHex(secretKey, sk, crypto_sign_SECRETKEYBYTES)) return "";
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  // A libsodium secret key holds its seed followed by the public key, so this copies the second
  // half out.
  crypto_sign_ed25519_sk_to_pk(pk, sk.data());
  sodium_memzero(sk.data(), sk.size());
  return Hex(pk, sizeof pk);
}

}  // namespace tiles
