/*
 * Turns sprite files, or bytes handed over at run time, into Sprite records holding a natural size
 * and slice borders. Get and Put both fill an Entry, run the metadata reader for its format and
 * store the entry only when that succeeds, so a broken sprite is logged and leaves nothing behind.
 * The source bytes stay beside each record, because the rasteriser reads them again for every size
 * it makes. All of it shares the single Cache behind C(), which Clear empties only after the
 * textures keyed by its sprites are gone.
 */
#include "platform/render/SpriteCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "platform/io/Files.h"
#include "platform/core/Log.h"
#include "platform/render/SpriteTextures.h"
#include "platform/render/SvgAttributes.h"

namespace tiles {
namespace {

// Bytes and IsSvg recognise a sprite by comparing its address with the one inside the entry found
// under its name.
struct Entry {
  Sprite sprite;
  std::vector<unsigned char> bytes;
  bool svg = false;
};

struct Cache {
  std::string directory = std::string(TILES_DATA_DIR) + "/sprites";
  // Each entry has its own heap allocation, so a Sprite pointer taken before the entry moves into
  // the map still holds afterwards.
  std::unordered_map<std::string, std::unique_ptr<Entry>> entries;
};

Cache& C() {
  static Cache cache;
  return cache;
}

// Reads up to `n` numbers separated by spaces or commas; returns how many were read.
int Numbers(const std::string& text, float* out, int n) {
  std::string s = text;
  for (char& ch : s) {
    if (ch == ',') ch = ' ';
  }
  // Reading stops at the first thing that is not a number: "0,0,64,32" gives 4, "8 8 x 8" gives 2.
  std::istringstream in(s);
  int got = 0;
  while (got < n && in >> out[got]) ++got;
  return got;
}

// Natural size and borders from the svg root tag.
bool ReadSvgMetadata(const std::vector<unsigned char>& bytes, Sprite& sprite, std::string& why) {
  const std::string text(bytes.begin(), bytes.end());
  const size_t open = FindSvgRoot(text);
  if (open == std::string::npos) {
    why = "no <svg> root element";
    return false;
  }
  const size_t close = text.find('>', open);
  if (close == std::string::npos) {
    why = "the <svg> tag is not closed";
    return false;
  }
  // Only the root tag is searched, so a width on an inner element is not taken for the picture's.
  const std::string tag = text.substr(open, close - open);
  float box[4] = {0, 0, 0, 0};
  float w = 0, h = 0;
  // A viewBox counts only with all four numbers: "0 0 64 32" gives 64 x 32, while "0 0 64" falls
  // back to width and height.
  if (Numbers(AttributeValue(tag, "viewBox"), box, 4) == 4) {
    w = box[2];
    h = box[3];
  } else {
    Numbers(AttributeValue(tag, "width"), &w, 1);
    Numbers(AttributeValue(tag, "height"), &h, 1);
  }
  // Written as a negated test so that NaN, which fails every comparison, is refused too.
  if (!(w > 0 && h > 0)) {
    why = "the <svg> root has no positive viewBox or width and height";
    return false;
  }
  if (!(w <= SpriteCache::kMaxSide && h <= SpriteCache::kMaxSide)) {
    why = "its size " + std::to_string(w) + " x " + std::to_string(h) + " is over the largest sprite, " +
          std::to_string(SpriteCache::kMaxSide) + " a side";
    return false;
  }
  sprite.size = {w, h};
  float b[4] = {0, 0, 0, 0};
  const std::string border = AttributeValue(tag, "data-border");
  // An absent border leaves all four at zero; one with too few numbers fails the whole sprite.
  if (!border.empty() && Numbers(border, b, 4) != 4) {
    why = "data-border needs four numbers: left bottom right top";
    return false;
  }
  sprite.border = {b[0], b[1], b[2], b[3]};
  return true;
}

// The picture's size from its PNG header (the IHDR chunk right after the signature), so a
// picture too large to decode is refused before it is.
bool ReadPngSize(const std::vector<unsigned char>& bytes, uint32_t& w, uint32_t& h, std::string& why) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 24 bytes cover the signature (8), chunk length (4), chunk type (4), width (4) and height (4),
  // so the reads at 16 and 20 stay in bounds.
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    why = "not a PNG picture";
    return false;
  }
  const auto be32 = [&bytes](size_t at) {
    // PNG stores numbers high byte first: 00 00 01 40 is 1 * 256 + 64 = 320.
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
  };
  w = be32(16);
  h = be32(20);
  if (w == 0 || h == 0 || w > SpriteCache::kMaxSide || h > SpriteCache::kMaxSide) {
    why = "its size " + std::to_string(w) + " x " + std::to_string(h) + " pixels is over the largest sprite, " +
          std::to_string(SpriteCache::kMaxSide) + " a side";
    return false;
  }
  return true;
}

bool ReadPngMetadata(Entry& e, std::string& why) {
  uint32_t w = 0, h = 0;
  if (!ReadPngSize(e.bytes, w, h, why)) return false;
  // The stream reads e.bytes in place without copying, so they must stay unchanged until the load
  // is done.
  SDL_RWops* rw = SDL_RWFromConstMem(e.bytes.data(), static_cast<int>(e.bytes.size()));
  SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!surface) {
    why = std::string("unreadable picture: ") + IMG_GetError();
    return false;
  }
  // The full decode proves the picture readable; its pixels are then dropped.
  e.sprite.size = {static_cast<float>(surface->w), static_cast<float>(surface->h)};
  SDL_FreeSurface(surface);
  std::string border;
  // Swaps the four-character extension: "a.png" looks for "a.border". The sprite's file must
  // therefore be set before this call.
  const std::string borderFile = e.sprite.file.substr(0, e.sprite.file.size() - 4) + ".border";
  if (Files::ReadTextFile(borderFile, border)) {
    float b[4] = {0, 0, 0, 0};
    if (Numbers(border, b, 4) != 4) {
      why = borderFile + " needs four numbers: left bottom right top";
      return false;
    }
    e.sprite.border = {b[0], b[1], b[2], b[3]};
  }
  return true;
}

// Slashes inside a name are allowed, so "ui/button" reaches a subfolder. The empty check comes
// first because front() needs a character.
bool ValidName(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos) return false;
  for (char ch : name) {
    if (ch == '\\' || ch == '\0') return false;
  }
  return name.front() != '/';
}

}  // namespace

// Affects later loads only; sprites already cached stay as they were.
void SpriteCache::SetDirectory(const std::string& dir) { C().directory = dir; }
const std::string& SpriteCache::directory() { return C().directory; }

const Sprite* SpriteCache::Put(const std::string& name, std::vector<unsigned char> bytes, bool svg,
                               const std::string& file) {
  Cache& c = C();
  if (auto it = c.entries.find(name); it != c.entries.end()) return &it->second->sprite;
  auto e = std::make_unique<Entry>();
  e->sprite.name = name;
  e->sprite.file = file;
  e->svg = svg;
  e->bytes = std::move(bytes);
  std::string why;
  if (!(svg ? ReadSvgMetadata(e->bytes, e->sprite, why) : ReadPngMetadata(*e, why))) {
    Log::Line("sprite %s is broken: %s", file.c_str(), why.c_str());
    return nullptr;
  }
  const Sprite* sprite = &e->sprite;
  c.entries.emplace(name, std::move(e));
  return sprite;
}

// The cache is searched before the name is checked, so a sprite stored by Put is found whatever
// its name. Failures are not remembered: asking again reads the disk and logs again.
const Sprite* SpriteCache::Get(const std::string& name) {
  Cache& c = C();
  if (auto it = c.entries.find(name); it != c.entries.end()) return &it->second->sprite;
  if (!ValidName(name)) {
    Log::Line("sprite name '%s' refused: not a plain name under %s", name.c_str(), c.directory.c_str());
    return nullptr;
  }
  auto e = std::make_unique<Entry>();
  e->sprite.name = name;
  const std::string base = c.directory + "/" + name;
  std::string why;
  // An svg that exists but is broken ends the search; the png is tried only when the svg cannot be
  // read.
  if (Files::ReadBinaryFile(base + ".svg", e->bytes)) {
    e->svg = true;
    e->sprite.file = base + ".svg";
    if (!ReadSvgMetadata(e->bytes, e->sprite, why)) {
      Log::Line("sprite file %s is broken: %s", e->sprite.file.c_str(), why.c_str());
      return nullptr;
    }
  } else if (Files::ReadBinaryFile(base + ".png", e->bytes)) {
    e->sprite.file = base + ".png";
    if (!ReadPngMetadata(*e, why)) {
      Log::Line("sprite file %s is broken: %s", e->sprite.file.c_str(), why.c_str());
      return nullptr;
    }
  } else {
    Log::Line("missing sprite '%s': no file %s.svg (or .png)", name.c_str(), base.c_str());
    return nullptr;
  }
  const Sprite* sprite = &e->sprite;
  c.entries.emplace(name, std::move(e));
  return sprite;
}

// A copy of a Sprite has another address and gets the empty vector, which is static so the
// returned reference stays valid.
const std::vector<unsigned char>& SpriteCache::Bytes(const Sprite& sprite) {
  static const std::vector<unsigned char> none;
  auto it = C().entries.find(sprite.name);
  return it != C().entries.end() && &it->second->sprite == &sprite ? it->second->bytes : none;
}

bool SpriteCache::IsSvg(const Sprite& sprite) {
  auto it = C().entries.find(sprite.name);
  return it != C().entries.end() && &it->second->sprite == &sprite && it->second->svg;
}

void SpriteCache::Clear() {
  SpriteTextures::Clear();  // its textures are keyed by the sprites about to go
  // The directory is kept, so the next Get loads from the same folder.
  C().entries.clear();
}

}  // namespace tiles
