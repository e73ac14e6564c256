// FramePixels: plain fades and soft glows drawn straight into the software renderer's frame
// (ARGB8888), with the arithmetic of SDL's own blended fill and modulated blended copy, at a
// fraction of their cost: two channels a multiply, no unpacking of a pixel.
#pragma once

#include <cstdint>

namespace tiles {

struct SoftMask;

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The frame's pixels (pitch in pixels) and the part of it that may be drawn on.
struct FrameView {
  uint32_t* pixels = nullptr;
  int pitch = 0;
  PixelRect clip;
};

struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

class FramePixels {
 public:
  // `rect` blended with colour c at its alpha, as SDL's blended fill does.
  static void Fade(const FrameView& frame, PixelRect rect, Rgba8 c);
  // The mask's texels `src` over `dst` (which may reach past the clip), each pixel taking the
  // texel nearest its centre, tinted c with the mask's alpha times c.a: as SDL's modulated
  // blended copy of a white picture.
  static void Glow(const FrameView& frame, PixelRect dst, const SoftMask& mask, PixelRect src, Rgba8 c);
};

}  // namespace tiles
