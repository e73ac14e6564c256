// Screenshot: the frame as a PNG file, and PNG files read back as pixels (tests).
#pragma once

#include <string>

#include "platform/render/Renderer.h"

namespace tiles {

class Screenshot {
 public:
  // Writes the last drawn frame. False (and one log line) when it cannot be written.
  static bool Save(const std::string& file);
  // Reads a PNG into pixels (0xRRGGBBAA, rows from the top). False when unreadable.
  static bool Load(const std::string& file, PixelImage& out);
};

}  // namespace tiles
