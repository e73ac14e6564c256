#include "content/PublishedCatalogue.h"

#include <nlohmann/json.hpp>

#include <span>
#include <vector>

#include "content/DataManager.h"
#include "platform/EngineReset.h"
#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "platform/io/HttpClient.h"
#include "platform/io/Signing.h"
#include "services/GameManager.h"

namespace tiles {

struct PublishedCatalogue::Copy {
  std::string text, signature, etag;
  int version = -1;  // -1: no copy, or one that does not verify
};

namespace {

constexpr std::size_t kMaxCatalogueBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxCoverBytes = std::size_t{1} << 20;

struct State {
  bool settled = true;  // nothing is pending before Start
  std::string text;     // the published text in use; "": the built-in one
  std::string copy;     // the verified copy whose entries are taken
  std::map<int, PublishedCatalogue::Entry> entries;
};

State& S() {
  static State state;
  return state;
}

const bool resetRegistered = (AddWorldReset(&PublishedCatalogue::Forget), true);

// The catalogue's "version"; 0 when it says none, -1 when it is not a catalogue the game reads.
int VersionOf(const std::string& text) {
  std::vector<InfoDataLevel> levels;
  std::string error;
  if (!DataManager::ReadCatalogue(text, levels, error)) return -1;
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  const auto version = root.find("version");
  return version != root.end() && version->is_number_integer() ? version->get<int>() : 0;
}

std::string SavedText(const char* name, std::size_t cap) {
  std::vector<std::uint8_t> bytes;
  if (!Files::Exists(name) || !Files::ReadAllBytes(name, bytes) || bytes.size() > cap) return "";
  return std::string(bytes.begin(), bytes.end());
}

bool Save(const std::string& name, const std::string& text) {
  return Files::WriteAllBytes(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// The version of a copy whose signature holds and which reads; -1 otherwise.
int Checked(const std::string& text, const std::string& signature) {
  if (text.empty() || !Signing::Verify(text, Trimmed(signature), GameManager::keyContent)) return -1;
  return VersionOf(text);
}

// Runs a request to its end, a frame at a time.
struct Finished {
  HttpClient& request;
  bool operator()() const {
    request.Poll();
    return request.IsDone();
  }
};

HttpClient::Limits Small(std::size_t cap) {
  HttpClient::Limits limits;
  limits.maxBytes = cap;
  limits.stallSeconds = 5;
  return limits;
}

std::string FaultOf(const HttpClient& request) {
  return request.error().empty() ? "HTTP status " + std::to_string(request.StatusCode()) : request.error();
}

// A cover named by the catalogue: "cover_N.svg" or "cover_N.png" for its own level.
bool IsCoverName(const std::string& name, int id) {
  const std::string stem = "cover_" + std::to_string(id);
  return name == stem + ".svg" || name == stem + ".png";
}

}  // namespace

void PublishedCatalogue::Start(const std::string& builtIn) {
  Forget();
  S().settled = false;
  Scheduler::Start(&S(), Fetch(builtIn));
}

bool PublishedCatalogue::IsSettled() { return S().settled; }

const std::string& PublishedCatalogue::Text(const std::string& builtIn) {
  return S().text.empty() ? builtIn : S().text;
}

const PublishedCatalogue::Entry* PublishedCatalogue::EntryOf(int idLevel) {
  const auto it = S().entries.find(idLevel);
  return it == S().entries.end() ? nullptr : &it->second;
}

void PublishedCatalogue::Forget() {
  Scheduler::Stop(&S());
  S() = State{};
}

Task PublishedCatalogue::Fetch(std::string builtIn) {
  const int floor = std::max(VersionOf(builtIn), 0);
  Copy saved{SavedText(kCatalogue, kMaxCatalogueBytes), SavedText(kSignature, 1024), Trimmed(SavedText(kETag, 1024))};
  saved.version = Checked(saved.text, saved.signature);
  if (saved.version < floor) saved.version = -1;  // older than this build's own: forgotten
  HttpClient request;
  request.SetLimits(Small(kMaxCatalogueBytes));
  HttpClient::Options options;
  if (saved.version >= 0) options.ifNoneMatch = saved.etag;
  request.Get(GameManager::urlABN + kCatalogue, options);
  co_await Until(Finished{request});
  Copy fetched;
  std::string refused;
  if (request.result() == HttpClient::Result::NotModified) {
    // The saved copy is the server's: nothing more to ask.
  } else if (!request.Succeeded()) {
    refused = "could not be fetched (" + FaultOf(request) + ")";
  } else {
    const std::vector<std::uint8_t> body = request.TakeBody();
    fetched.text.assign(body.begin(), body.end());
    fetched.etag = request.validator();
    request.SetLimits(Small(1024));
    request.Get(GameManager::urlABN + kSignature);
    co_await Until(Finished{request});
    if (request.Succeeded()) fetched.signature.assign(request.Body().begin(), request.Body().end());
    fetched.version = request.Succeeded() ? Checked(fetched.text, fetched.signature) : -1;
    const int inUse = std::max(saved.version, floor);
    if (!request.Succeeded()) refused = "has no signature to be had (" + FaultOf(request) + ")";
    else if (fetched.version < 0) refused = "has a bad signature or cannot be read";
    else if (fetched.version < inUse) refused = "is older (version " + std::to_string(fetched.version) + ") than the one in use";
  }
  request.Release();
  const bool useFetched = fetched.version >= 0 && refused.empty();
  if (!refused.empty()) {
    // Offline is a phone's everyday state: said in the debug log only.
    const bool offline = fetched.text.empty();
    (offline ? Log::Debug : Log::Line)("catalogue: the server's catalogue %s; using %s", refused.c_str(),
                                       saved.version >= 0 ? "the last good one saved" : "the built-in one");
  }
  if (useFetched && !Files::PrivateDir().empty()) {
    // The signature first: a saved catalogue is never there without the one that signs it.
    if (!Save(kSignature, fetched.signature) || !Save(kCatalogue, fetched.text) || !Save(kETag, fetched.etag)) {
      Log::Line("catalogue: the server's catalogue could not be saved; it is used for this run");
    }
  }
  if (useFetched || saved.version >= 0) {
    Use(useFetched ? fetched : saved, floor);  // settled once its covers are
  } else {
    S().settled = true;
  }
}

// Takes a verified copy: its text for the start-up loading and its entries, then its covers.
void PublishedCatalogue::Use(const Copy& copy, int builtInVersion) {
  // A copy of the built-in version is the same catalogue: the built-in text stays, and the
  // copy's sizes, digests and covers are taken.
  if (copy.version > builtInVersion) S().text = copy.text;
  S().copy = copy.text;
  const nlohmann::json root = nlohmann::json::parse(copy.text, nullptr, false);
  for (const auto& level : root["Level"]) {
    Entry entry;
    entry.size = level.value("size", std::size_t{0});
    entry.sha256 = level.value("sha256", std::string());
    S().entries[level.value("id", 0)] = entry;
  }
  Scheduler::Start(&S(), FetchCovers());
}

// Each cover the catalogue names, from the saved copy when its digest still matches, else
// from the server (checked against its digest before it is saved). A cover that cannot be
// had is left out: the menu then makes one.
Task PublishedCatalogue::FetchCovers() {
  const nlohmann::json root = nlohmann::json::parse(S().copy, nullptr, false);
  HttpClient request;
  request.SetLimits(Small(kMaxCoverBytes));
  for (const auto& level : root["Level"]) {
    const int id = level.value("id", 0);
    const std::string name = level.value("cover", std::string()), digest = level.value("coverSha256", std::string());
    if (name.empty()) continue;
    if (!IsCoverName(name, id) || digest.empty()) {
      Log::Line("catalogue: level %d's cover \"%s\" is refused (not cover_%d.svg or .png with its digest)", id, name.c_str(), id);
      continue;
    }
    Entry& entry = S().entries[id];
    std::vector<std::uint8_t> saved;
    if (Files::Exists(name) && Files::ReadAllBytes(name, saved) && Signing::Sha256(saved) == digest) {
      entry.cover = name;
      entry.coverBytes = std::move(saved);
      continue;
    }
    request.Get(GameManager::urlABN + name);
    co_await Until(Finished{request});
    std::vector<std::uint8_t> body = request.TakeBody();
    if (!request.Succeeded() || Signing::Sha256(body) != digest) {
      Log::Line("catalogue: level %d's cover %s", id, request.Succeeded() ? "does not match its digest" : "could not be fetched");
      continue;
    }
    // Kept for the next start where it can be; shown in this run either way.
    if (!Files::PrivateDir().empty()) Files::WriteAllBytes(name, body);
    entry.cover = name;
    entry.coverBytes = std::move(body);
  }
  S().settled = true;
}

}  // namespace tiles
