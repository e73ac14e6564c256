/*
 * Turns strings into textures and caches them by text and layout options. Get looks a request up;
 * on a miss Render strips tags if asked, breaks the text into lines, limits them, draws each
 * through SDL_ttf and stacks them on one page. One shared State holds the renderer, cache, frame
 * counter and byte total. SetRenderer must come before Get, which yields nullptr without a
 * renderer, and EndFrame advances the count that decides which textures have gone unused.
 */
#include "platform/render/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/Fonts.h"
#include "platform/core/Log.h"
#include "platform/render/SoftPictures.h"

namespace tiles {
namespace {

constexpr int64_t kKeepFrames = 60;  // an unused text is dropped after this many frames

struct Key {
  std::string text;
  int pixelSize = 0;
  int wrapWidth = 0;
  TextAlign align = TextAlign::Center;
  bool bold = false;
  bool rich = false;
  int maxLines = 0;
};

struct KeyView {
  std::string_view text;
  int pixelSize;
  int wrapWidth;
  TextAlign align;
  bool bold;
  bool rich;
  int maxLines;
};

// Both key types hash through here, because a lookup by view finds a stored key only if their
// hashes agree. A field added to the keys must also go into Equal, or two different requests would
// share one texture.
size_t HashOf(std::string_view text, int pixelSize, int wrapWidth, TextAlign align, bool bold, bool rich,
              int maxLines) {
  size_t h = std::hash<std::string_view>{}(text);
  for (size_t v : {size_t(pixelSize), size_t(wrapWidth), size_t(align), size_t(bold), size_t(rich), size_t(maxLines)}) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  }
  return h;
}

// Lookups take a view, so finding a cached text never copies its string.
struct Hash {
  using is_transparent = void;
  size_t operator()(const Key& k) const {
    return HashOf(k.text, k.pixelSize, k.wrapWidth, k.align, k.bold, k.rich, k.maxLines);
  }
  size_t operator()(const KeyView& k) const {
    return HashOf(k.text, k.pixelSize, k.wrapWidth, k.align, k.bold, k.rich, k.maxLines);
  }
};
struct Equal {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return std::string_view(a.text) == std::string_view(b.text) && a.pixelSize == b.pixelSize &&
           a.wrapWidth == b.wrapWidth && a.align == b.align && a.bold == b.bold && a.rich == b.rich &&
           a.maxLines == b.maxLines;
  }
};

struct Entry {
  TextTexture t;
  int64_t lastUsed = 0;
};

struct State {
  SDL_Renderer* renderer = nullptr;
  bool software = false;  // SDL's software renderer: the frame's own loops copy tinted texts
  std::unordered_map<Key, Entry, Hash, Equal> cache;
  int64_t frame = 0;
  int64_t renders = 0;
  int64_t bytes = 0;  // of the cached texts' pixels
};

int64_t BytesOf(const TextTexture& t) { return int64_t(t.width) * t.height * 4; }

State& S() {
  static State state;
  return state;
}

// Drops everything from a '<' through the next '>', so "a<b>c" becomes "ac"; a '<' with no '>'
// after it stays as text.
std::string StripTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      const size_t end = text.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

int WidthOf(TTF_Font* font, const std::string& s) {
  int w = 0, h = 0;
  if (s.empty() || TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Splits at newlines, then wraps each paragraph at word boundaries to `wrap` pixels
// (a word longer than the width stands on its own line).
std::vector<std::string> Lines(TTF_Font* font, const std::string& text, int wrap) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The <= lets an empty last paragraph count: "a\n" gives "a" and "", and an empty text gives one
  // empty line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string para = text.substr(start, end - start);
    if (wrap <= 0 || WidthOf(font, para) <= wrap) {
      lines.push_back(para);
    } else {
      std::string line;
      size_t p = 0;
      while (p < para.size()) {
        size_t q = para.find(' ', p);
        if (q == std::string::npos) q = para.size();
        const std::string word = para.substr(p, q - p);
        const std::string tryLine = line.empty() ? word : line + " " + word;
        // If "aa bb" fits and "aa bb cc" does not, "aa bb" is stored and "cc" starts the next
        // line. An empty `line` takes its word whatever the width, so no blank line is stored
        // ahead of an overlong word.
        if (!line.empty() && WidthOf(font, tryLine) > wrap) {
          lines.push_back(line);
          line = word;
        } else {
          line = tryLine;
        }
        p = q + 1;
      }
      lines.push_back(line);
    }
    start = end + 1;
  }
  return lines;
}

// `line` with "…" after it, short enough for `wrap` pixels: characters go from its end, whole
// UTF-8 sequences at a time, and the spaces before the ellipsis with them.
std::string Ellipsized(TTF_Font* font, std::string line, int wrap) {
  static const std::string kEllipsis = "\u2026";
  // With `wrap` at 0 or less only trailing spaces go. A line that runs empty still returns the
  // ellipsis alone, even if that is wider than `wrap`.
  while (!line.empty() && (line.back() == ' ' || (wrap > 0 && WidthOf(font, line + kEllipsis) > wrap))) {
    do line.pop_back();
    while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80);
    if (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0xC0) line.pop_back();
  }
  return line + kEllipsis;
}

// The first `maxLines` lines, each within `wrap`; the last ends in an ellipsis where the text
// went on, as does any line a single word made too wide.
void KeepLines(TTF_Font* font, std::vector<std::string>& lines, int wrap, int maxLines) {
  if (maxLines <= 0) return;
  const bool cut = static_cast<int>(lines.size()) > maxLines;
  if (cut) lines.resize(static_cast<size_t>(maxLines));
  for (size_t i = 0; i < lines.size(); ++i) {
    // Five lines with a limit of 2 leave indexes 0 and 1, and index 1 gets the ellipsis even if
    // its own words fit.
    const bool last = cut && i + 1 == lines.size();
    if (last || (wrap > 0 && WidthOf(font, lines[i]) > wrap)) lines[i] = Ellipsized(font, lines[i], wrap);
  }
}

TextTexture Render(std::string_view raw, int pixelSize, bool bold, int wrap, TextAlign align, bool rich, int maxLines) {
  TextTexture out;
  TTF_Font* font = Fonts::At(pixelSize, bold);
  if (!font || !S().renderer) return out;
  const std::string text = rich ? StripTags(raw) : std::string(raw);
  std::vector<std::string> lines = Lines(font, text, wrap);
  KeepLines(font, lines, wrap, maxLines);
  const int skip = TTF_FontLineSkip(font);
  std::vector<SDL_Surface*> rendered;
  int width = 1;
  for (const std::string& line : lines) {
    // White ink lets a colour modulation on the texture set the final text colour. An empty or
    // failed line stores null, which keeps its index and so its row on the page.
    SDL_Surface* s = line.empty() ? nullptr : TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
    rendered.push_back(s);
    if (s) width = std::max(width, s->w);
  }
  const int height = std::max(1, skip * static_cast<int>(lines.size()));
  SDL_Surface* page = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (page) {
    // The clear pixels are white too, so linear scaling does not mix a dark colour into the glyph
    // edges.
    SDL_FillRect(page, nullptr, SDL_MapRGBA(page->format, 255, 255, 255, 0));
    for (size_t i = 0; i < rendered.size(); ++i) {
      SDL_Surface* s = rendered[i];
      if (!s) continue;
      // Copies the glyphs' alpha unchanged instead of blending them onto the clear page.
      SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
      // On a 100-pixel page a 60-pixel line starts at 0 when left-aligned, 40 when right-aligned
      // and 20 when centred.
      const int x = align == TextAlign::Left ? 0 : align == TextAlign::Right ? width - s->w : (width - s->w) / 2;
      SDL_Rect dst{x, static_cast<int>(i) * skip, s->w, s->h};
      SDL_BlitSurface(s, nullptr, page, &dst);
    }
    out.texture = S().software ? SoftPictures::MakeTexture(S().renderer, page)
                               : SDL_CreateTextureFromSurface(S().renderer, page);
    if (out.texture) {
      SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(out.texture, SDL_ScaleModeLinear);
      out.width = width;
      out.height = height;
      out.lineHeight = skip;
    }
    SDL_FreeSurface(page);
  }
  for (SDL_Surface* s : rendered) {
    if (s) SDL_FreeSurface(s);
  }
  if (!out.texture) Log::Line("text: cannot make a texture for \"%.*s\": %s", int(raw.size()), raw.data(), SDL_GetError());
  ++S().renders;
  return out;
}

}  // namespace

// Cached textures belong to the previous renderer, so they go first. Call this while that renderer
// still exists, since SDL destroys a renderer's textures along with it.
void TextRenderer::SetRenderer(SDL_Renderer* renderer) {
  Clear();
  SDL_RendererInfo info{};
  S().renderer = renderer;
  S().software = renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

const TextTexture* TextRenderer::Get(std::string_view text, int pixelSize, bool bold, int wrapWidth, TextAlign align,
                                     bool richText, int maxLines) {
  State& s = S();
  if (text.empty() || !s.renderer) return nullptr;
  const KeyView view{text, pixelSize, wrapWidth, align, bold, richText, maxLines};
  auto it = s.cache.find(view);
  if (it == s.cache.end()) {
    Entry e{Render(text, pixelSize, bold, wrapWidth, align, richText, maxLines), 0};
    // A failure is not cached, so the next call for the same text renders again.
    if (!e.t.texture) return nullptr;
    it = s.cache.emplace(Key{std::string(text), pixelSize, wrapWidth, align, bold, richText, maxLines}, e).first;
    s.bytes += BytesOf(e.t);
  }
  it->second.lastUsed = s.frame;
  // The pointer survives later insertions, as unordered_map does not move its elements, but it
  // ends when EndFrame drops the entry or Clear runs.
  return &it->second.t;
}

void TextRenderer::EndFrame() {
  State& s = S();
  ++s.frame;
  // The sweep runs every 60th frame, so an entry goes 61 to 120 frames after its last use: one
  // last used at frame 0 stays at frame 60, where the difference does not exceed 60, and goes at
  // 120.
  if (s.frame % 60 != 0) return;
  for (auto it = s.cache.begin(); it != s.cache.end();) {
    if (s.frame - it->second.lastUsed > kKeepFrames) {
      s.bytes -= BytesOf(it->second.t);
      SoftPictures::Forget(it->second.t.texture);
      SDL_DestroyTexture(it->second.t.texture);
      it = s.cache.erase(it);
    } else {
      ++it;
    }
  }
}

// Resets the cache and its byte total together; the frame and render counters run on.
void TextRenderer::Clear() {
  for (auto& [key, e] : S().cache) {
    SoftPictures::Forget(e.t.texture);
    SDL_DestroyTexture(e.t.texture);
  }
  S().cache.clear();
  S().bytes = 0;
}

int64_t TextRenderer::renderCount() { return S().renders; }
int TextRenderer::cachedCount() { return static_cast<int>(S().cache.size()); }
int64_t TextRenderer::heldBytes() { return S().bytes; }

}  // namespace tiles
