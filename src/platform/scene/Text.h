// Text: a line (or lines) of text drawn in the object's rectangle.
#pragma once

#include <string>

#include "platform/scene/Component.h"
#include "platform/core/Math.h"

namespace tiles {

enum class TextAlign { Left, Center, Right };

class Text : public ComponentOf<Text> {
 public:
  std::string text;
  float fontSize = 36;  // canvas units
  Color color = Color::White();
  TextAlign align = TextAlign::Center;
  bool bold = false;
  bool richText = false;
  bool shrinkToFit = false;  // drawn smaller where its wrapped lines would overflow its height
  float minFontSize = 0;     // with shrinkToFit, the smallest it is drawn (canvas units, 0: no
                             // floor); lines that still overflow go, the last kept ending in "…"
  bool raycastTarget = false;
};

}  // namespace tiles
