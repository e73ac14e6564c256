#include "platform/render/Renderer.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/render/Quads.h"
#include "platform/render/RenderState.h"
#include "platform/render/SoftMasks.h"
#include "platform/render/SoftStretches.h"
#include "platform/render/SpritePreparation.h"
#include "platform/render/SpriteTextures.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/TreeDraw.h"
#include "platform/render/Window.h"

namespace tiles {

using namespace render_detail;

namespace {

// A soft round dot for particles without a sprite.
SDL_Texture* MakeDot(SDL_Renderer* r) {
  constexpr int kSize = 64;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  auto* px = static_cast<Uint32*>(s->pixels);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float dx = (x + 0.5f) / kSize * 2 - 1, dy = (y + 0.5f) / kSize * 2 - 1;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float a = std::clamp((1 - d) * 2.5f, 0.0f, 1.0f);
      px[y * (s->pitch / 4) + x] = SDL_MapRGBA(s->format, 255, 255, 255, static_cast<Uint8>(a * a * 255));
    }
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  if (t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  return t;
}

SDL_Texture* MakeWhite(SDL_Renderer* r) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

bool Finish(std::string& error) {
  State& s = S();
  if (!s.renderer) {
    error = std::string("the renderer did not start: ") + SDL_GetError();
    Renderer::Shutdown();
    return false;
  }
  s.windowExpected = false;
  SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_BLEND);
  s.dot = MakeDot(s.renderer);
  s.white = MakeWhite(s.renderer);
  s.clips.reserve(8);
  SpriteTextures::SetRenderer(s.renderer);
  TextRenderer::SetRenderer(s.renderer);
  return true;
}

// The caches age by one frame: texts' size streaks, sprite and text textures, kept stretches.
void EndFrame() {
  State& s = S();
  if (++s.frame % 60 == 0) {
    for (auto it = s.textStreaks.begin(); it != s.textStreaks.end();) {
      it = s.frame - it->second.frame > 60 ? s.textStreaks.erase(it) : std::next(it);
    }
  }
  SpriteTextures::EndFrame();
  TextRenderer::EndFrame();
  SoftStretches::EndFrame();
}

}  // namespace

uint32_t PixelImage::At(int x, int yFromTop) const {
  if (x < 0 || yFromTop < 0 || x >= width || yFromTop >= height) return 0;
  return pixels[static_cast<size_t>(yFromTop) * width + x];
}

Color PixelImage::ColorAt(int x, int yFromTop) const {
  const uint32_t p = At(x, yFromTop);
  return {((p >> 24) & 255) / 255.0f, ((p >> 16) & 255) / 255.0f, ((p >> 8) & 255) / 255.0f, (p & 255) / 255.0f};
}

// A frame surface of the screen's size and SDL's software renderer drawing into it, where the
// game's own pixel loops draw too: over `pixels` (rows `pitch` bytes apart) when given, else
// its own.
bool MakeSoftwareFrame(std::string& error, void* pixels = nullptr, int pitch = 0) {
  State& s = S();
  s.surface = pixels ? SDL_CreateRGBSurfaceWithFormatFrom(pixels, s.width, s.height, 32, pitch, SDL_PIXELFORMAT_ARGB8888)
                     : SDL_CreateRGBSurfaceWithFormat(0, s.width, s.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s.surface) {
    error = std::string("no offscreen frame: ") + SDL_GetError();
    return false;
  }
  s.renderer = SDL_CreateSoftwareRenderer(s.surface);
  return true;
}

// The name of an OpenGL renderer's rasteriser when that is Mesa's software one, else "".
std::string SoftwareRasteriser(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || SDL_strncmp(info.name, "opengl", 6) != 0) return "";
  // The renderer's context is current once it is made: its GL_RENDERER string names the rasteriser.
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  if (!name) return "";
  std::string text(reinterpret_cast<const char*>(name));
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (lower.find(software) != std::string::npos) return text;
  }
  return "";
}

// Whether the machine has no GPU device for OpenGL to drive (Mesa's hardware drivers open
// /dev/dri, NVIDIA's its /dev/nvidia0, a Windows host's GPU under WSL /dev/dxg): its OpenGL can
// then only be a software rasteriser, and trying it would load that rasteriser, some 50 MB of
// compiler and driver held for the rest of the run.
bool NoGpuDevice() {
#if defined(__linux__) && !defined(__ANDROID__)
  struct stat st{};
  for (const char* device : {"/dev/dri", "/dev/nvidia0", "/dev/dxg"}) {
    if (stat(device, &st) == 0) return false;
  }
  return true;
#else
  return false;
#endif
}

// A window without a GPU: its software renderer only shows the frame, drawn as a headless one
// is (SDL's software renderer drawing into a texture has no pixels for the game's loops), into
// the pixels of the texture the window shows: no second frame, and nothing to upload.
bool MakeSoftwareWindowFrame(SDL_Renderer* windowRenderer, std::string& error) {
  State& s = S();
  s.presenter = windowRenderer;
  // In the window's own format when that is the frame's without its alpha (X11's usual): its
  // bytes upload as they are, and SDL scales them into the window with no conversion.
  const Uint32 format = SDL_GetWindowPixelFormat(s.window) == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888
                                                                                      : SDL_PIXELFORMAT_ARGB8888;
  s.shown = SDL_CreateTexture(windowRenderer, format, SDL_TEXTUREACCESS_STREAMING, s.width, s.height);
  if (!s.shown) {
    error = std::string("no frame texture: ") + SDL_GetError();
    return false;
  }
  SDL_SetTextureBlendMode(s.shown, SDL_BLENDMODE_NONE);  // the frame is opaque: copied, not blended
  SDL_SetTextureScaleMode(s.shown, SDL_ScaleModeLinear);
  // A software texture's lock only says where its pixels are: they stay put while it lives.
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(s.shown, nullptr, &pixels, &pitch) != 0) {
    error = std::string("no frame texture: ") + SDL_GetError();
    return false;
  }
  SDL_UnlockTexture(s.shown);
  return MakeSoftwareFrame(error, pixels, pitch);
}

bool Renderer::InitHeadless(std::string& error) {
  // The first renderer takes over what was prepared before it (ExpectWindow).
  if (S().renderer) Shutdown();
  State& s = S();
  s.width = Screen::width();
  s.height = Screen::height();
  if (!MakeSoftwareFrame(error)) return false;
  return Finish(error);
}

bool Renderer::InitWindow(SDL_Window* window, std::string& error, WindowRendering rendering) {
  // The first renderer takes over what was prepared before it (ExpectWindow).
  if (S().renderer) Shutdown();
  State& s = S();
  if (!window) {
    error = "no window to draw in";
    return false;
  }
  s.width = Screen::width();
  s.height = Screen::height();
  s.window = window;
  // Drawn in software, the frame goes to the window as it is (shared memory on X11), not through
  // a software OpenGL texture, which SDL would otherwise choose and which costs more than the
  // frame's drawing (a player's own SDL_FRAMEBUFFER_ACCELERATION still decides).
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool softwareDriver = driver && SDL_strcasecmp(driver, "software") == 0;
  const bool noGpu = rendering == WindowRendering::Auto && NoGpuDevice();
  if (noGpu) Log::Debug("renderer: no GPU device (/dev/dri, /dev/nvidia0, /dev/dxg); drawing in software");
  if (rendering != WindowRendering::Software && !softwareDriver && !noGpu) {
    s.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!s.renderer) Log::Line("renderer: no accelerated renderer (%s); drawing in software", SDL_GetError());
  }
  const std::string rasteriser = s.renderer ? SoftwareRasteriser(s.renderer) : "";
  if (s.renderer && rendering == WindowRendering::Auto && !rasteriser.empty()) {
    Log::Debug("renderer: OpenGL is a software rasteriser (%s); drawing in software", rasteriser.c_str());
    SDL_DestroyRenderer(s.renderer);
    s.renderer = nullptr;
  }
  if (!s.renderer) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    s.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  s.trial = rendering == WindowRendering::Auto ? 0 : -1;
  SDL_RendererInfo info{};
  if (s.renderer && SDL_GetRendererInfo(s.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
    Log::Debug("renderer: the window draws in software");
    SDL_Renderer* windowRenderer = std::exchange(s.renderer, nullptr);
    if (!MakeSoftwareWindowFrame(windowRenderer, error)) {
      Shutdown();
      return false;
    }
  } else if (s.renderer) {
    Log::Debug("renderer: the window draws with %s%s%s%s", info.name, rasteriser.empty() ? "" : " (",
               rasteriser.c_str(), rasteriser.empty() ? "" : ")");
    s.target = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, s.width, s.height);
    if (!s.target || SDL_SetRenderTarget(s.renderer, s.target) != 0) {
      error = std::string("no frame texture: ") + SDL_GetError();
      Shutdown();
      return false;
    }
    SDL_SetTextureScaleMode(s.target, SDL_ScaleModeLinear);
  }
  return Finish(error);
}

void Renderer::ExpectWindow(int width, int height) {
  State& s = S();
  s.windowExpected = !s.renderer;
  s.width = width;
  s.height = height;
}

void Renderer::Shutdown() {
  State& s = S();
  s.windowExpected = false;
  SpriteTextures::SetRenderer(nullptr);
  TextRenderer::SetRenderer(nullptr);
  if (s.dot) SDL_DestroyTexture(s.dot);
  if (s.white) SDL_DestroyTexture(s.white);
  s.white = nullptr;
  if (s.scratch) SDL_FreeSurface(s.scratch);
  s.scratch = nullptr;
  if (s.target) SDL_DestroyTexture(s.target);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  if (s.shown) SDL_DestroyTexture(s.shown);
  if (s.presenter) SDL_DestroyRenderer(s.presenter);
  s.shown = nullptr;
  s.presenter = nullptr;
  if (s.surface) SDL_FreeSurface(s.surface);
  s.dot = nullptr;
  s.cover = {};
  s.target = nullptr;
  s.renderer = nullptr;
  s.surface = nullptr;
  s.window = nullptr;
  s.clips.clear();
  s.trial = -1;
  s.trialMs.clear();
  s.textStreaks.clear();  // keyed by address: a later run's texts may reuse them
}

bool Renderer::IsReady() { return S().renderer != nullptr; }
bool Renderer::IsHeadless() { return S().surface != nullptr && !S().window; }
int Renderer::width() { return S().width; }
int Renderer::height() { return S().height; }
SDL_Renderer* Renderer::sdl() { return S().renderer; }
const RenderStats& Renderer::stats() { return S().stats; }

RenderMemory Renderer::memory() {
  const State& s = S();
  const auto bytes = [](const SDL_Surface* surface) { return surface ? int64_t(surface->pitch) * surface->h : 0; };
  RenderMemory m;
  m.frames = bytes(s.surface) + bytes(s.scratch);
  m.pictures = SpriteTextures::heldBytes();
  m.prepared = SpriteTextures::preparedBytes();
  m.texts = TextRenderer::heldBytes();
  m.masks = SoftMasks::heldBytes();
  m.stretches = SoftStretches::heldBytes();
  return m;
}

void Renderer::DrawFrame(const GameObject& root, const GameObject* over) {
  State& s = S();
  if (!s.renderer) return;
  s.frameStats = {};
  if (s.trial >= 0) s.frameStart = SDL_GetPerformanceCounter();
  SDL_RenderSetClipRect(s.renderer, nullptr);
  s.cover = {State::Cover::Kind::Clear, nullptr, {}, {}, 0, ToSdl(Color::Black())};
  // World units are pixels from the screen centre, y up; the frame's rows run down.
  const Affine2 world{1, 0, 0, -1, s.width * 0.5f, s.height * 0.5f};
  s.worldToPixels = world;
  s.frameCover = FrameCover(root, world);
  DrawNode(root, world, 1);
  s.frameCover = nullptr;
  while (!s.clips.empty()) PopClip();
  if (over) {
    DrawNode(*over, world, 1);
    while (!s.clips.empty()) PopClip();
  }
  DrawCover();
  s.stats = s.frameStats;
  EndFrame();
}

void Renderer::PrepareSprites(const GameObject& root, const std::vector<const Sprite*>& named) {
  State& s = S();
  if (!s.renderer && !s.windowExpected) return;
  s.worldToPixels = Affine2{1, 0, 0, -1, s.width * 0.5f, s.height * 0.5f};
  SpriteTextures::Prepare(SpritesToPrepare(root, named), s.prepare);
}

void Renderer::SetPrepareSprites(bool on) { S().prepare = on; }
void Renderer::SetFramePixels(bool on) { S().framePixels = on; }

void Renderer::FinishPreparing() { SpriteTextures::FinishPrepared(); }

void Renderer::SkipFrame() {
  if (S().renderer) EndFrame();
}

namespace {

void ShowFrame() {
  State& s = S();
  SDL_Renderer* out = s.renderer;
  SDL_Texture* frame = s.target;
  if (s.presenter) {
    SDL_RenderFlush(s.renderer);  // the frame, drawn into the shown texture's pixels, is whole
    out = s.presenter;
    frame = s.shown;
  } else {
    SDL_SetRenderTarget(s.renderer, nullptr);
  }
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(out, &ow, &oh);
  SDL_SetRenderDrawColor(out, 0, 0, 0, 255);
  const ScreenRect box = Window::Letterbox(ow, oh, s.width, s.height);
  const SDL_FRect dst{box.x, box.y, box.width, box.height};
  if (s.presenter) {
    // Only the bars around the frame are cleared: the whole window is as much again to write.
    // The software renderer puts the frame at whole pixels, cut towards zero.
    const int x0 = static_cast<int>(dst.x), y0 = static_cast<int>(dst.y);
    const int x1 = x0 + static_cast<int>(dst.w), y1 = y0 + static_cast<int>(dst.h);
    const SDL_Rect bars[4] = {{0, 0, ow, y0}, {0, y1, ow, oh - y1}, {0, y0, x0, y1 - y0}, {x1, y0, ow - x1, y1 - y0}};
    SDL_SetRenderDrawBlendMode(out, SDL_BLENDMODE_NONE);
    for (const SDL_Rect& bar : bars) {
      if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(out, &bar);
    }
  } else {
    SDL_RenderClear(out);
  }
  SDL_RenderCopyF(out, frame, nullptr, &dst);
  SDL_RenderPresent(out);
  if (!s.presenter) SDL_SetRenderTarget(s.renderer, s.target);
}

// Auto's trial of a GL window: each frame's drawing and showing, timed from the start of its
// drawing; a GL slower than the software path's budget gives the window to the software path
// (its pictures are rasterised again as they are drawn).
void TryGl() {
  State& s = S();
  const uint64_t now = SDL_GetPerformanceCounter();
  if (s.presenter || s.trial >= Renderer::kTrialSkip + Renderer::kTrialFrames) {
    s.trial = -1;
    return;
  }
  if (s.trial++ >= Renderer::kTrialSkip) {
    s.trialMs.push_back(1000.0 * static_cast<double>(now - s.frameStart) / static_cast<double>(SDL_GetPerformanceFrequency()));
  }
  if (s.trialMs.size() == Renderer::kTrialFrames) {
    std::nth_element(s.trialMs.begin(), s.trialMs.begin() + Renderer::kTrialFrames / 2, s.trialMs.end());
    const double median = s.trialMs[Renderer::kTrialFrames / 2];
    s.trialMs.clear();
    s.trial = -1;
    if (median > Renderer::kSoftwareBudgetMs) {
      Log::Debug("renderer: OpenGL frames take %.1f ms; drawing in software", median);
      SDL_Window* window = s.window;
      std::string error;
      if (!Renderer::InitWindow(window, error, WindowRendering::Software)) Log::Line("renderer: %s", error.c_str());
    }
  }
}

}  // namespace

bool Renderer::software() { return S().surface != nullptr; }

void Renderer::Present() {
  State& s = S();
  if (!s.renderer) return;
  if (!s.window) {
    SDL_RenderFlush(s.renderer);
    return;
  }
  ShowFrame();
  if (s.trial >= 0) TryGl();
}


bool Renderer::ReadPixels(PixelImage& out) {
  State& s = S();
  if (!s.renderer) return false;
  out.width = s.width;
  out.height = s.height;
  out.pixels.assign(static_cast<size_t>(s.width) * s.height, 0);
  if (SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, out.pixels.data(), s.width * 4) != 0) {
    Log::Line("renderer: cannot read the frame back: %s", SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace tiles
