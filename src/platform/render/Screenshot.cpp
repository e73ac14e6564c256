#include "platform/render/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "platform/core/EventLog.h"
#include "platform/core/Log.h"

namespace tiles {

bool Screenshot::Save(const std::string& file) {
  PixelImage frame;
  if (!Renderer::ReadPixels(frame)) {
    Log::Line("screenshot %s not written: no frame", file.c_str());
    return false;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(frame.pixels.data(), frame.width, frame.height, 32,
                                                      frame.width * 4, SDL_PIXELFORMAT_RGBA8888);
  const bool ok = s && IMG_SavePNG(s, file.c_str()) == 0;
  if (s) SDL_FreeSurface(s);
  if (!ok) {
    Log::Line("screenshot %s not written: %s", file.c_str(), IMG_GetError());
    return false;
  }
  EventLog::Write("screenshot", {{"file", file}});
  return true;
}

bool Screenshot::Load(const std::string& file, PixelImage& out) {
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) {
    Log::Line("picture %s unreadable: %s", file.c_str(), IMG_GetError());
    return false;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
  SDL_FreeSurface(loaded);
  if (!s) return false;
  out.width = s->w;
  out.height = s->h;
  out.pixels.resize(static_cast<size_t>(s->w) * s->h);
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    std::copy(row, row + s->w, out.pixels.begin() + static_cast<ptrdiff_t>(y) * s->w);
  }
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return true;
}

}  // namespace tiles
