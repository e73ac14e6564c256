// FramePixels: plain fades, soft glows and see-through pictures drawn straight into the software
// renderer's frame (ARGB8888), with the arithmetic of SDL's own blended fill and blended copies,
// at a fraction of their cost: two channels a multiply, or four pixels at once.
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

// An ARGB8888 picture's pixels (pitch in pixels), rows from the top.
struct PictureView {
  const uint32_t* pixels = nullptr;
  int pitch = 0;
  int width = 0, height = 0;
};

class FramePixels {
 public:
  // `rect` blended with colour c at its alpha, as SDL's blended fill does.
  static void Fade(const FrameView& frame, PixelRect rect, Rgba8 c);
  // The mask's texels `src` over `dst` (which may reach past the clip), each pixel taking the
  // texel nearest its centre, tinted c with the mask's alpha times c.a: as SDL's modulated
  // blended copy of a white picture.
  static void Glow(const FrameView& frame, PixelRect dst, const SoftMask& mask, PixelRect src, Rgba8 c);
  // The picture copied 1:1 with its top-left at (x, y) under the fade c: the pixels of an
  // opaque copy followed by Fade, in one pass.
  static void FadedCopy(const FrameView& frame, int x, int y, const PictureView& picture, Rgba8 c);
  // The picture copied 1:1 with its top-left at (x, y), blended as SDL blends a picture: tinted
  // and faded by c through its modulated blend, or with c white and opaque its plain one.
  static void Copy(const FrameView& frame, int x, int y, const PictureView& picture, Rgba8 c);
  // The picture, laid over `box` (its size), turned `angle` degrees clockwise about the point
  // (cx, cy) of the box, then blended as Copy. Each pixel takes the picture bilinearly where its
  // centre falls, in SDL's 16.16 fixed point; a sample reaching the picture's last row or column
  // is left out, as SDL's turned copy leaves it.
  static void Turn(const FrameView& frame, PixelRect box, double cx, double cy, double angle,
                   const PictureView& picture, Rgba8 c);
};

}  // namespace tiles
