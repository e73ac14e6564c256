/*
 * Adds file sizes and SHA-256 digests to a catalogue, signs the resulting text and writes both
 * into the content dir. MakeCatalogue builds the text in memory and Publish signs that same
 * string, so what is written must stay byte for byte what was signed. LoadKey supplies the secret
 * key, read from a file or newly made. Failures return false with the reason in error.
 */
#include "lib/Publishing.h"

#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "lib/ToolFiles.h"
#include "platform/io/Signing.h"

namespace tiles {
namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// Adds size and digest of `dir`/`name` under the two keys when the file is there.
bool AddFile(nlohmann::ordered_json& entry, const std::string& dir, const std::string& name, const char* sizeKey,
             const char* digestKey, std::string& error) {
  const std::string path = dir + "/" + name;
  std::error_code ec;
  // A missing file is no error: the entry simply goes without these keys.
  if (!std::filesystem::is_regular_file(path, ec)) return true;
  const std::string digest = Signing::Sha256OfFile(path);
  if (digest.empty()) {
    error = path + ": cannot be read";
    return false;
  }
  if (sizeKey) entry[sizeKey] = std::filesystem::file_size(path, ec);
  // A null sizeKey marks a picture, which is listed by name instead of by size.
  if (!sizeKey) entry["cover"] = name;
  entry[digestKey] = digest;
  return true;
}

}  // namespace

bool Publishing::MakeCatalogue(const std::string& catalogue, const std::string& contentDir, std::string& out,
                               std::string& error) {
  // With exceptions off, bad JSON gives a discarded value, which the is_object test below refuses.
  // A missing version reads as 0 and is refused too.
  const nlohmann::ordered_json in = nlohmann::ordered_json::parse(catalogue, nullptr, false);
  if (!in.is_object() || !in.contains("Level") || !in["Level"].is_array() || !in.value("version", 0)) {
    error = "the catalogue is not {\"version\":N,\"Level\":[...]}";
    return false;
  }
  out = "{\"version\":" + std::to_string(in["version"].get<int>()) + ",\"Level\":[\n";
  const auto& levels = in["Level"];
  for (std::size_t i = 0; i < levels.size(); ++i) {
    nlohmann::ordered_json entry = levels[i];
    const std::string id = std::to_string(entry.value("id", 0));
    // On failure out is left holding the entries done so far, so callers must not use it.
    if (!AddFile(entry, contentDir, "datalevel_" + id, "size", "sha256", error)) return false;
    for (const char* type : {".svg", ".png"}) {
      // The .svg is tried first and sets "cover", so a .png beside it is then passed over. An
      // entry that arrives with a cover keeps it untouched.
      if (!entry.contains("cover") && !AddFile(entry, contentDir, "cover_" + id + type, nullptr, "coverSha256", error)) {
        return false;
      }
    }
    out += entry.dump() + (i + 1 < levels.size() ? ",\n" : "\n");
  }
  out += "]}\n";
  return true;
}

bool Publishing::Publish(const std::string& catalogue, const std::string& contentDir, const std::string& secretKey,
                         std::string& error) {
  std::string published;
  if (!MakeCatalogue(catalogue, contentDir, published, error)) return false;
  const std::string signature = Signing::Sign(published, secretKey);
  if (signature.empty()) {
    error = "the secret key is not an Ed25519 key in hex";
    return false;
  }
  // The signature first: a catalogue is never there without the one that signs it.
  return ToolFiles::Write(contentDir + "/" + kSignature, signature + "\n", error) &&
         ToolFiles::Write(contentDir + "/" + kCatalogue, published, error);
}

bool Publishing::LoadKey(const std::string& path, bool make, std::string& secretKey, std::string& error) {
  std::error_code ec;
  // An existing key file is never replaced, even with make set; it falls through to the read
  // below.
  if (make && !std::filesystem::exists(path, ec)) {
    std::string publicKey;
    Signing::MakeKeyPair(publicKey, secretKey);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!ToolFiles::Write(path, secretKey + "\n", error)) return false;
    ::chmod(path.c_str(), 0600);
    return true;
  }
  if (!ToolFiles::Read(path, secretKey, error)) return false;
  // The file ends in a newline, which has to go before the hex is checked and handed on.
  secretKey = Trimmed(secretKey);
  if (Signing::PublicKeyOf(secretKey).empty()) {
    error = path + ": not an Ed25519 secret key in hex";
    return false;
  }
  return true;
}

}  // namespace tiles
