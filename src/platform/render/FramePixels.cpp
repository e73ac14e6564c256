#include "platform/render/FramePixels.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/render/SoftMasks.h"

namespace tiles {
namespace {

// x / 255 rounded down in both 16-bit halves of a word, each at most 255 * 255.
inline uint32_t Div255Pair(uint32_t x) { return ((x + 0x00010001u + ((x >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu; }

// Every channel of a pixel times k / 255, rounded down (two channels a multiply).
inline uint32_t Scale(uint32_t p, uint32_t k) {
  return Div255Pair((p & 0x00ff00ffu) * k) | (Div255Pair(((p >> 8) & 0x00ff00ffu) * k) << 8);
}

// Colour c premultiplied by alpha k, as an ARGB8888 pixel of alpha k.
inline uint32_t Premultiplied(Rgba8 c, uint32_t k) {
  return (k << 24) | ((c.r * k / 255) << 16) | ((c.g * k / 255) << 8) | (c.b * k / 255);
}

#if defined(__SSE2__)
// Four pixels at once, each channel times its pixel's k / 255 plus `over`: k in the 16-bit
// lanes of `keepLow` (pixels 0 and 1, four lanes each) and `keepHigh` (pixels 2 and 3).
inline __m128i Scale4(__m128i p, __m128i keepLow, __m128i keepHigh, __m128i over) {
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
  __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), keepLow);
  __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), keepHigh);
  low = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(low, one), _mm_srli_epi16(low, 8)), 8);
  high = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(high, one), _mm_srli_epi16(high, 8)), 8);
  return _mm_add_epi8(_mm_packus_epi16(low, high), over);  // a channel's sum never passes 255
}
#endif

PixelRect Intersect(PixelRect a, PixelRect b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The texel nearest the centre of pixel i of n, over `size` texels from `start`.
inline int Nearest(int64_t i, int64_t n, int start, int size) {
  return start + static_cast<int>((2 * i + 1) * size / (2 * n));
}

}  // namespace

void FramePixels::Fade(const FrameView& frame, PixelRect rect, Rgba8 c) {
  const PixelRect cut = Intersect(rect, frame.clip);
  const uint32_t keep = 255u - c.a, over = Premultiplied(c, c.a);
  for (int y = cut.y; y < cut.y + cut.h; ++y) {
    uint32_t* row = frame.pixels + static_cast<int64_t>(y) * frame.pitch;
    int x = cut.x;
#if defined(__SSE2__)
    const __m128i keep4 = _mm_set1_epi16(static_cast<short>(keep)), over4 = _mm_set1_epi32(static_cast<int>(over));
    for (; x + 4 <= cut.x + cut.w; x += 4) {
      auto* at = reinterpret_cast<__m128i*>(row + x);
      _mm_storeu_si128(at, Scale4(_mm_loadu_si128(at), keep4, keep4, over4));
    }
#endif
    for (; x < cut.x + cut.w; ++x) row[x] = Scale(row[x], keep) + over;
  }
}

void FramePixels::Glow(const FrameView& frame, PixelRect dst, const SoftMask& mask, PixelRect src, Rgba8 c) {
  src = Intersect(src, {0, 0, mask.width, mask.height});
  const PixelRect cut = Intersect(dst, frame.clip);
  if (cut.w <= 0 || cut.h <= 0 || src.w <= 0 || src.h <= 0) return;
  // For each mask level: the tinted pixel it lays down and what it leaves of the one under it.
  uint32_t over[256];
  uint32_t keep[256];
  for (uint32_t m = 0; m < 256; ++m) {
    const uint32_t k = m * c.a / 255;
    over[m] = Premultiplied(c, k);
    keep[m] = 255 - k;
  }
  static std::vector<int> columns;  // kept: a steady frame allocates nothing
  columns.resize(static_cast<size_t>(cut.w));
  for (int i = 0; i < cut.w; ++i) columns[i] = Nearest(cut.x + i - dst.x, dst.w, src.x, src.w);
  for (int y = cut.y; y < cut.y + cut.h; ++y) {
    const uint8_t* texels = mask.alpha.data() + static_cast<int64_t>(Nearest(y - dst.y, dst.h, src.y, src.h)) * mask.width;
    uint32_t* row = frame.pixels + static_cast<int64_t>(y) * frame.pitch + cut.x;
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= cut.w; i += 4) {
      const uint8_t m0 = texels[columns[i]], m1 = texels[columns[i + 1]];
      const uint8_t m2 = texels[columns[i + 2]], m3 = texels[columns[i + 3]];
      if ((m0 | m1 | m2 | m3) == 0) continue;  // outside the glow
      const auto k = [&](uint8_t m) { return static_cast<short>(keep[m]); };
      const __m128i keepLow = _mm_set_epi16(k(m1), k(m1), k(m1), k(m1), k(m0), k(m0), k(m0), k(m0));
      const __m128i keepHigh = _mm_set_epi16(k(m3), k(m3), k(m3), k(m3), k(m2), k(m2), k(m2), k(m2));
      const __m128i over4 = _mm_set_epi32(static_cast<int>(over[m3]), static_cast<int>(over[m2]),
                                          static_cast<int>(over[m1]), static_cast<int>(over[m0]));
      auto* at = reinterpret_cast<__m128i*>(row + i);
      _mm_storeu_si128(at, Scale4(_mm_loadu_si128(at), keepLow, keepHigh, over4));
    }
#endif
    for (; i < cut.w; ++i) {
      const uint8_t m = texels[columns[i]];
      if (keep[m] != 255) row[i] = Scale(row[i], keep[m]) + over[m];
    }
  }
}

}  // namespace tiles
