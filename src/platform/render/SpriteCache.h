// SpriteCache: the game's sprites by name, read once from the data dir's sprites/ folder.
//
// A sprite is data/sprites/<name>.svg (preferred) or <name>.png. Its metadata comes from
// the file itself:
//   svg  natural size = the root's viewBox (or width/height) in canvas units;
//        slice borders = the root's data-border="left bottom right top" attribute, in the
//        same units (absent: no borders).
//   png  natural size = the picture's pixels; borders from an optional <name>.border text
//        file next to it holding "left bottom right top".
// The cache owns every Sprite for the whole run (pointers stay valid until Clear()).
// Rasterised textures live in the renderer's texture cache, keyed by sprite and pixel size.
//
// A sprite is at most kMaxSide units (svg) or pixels (png) a side, checked in the viewBox or
// the PNG header before anything is decoded: a larger one is refused as broken.
//
// Get() of a name with no file logs one line naming the file it looked for and returns
// nullptr; the layout loader turns that into a start-up error.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/Sprite.h"

namespace tiles {

class SpriteCache {
 public:
  static constexpr int kMaxSide = 4096;  // a PNG this size decodes to 64 MB

  // The folder holding the sprite files (default: the build's data dir + "/sprites").
  static void SetDirectory(const std::string& dir);
  static const std::string& directory();

  // The sprite of that name, loaded on first use; nullptr (and one log line) when missing
  // or unreadable.
  static const Sprite* Get(const std::string& name);

  // A sprite made at run time (a downloaded or a drawn picture) under `name`, checked as a
  // file's; `file` names where it came from in a log line. The sprite already there under
  // that name is kept. nullptr (logged) when the picture is broken.
  static const Sprite* Put(const std::string& name, std::vector<unsigned char> bytes, bool svg,
                           const std::string& file);

  // The source bytes of a loaded sprite (the rasteriser reads them); empty when unknown.
  static const std::vector<unsigned char>& Bytes(const Sprite& sprite);
  static bool IsSvg(const Sprite& sprite);

  // Forgets every sprite (tests). Pointers handed out before become invalid.
  static void Clear();
};

}  // namespace tiles
