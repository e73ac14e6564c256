// How bright a colour looks: what the screen tests compare where a shade, not a hue, matters.
#pragma once

#include "platform/core/Math.h"

namespace tiles::testing {

inline float Luma(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

}  // namespace tiles::testing
