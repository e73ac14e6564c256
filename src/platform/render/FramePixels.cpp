#include "platform/render/FramePixels.h"

#include <algorithm>
#include <cmath>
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
// x / 255 rounded down in each 16-bit lane, each at most 255 * 255.
inline __m128i Div255Lanes(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Four pixels at once, each channel times its pixel's k / 255 plus `over`: k in the 16-bit
// lanes of `keepLow` (pixels 0 and 1, four lanes each) and `keepHigh` (pixels 2 and 3).
inline __m128i Scale4(__m128i p, __m128i keepLow, __m128i keepHigh, __m128i over) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = Div255Lanes(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), keepLow));
  const __m128i high = Div255Lanes(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), keepHigh));
  return _mm_add_epi8(_mm_packus_epi16(low, high), over);  // a channel's sum never passes 255
}
#endif

// A picture's pixel p tinted and faded by c, over the frame's pixel d: SDL's modulated blend
// (each product divided by 255 rounded down, as SDL divides it).
inline uint32_t Modulated(uint32_t d, uint32_t p, Rgba8 c) {
  const uint32_t a = Div255Pair((p >> 24) * c.a);
  const uint32_t rb = Div255Pair(Div255Pair((((p >> 16) & 255) * c.r) << 16 | (p & 255) * c.b) * a);
  const uint32_t g = Div255Pair(Div255Pair(((p >> 8) & 255) * c.g) * a);
  return Scale(d, 255 - a) + ((a << 24) | rb | (g << 8));
}

// A picture's pixel p over d by its own alpha, as SDL's per-pixel-alpha blit blends it: each
// channel's two products shifted down by 8 (the alpha channel's taken whole), an opaque pixel
// copied.
inline uint32_t Blended(uint32_t d, uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 0) return d;
  if (a == 255) return p;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t k = shift == 24 ? 255 : a;
    out |= ((((p >> shift) & 255) * k >> 8) + (((d >> shift) & 255) * (255 - a) >> 8)) << shift;
  }
  return out;
}

#if defined(__SSE2__)
// Each of two pixels' alpha (16-bit lanes B G R A B G R A) in all four of its lanes.
inline __m128i AlphaLanes(__m128i p) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xff), 0xff); }

// The alpha in the colour lanes, 255 in the alpha lanes.
inline __m128i ColourFactor(__m128i a) {
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  return _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, _mm_set1_epi16(255)));
}

// Modulated for two pixels in 16-bit lanes, `tint` the colour's lanes.
inline __m128i Modulated2(__m128i d, __m128i p, __m128i tint) {
  p = Div255Lanes(_mm_mullo_epi16(p, tint));
  const __m128i a = AlphaLanes(p);
  p = Div255Lanes(_mm_mullo_epi16(p, ColourFactor(a)));
  return _mm_add_epi16(p, Div255Lanes(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), a))));
}

// Blended for two pixels in 16-bit lanes, before the clear and opaque ones are picked out.
inline __m128i Blended2(__m128i d, __m128i p) {
  const __m128i a = AlphaLanes(p);
  return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(p, ColourFactor(a)), 8),
                       _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), a)), 8));
}
#endif

// A row of n picture pixels over the frame's, by Modulated (c not white and opaque) or Blended.
void BlendRow(uint32_t* row, const uint32_t* picture, int n, Rgba8 c) {
  const bool plain = (c.r & c.g & c.b & c.a) == 255;
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  const __m128i tint = _mm_set_epi16(c.a, c.r, c.g, c.b, c.a, c.r, c.g, c.b);
  for (; i + 4 <= n; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picture + i));
    const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(p, alpha), zero);
    if (_mm_movemask_epi8(clear) == 0xffff) continue;
    auto* at = reinterpret_cast<__m128i*>(row + i);
    const __m128i d = _mm_loadu_si128(at);
    const __m128i dLow = _mm_unpacklo_epi8(d, zero), dHigh = _mm_unpackhi_epi8(d, zero);
    const __m128i pLow = _mm_unpacklo_epi8(p, zero), pHigh = _mm_unpackhi_epi8(p, zero);
    __m128i out;
    if (plain) {
      const __m128i opaque = _mm_cmpeq_epi32(_mm_and_si128(p, alpha), alpha);
      out = _mm_packus_epi16(Blended2(dLow, pLow), Blended2(dHigh, pHigh));
      out = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out));
      out = _mm_or_si128(_mm_and_si128(opaque, p), _mm_andnot_si128(opaque, out));
    } else {
      out = _mm_packus_epi16(Modulated2(dLow, pLow, tint), Modulated2(dHigh, pHigh, tint));
    }
    _mm_storeu_si128(at, out);
  }
#endif
  for (; i < n; ++i) row[i] = plain ? Blended(row[i], picture[i]) : Modulated(row[i], picture[i], c);
}

// The picture's bilinear sample at 16.16 fixed point (x, y), as SDL's turned copy takes it:
// clear where the 2 x 2 texels it weighs reach past the last row or column (or are all clear).
inline uint32_t Sample(const PictureView& p, int x, int y) {
  const int tx = x >> 16, ty = y >> 16;
  if (tx < 0 || ty < 0 || tx >= p.width - 1 || ty >= p.height - 1) return 0;
  const uint32_t* top = p.pixels + static_cast<int64_t>(ty) * p.pitch + tx;
  const uint32_t* bottom = top + p.pitch;
  if (((top[0] | top[1] | bottom[0] | bottom[1]) >> 24) == 0) return 0;  // clear whatever its weights
  const int ex = x & 0xffff, ey = y & 0xffff;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int c00 = (top[0] >> shift) & 255, c01 = (top[1] >> shift) & 255;
    const int c10 = (bottom[0] >> shift) & 255, c11 = (bottom[1] >> shift) & 255;
    const int t1 = ((((c01 - c00) * ex) >> 16) + c00) & 255;
    const int t2 = ((((c11 - c10) * ex) >> 16) + c10) & 255;
    out |= static_cast<uint32_t>(((((t2 - t1) * ey) >> 16) + t1) & 255) << shift;
  }
  return out;
}

PixelRect Intersect(PixelRect a, PixelRect b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The texel nearest the centre of pixel i of n, over `size` texels from `start`.
inline int Nearest(int64_t i, int64_t n, int start, int size) {
  return start + static_cast<int>((2 * i + 1) * size / (2 * n));
}

// A row of n pixels faded by c into `out` (which may be `in`).
void FadeRow(uint32_t* out, const uint32_t* in, int n, Rgba8 c) {
  const uint32_t keep = 255u - c.a, over = Premultiplied(c, c.a);
  int i = 0;
#if defined(__SSE2__)
  const __m128i keep4 = _mm_set1_epi16(static_cast<short>(keep)), over4 = _mm_set1_epi32(static_cast<int>(over));
  for (; i + 4 <= n; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Scale4(p, keep4, keep4, over4));
  }
#endif
  for (; i < n; ++i) out[i] = Scale(in[i], keep) + over;
}

}  // namespace

void FramePixels::Fade(const FrameView& frame, PixelRect rect, Rgba8 c) {
  const PixelRect cut = Intersect(rect, frame.clip);
  for (int y = cut.y; y < cut.y + cut.h; ++y) {
    uint32_t* row = frame.pixels + static_cast<int64_t>(y) * frame.pitch + cut.x;
    FadeRow(row, row, cut.w, c);
  }
}

void FramePixels::Glow(const FrameView& frame, PixelRect dst, const SoftMask& mask, PixelRect src, Rgba8 c) {
  src = Intersect(src, {0, 0, mask.width, mask.height});
  const PixelRect cut = Intersect(dst, frame.clip);
  if (cut.w <= 0 || cut.h <= 0 || src.w <= 0 || src.h <= 0 || c.a == 0) return;
  // For each mask level: the tinted pixel it lays down and what it leaves of the one under it
  // (also in each of four 16-bit lanes).
  uint32_t over[256];
  uint32_t keep[256];
  uint64_t keepLanes[256];
  for (uint32_t m = 0; m < 256; ++m) {
    const uint32_t k = m * c.a / 255;
    over[m] = Premultiplied(c, k);
    keep[m] = 255 - k;
    keepLanes[m] = keep[m] * 0x0001000100010001ull;
  }
  static std::vector<int> columns;  // kept: a steady frame allocates nothing
  columns.resize(static_cast<size_t>(cut.w));
  for (int i = 0; i < cut.w; ++i) columns[i] = Nearest(cut.x + i - dst.x, dst.w, src.x, src.w);
  const int step = mask.texelStep;
  for (int y = cut.y; y < cut.y + cut.h; ++y) {
    const int ty = Nearest(y - dst.y, dst.h, src.y, src.h);
    // The pixels over the texels of the row that show (the columns never go back).
    const SoftMask::Span span = mask.spans[static_cast<size_t>(ty)];
    const int i0 = static_cast<int>(std::lower_bound(columns.begin(), columns.end(), span.first) - columns.begin());
    const int i1 = static_cast<int>(std::lower_bound(columns.begin() + i0, columns.end(), span.end) - columns.begin());
    const uint8_t* texels = mask.alpha + static_cast<int64_t>(ty) * mask.rowStep;
    uint32_t* row = frame.pixels + static_cast<int64_t>(y) * frame.pitch + cut.x;
    int i = i0;
#if defined(__SSE2__)
    for (; i + 4 <= i1; i += 4) {
      const uint8_t m0 = texels[columns[i] * step], m1 = texels[columns[i + 1] * step];
      const uint8_t m2 = texels[columns[i + 2] * step], m3 = texels[columns[i + 3] * step];
      if ((keep[m0] & keep[m1] & keep[m2] & keep[m3]) == 255) continue;  // too faint to show
      const auto lanes = [&](uint8_t m) { return static_cast<long long>(keepLanes[m]); };
      const __m128i keepLow = _mm_set_epi64x(lanes(m1), lanes(m0)), keepHigh = _mm_set_epi64x(lanes(m3), lanes(m2));
      const __m128i over4 = _mm_set_epi32(static_cast<int>(over[m3]), static_cast<int>(over[m2]),
                                          static_cast<int>(over[m1]), static_cast<int>(over[m0]));
      auto* at = reinterpret_cast<__m128i*>(row + i);
      _mm_storeu_si128(at, Scale4(_mm_loadu_si128(at), keepLow, keepHigh, over4));
    }
#endif
    for (; i < i1; ++i) {
      const uint8_t m = texels[columns[i] * step];
      if (keep[m] != 255) row[i] = Scale(row[i], keep[m]) + over[m];
    }
  }
}

void FramePixels::FadedCopy(const FrameView& frame, int x, int y, const PictureView& picture, Rgba8 c) {
  const PixelRect cut = Intersect({x, y, picture.width, picture.height}, frame.clip);
  for (int row = cut.y; row < cut.y + cut.h; ++row) {
    FadeRow(frame.pixels + static_cast<int64_t>(row) * frame.pitch + cut.x,
            picture.pixels + static_cast<int64_t>(row - y) * picture.pitch + (cut.x - x), cut.w, c);
  }
}

void FramePixels::Copy(const FrameView& frame, int x, int y, const PictureView& picture, Rgba8 c) {
  const PixelRect cut = Intersect({x, y, picture.width, picture.height}, frame.clip);
  for (int row = cut.y; row < cut.y + cut.h; ++row) {
    BlendRow(frame.pixels + static_cast<int64_t>(row) * frame.pitch + cut.x,
             picture.pixels + static_cast<int64_t>(row - y) * picture.pitch + (cut.x - x), cut.w, c);
  }
}

void FramePixels::Turn(const FrameView& frame, PixelRect box, double cx, double cy, double angle,
                       const PictureView& picture, Rgba8 c) {
  constexpr double kPi = 3.14159265358979323846;
  // The picture's point under each pixel, turned back: its steps along a row, in 16.16.
  const double turn = angle * (kPi / 180.0), cs = std::cos(turn), sn = std::sin(turn);
  const int icos = static_cast<int>(cs * 65536.0), isin = static_cast<int>(-sn * 65536.0);
  const int fixedCx = static_cast<int>(cx * 65536.0), fixedCy = static_cast<int>(cy * 65536.0);
  // The turned box's bounds, a pixel wider: a pixel whose centre falls off the picture draws nothing.
  double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
  for (int corner = 0; corner < 4; ++corner) {
    const double px = (corner & 1 ? box.w : 0) - cx, py = (corner & 2 ? box.h : 0) - cy;
    const double tx = cs * px - sn * py, ty = sn * px + cs * py;
    x0 = std::min(x0, tx), y0 = std::min(y0, ty), x1 = std::max(x1, tx), y1 = std::max(y1, ty);
  }
  const int left = static_cast<int>(std::floor(x0 + cx)) - 1, top = static_cast<int>(std::floor(y0 + cy)) - 1;
  const PixelRect bounds{box.x + left, box.y + top, static_cast<int>(std::ceil(x1 + cx)) + 1 - left,
                         static_cast<int>(std::ceil(y1 + cy)) + 1 - top};
  const PixelRect cut = Intersect(bounds, frame.clip);
  if (cut.w <= 0 || cut.h <= 0) return;
  static std::vector<uint32_t> samples;  // kept: a steady frame allocates nothing
  samples.resize(static_cast<size_t>(cut.w));
  for (int y = cut.y; y < cut.y + cut.h; ++y) {
    const double sx = cut.x - box.x + 0.5 - cx, sy = y - box.y + 0.5 - cy;
    int fx = static_cast<int>(icos * sx - isin * sy + fixedCx - 32768);
    int fy = static_cast<int>(isin * sx + icos * sy + fixedCy - 32768);
    for (int i = 0; i < cut.w; ++i, fx += icos, fy += isin) samples[i] = Sample(picture, fx, fy);
    BlendRow(frame.pixels + static_cast<int64_t>(y) * frame.pitch + cut.x, samples.data(), cut.w, c);
  }
}

}  // namespace tiles
