/*
 * Init loads the font bytes and proves that the regular ones parse; At then opens faces from those
 * bytes on demand and keeps them in a map keyed by pixel size and boldness. The functions share
 * one State, whose use counter ranks the faces for eviction. Open faces read straight from the
 * byte vectors, so Init calls Shutdown to close them before it refills the vectors.
 */
#include "platform/render/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/io/Files.h"
#include "platform/core/Log.h"

namespace tiles {
namespace {

struct Face {
  TTF_Font* font = nullptr;
  int64_t lastUsed = 0;
};

struct State {
  std::vector<unsigned char> regular, bold;
  std::map<std::pair<int, bool>, Face> faces;
  int64_t uses = 0;
  bool ready = false;

  ~State() {
    for (auto& [key, face] : faces) TTF_CloseFont(face.font);
  }
};

State& S() {
  static State state;
  return state;
}

// A font file that is missing or empty counts as missing.
bool ReadFont(const std::string& path, std::vector<unsigned char>& out) {
  return Files::ReadBinaryFile(path, out) && !out.empty();
}

// Closes the face used longest ago.
void CloseOldest() {
  State& s = S();
  // Needs at least one open face, since begin() is dereferenced; At calls this only when the cache
  // is full.
  auto oldest = s.faces.begin();
  for (auto it = s.faces.begin(); it != s.faces.end(); ++it) {
    if (it->second.lastUsed < oldest->second.lastUsed) oldest = it;
  }
  TTF_CloseFont(oldest->second.font);
  s.faces.erase(oldest);
}

}  // namespace


bool Fonts::Init(const std::string& dir, std::string& error) {
  Shutdown();
  State& s = S();
  const std::string regular = dir + "/DejaVuSans.ttf";
  if (!ReadFont(regular, s.regular)) {
    error = "missing font file " + regular;
    return false;
  }
  if (!TTF_WasInit() && TTF_Init() != 0) {
    error = std::string("the font library did not start: ") + TTF_GetError();
    return false;
  }
  // The face must parse, or every text would fail later.
  SDL_RWops* rw = SDL_RWFromConstMem(s.regular.data(), static_cast<int>(s.regular.size()));
  // The 1 hands rw to SDL_ttf, which closes it even when the open fails.
  TTF_Font* probe = rw ? TTF_OpenFontRW(rw, 1, 16) : nullptr;
  if (!probe) {
    error = "font file " + regular + " is not a readable TrueType font: " + TTF_GetError();
    return false;
  }
  TTF_CloseFont(probe);
  if (!ReadFont(dir + "/DejaVuSans-Bold.ttf", s.bold)) {
    Log::Line("fonts: no %s/DejaVuSans-Bold.ttf; bold texts use the regular face", dir.c_str());
  }
  s.ready = true;
  return true;
}

void Fonts::Shutdown() {
  State& s = S();
  for (auto& [key, face] : s.faces) TTF_CloseFont(face.font);
  s.faces.clear();
  s.ready = false;
}

bool Fonts::IsReady() { return S().ready; }

_TTF_Font* Fonts::At(int pixelSize, bool bold) {
  State& s = S();
  if (!s.ready) return nullptr;
  pixelSize = std::clamp(pixelSize, 4, 512);
  // Without bold bytes the request turns regular before the key is made, so (20, true) and (20,
  // false) share one face.
  bold = bold && !s.bold.empty();
  const auto key = std::make_pair(pixelSize, bold);
  if (auto it = s.faces.find(key); it != s.faces.end()) {
    it->second.lastUsed = ++s.uses;
    return it->second.font;
  }
  const std::vector<unsigned char>& bytes = bold ? s.bold : s.regular;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  TTF_Font* face = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
  if (!face) {
    Log::Line("fonts: cannot open the face at %d px: %s", pixelSize, TTF_GetError());
    return nullptr;
  }
  TTF_SetFontHinting(face, TTF_HINTING_LIGHT);
  // Comes after the open, so a failed open evicts nothing, and before the insert, so the map never
  // passes kMaxFaces and the new face cannot be the one closed.
  if (static_cast<int>(s.faces.size()) >= kMaxFaces) CloseOldest();
  s.faces.emplace(key, Face{face, ++s.uses});
  return face;
}

}  // namespace tiles
