// GlRendererName (engine internals): the name of the rasteriser behind the current OpenGL
// context, as its driver gives it ("" when it gives none). On the desktop that is GL_RENDERER
// ("llvmpipe (LLVM 15.0.6, 256 bits)"); a web page's WebGL hides it behind "WebKit WebGL",
// so there it is the unmasked name the browser tells ("ANGLE (Google, Vulkan 1.3.0
// (SwiftShader Device ...))").
#pragma once

#include <string>

namespace tiles {

class GlRendererName {
 public:
  static std::string Get();
};

}  // namespace tiles
