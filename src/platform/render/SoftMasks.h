// SoftMasks: the alpha of soft white pictures (the glows), kept beside their textures for the
// software renderer, which draws them tinted into the frame itself (FramePixels::Glow): SDL's
// own modulated, blended, scaled copy costs several times as much a pixel.
//
// Soft: no two neighbouring pixels differ by more than kSoftStep levels, colour premultiplied
// by alpha, so the nearest texel is within those few levels of a linear scaling. White: every
// pixel that shows is white, so the tint is the whole colour.
//
// The full-size mask is the alpha bytes of the picture itself (the texture's own pixels, which
// SoftPictures keeps): only the halves are held apart.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Surface;
struct SDL_Texture;

namespace tiles {

struct SoftMask {
  struct Span {
    int first = 0, end = 0;  // the texels of a row that show: [first, end), empty when none does
  };
  int width = 0, height = 0;
  // Texel (x, y)'s alpha is alpha[y * rowStep + x * texelStep], rows from the top.
  const uint8_t* alpha = nullptr;
  int texelStep = 1, rowStep = 0;
  std::vector<uint8_t> own;        // a half's alpha (the full size reads the picture's)
  std::vector<Span> spans;         // one a row
  std::unique_ptr<SoftMask> half;  // the same at half the size, 2 x 2 texels averaged (none under 16)

  uint8_t At(int x, int y) const {
    return alpha[static_cast<int64_t>(y) * rowStep + static_cast<int64_t>(x) * texelStep];
  }
};

class SoftMasks {
 public:
  static constexpr int kSoftStep = 6;

  // Whether an ARGB8888 picture is soft and white.
  static bool IsSoftWhite(SDL_Surface* surface);
  // The picture's alpha as a mask when it is soft and white, else nullptr. It reads only the
  // picture: a worker thread makes the masks of the pictures it rasterises. Its full size reads
  // the picture's own alpha bytes, so it holds only while the picture lives.
  static std::unique_ptr<SoftMask> Make(SDL_Surface* surface);
  // Keeps `mask`, made of a copy of `pixels`, as the texture's, its full size read from `pixels`
  // (the texture's own, SoftPictures::Get) from now on. Nothing is kept without either.
  static void Keep(SDL_Texture* texture, std::unique_ptr<SoftMask> mask, SDL_Surface* pixels);
  static const SoftMask* Get(SDL_Texture* texture);  // nullptr: none kept
  static int64_t heldBytes();                        // the masks' alpha, halves included
  static void Forget(SDL_Texture* texture);
  static void Clear();
};

}  // namespace tiles
