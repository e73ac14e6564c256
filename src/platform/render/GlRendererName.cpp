/*
 * Looks up glGetString at run time and asks it for the renderer's name; a null from either step
 * becomes an empty string.
 */
#include "platform/render/GlRendererName.h"

#include <SDL.h>

namespace tiles {

std::string GlRendererName::Get() {
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace tiles
