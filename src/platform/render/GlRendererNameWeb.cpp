// The web page's GlRendererName: the browser's unmasked name of the WebGL context's renderer.
#include "platform/render/GlRendererName.h"

#include <emscripten.h>

#include <cstdlib>

// clang-format off
EM_JS(char*, tiles_webgl_renderer, (), {
  if (typeof GLctx === "undefined" || !GLctx) return 0;
  var info = GLctx.getExtension("WEBGL_debug_renderer_info");
  var name = info ? GLctx.getParameter(info.UNMASKED_RENDERER_WEBGL) : GLctx.getParameter(GLctx.RENDERER);
  return stringToNewUTF8(String(name || ""));
});
// clang-format on

namespace tiles {

std::string GlRendererName::Get() {
  char* name = tiles_webgl_renderer();
  const std::string out = name ? name : "";
  std::free(name);
  return out;
}

}  // namespace tiles
