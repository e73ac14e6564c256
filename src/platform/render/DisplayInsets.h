// DisplayInsets: the edges of the window the system keeps for its own (a cut-out, rounded
// corners, a status or home bar), as fractions of the window's height (top, bottom) and width
// (left, right), whatever units the window counts in. A web page reads them from the browser
// (CSS env(safe-area-inset-*), as the page's viewport-fit=cover lets the page under them);
// a desktop window has none.
#pragma once

namespace tiles {

struct Insets {
  float top = 0, right = 0, bottom = 0, left = 0;
  constexpr bool operator==(const Insets&) const = default;
};

class DisplayInsets {
 public:
  static Insets Read();
};

}  // namespace tiles
