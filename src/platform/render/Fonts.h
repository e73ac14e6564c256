// Fonts: the game's TrueType font, opened at the pixel sizes the texts are drawn at.
//
// The font file (DejaVuSans.ttf, and DejaVuSans-Bold.ttf for bold texts when present) is
// read once from the data dir's fonts/ folder and kept in memory; each pixel size opens
// its own face from those bytes, with its own cache of rendered glyphs. The kMaxFaces used
// last stay open (a punched score or a text shrunk to fit asks for many sizes in turn): the
// least recently used closes when another opens. A missing regular font is a start-up error
// naming the file; a missing bold face falls back to the regular one.
#pragma once

#include <string>

struct _TTF_Font;

namespace tiles {

class Fonts {
 public:
  // Reads <dir>/DejaVuSans.ttf (and the bold face). False, with `error` naming the file,
  // when the regular font cannot be read.
  static bool Init(const std::string& dir, std::string& error);
  static void Shutdown();
  static bool IsReady();

  static constexpr int kMaxFaces = 16;

  // The face at `pixelSize` (clamped to 4..512), or nullptr before Init. Owned here, and valid
  // until At opens kMaxFaces other sizes.
  static _TTF_Font* At(int pixelSize, bool bold);
};

}  // namespace tiles
