// The web page's insets: the page measures env(safe-area-inset-*) in CSS pixels (web/pre.js,
// Module.safeAreaInsets), over the canvas's size in CSS pixels (it fills the page).
#include "platform/render/DisplayInsets.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, tiles_safe_area_insets, (float* into), {
  var insets = Module.safeAreaInsets ? Module.safeAreaInsets() : [0, 0, 0, 0];
  var canvas = Module.canvas;
  var sides = [canvas.clientHeight, canvas.clientWidth, canvas.clientHeight, canvas.clientWidth];
  for (var i = 0; i < 4; ++i) HEAPF32[(into >> 2) + i] = insets[i] > 0 && sides[i] > 0 ? insets[i] / sides[i] : 0;
});
// clang-format on

namespace tiles {

Insets DisplayInsets::Read() {
  float edges[4] = {};
  tiles_safe_area_insets(edges);
  return {edges[0], edges[1], edges[2], edges[3]};
}

}  // namespace tiles
