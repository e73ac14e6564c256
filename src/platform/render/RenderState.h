// RenderState (engine internals): what the renderer's files share about the frame being drawn:
// its targets, its view and clips, the cover waiting to be drawn, the text size streaks.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/FramePixels.h"
#include "platform/render/Renderer.h"

namespace tiles {

class GameObject;
class Text;

namespace render_detail {

constexpr float kMaxPictureSide = 4096;  // the largest texture side a sprite is rasterised at

struct State {
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;  // the software frame: headless, or a window's without a GPU (in `shown`)
  SDL_Window* window = nullptr;
  SDL_Texture* target = nullptr;     // a GPU window's frame
  SDL_Renderer* presenter = nullptr;  // a software window's own renderer, showing `shown`
  SDL_Texture* shown = nullptr;       // the window's texture, whose pixels the software frame is
  int trial = -1;                     // Auto's GL trial: frames shown so far, -1 when none runs
  std::vector<double> trialMs;        // the trial's frame times
  uint64_t frameStart = 0;            // performance counter at the start of the frame's drawing
  SDL_Texture* dot = nullptr;      // default particle
  SDL_Texture* white = nullptr;    // plain rectangles that turn
  SDL_Surface* scratch = nullptr;  // a picture scaled for FramePixels, kept from frame to frame
  bool framePixels = true;         // fades and glows drawn into a software frame by FramePixels
  int width = 0, height = 0;
  bool prepare = true;  // rasterise what a loaded screen set can show ahead of its showing (else promise it)
  bool windowExpected = false;  // pictures are prepared before the renderer starts
  Affine2 worldToPixels;  // world units -> renderer pixels (y down)
  std::vector<SDL_Rect> clips;
  const GameObject* stackedRows = nullptr;  // the content of the clipping list being drawn
  const GameObject* frameCover = nullptr;   // not yet drawn this frame: what comes before it is hidden
  RenderStats stats, frameStats;
  // The last full-frame opaque rectangle waits to be drawn: whatever comes before it in the
  // frame (the clear, another full-frame picture) never shows, and a full-frame fade drawn
  // straight over it is folded into its colour.
  struct Cover {
    enum class Kind { None, Clear, Fill, Copy } kind = Kind::None;
    SDL_Texture* texture = nullptr;
    SDL_Rect src{};
    SDL_FRect dst{};
    int flip = 0;
    SDL_Color c{};
    SDL_Color fade{};    // a plain fade laid on the picture as it is copied
    bool faded = false;
  } cover;
  int64_t frame = 0;
  // The font size each text was last drawn at, and for how many frames running.
  struct TextStreak {
    float px = 0;
    int64_t frame = 0;
    int frames = 0;
    bool fromAppearance = false;  // the streak began on the frame the text came into view
  };
  std::unordered_map<const Text*, TextStreak> textStreaks;

  // A run that ends without Shutdown still frees its frame; the renderer takes every
  // texture made on it along.
  ~State() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (presenter) SDL_DestroyRenderer(presenter);
    if (surface) SDL_FreeSurface(surface);
    if (scratch) SDL_FreeSurface(scratch);
  }
};

// The renderer's one state.
State& S();

SDL_Color ToSdl(Color c);
// A pixel coordinate as an int: far off the frame it only needs to stay off it.
int PixelEdge(float v);
// A part of a kept picture, as FramePixels reads it.
PictureView PicturePixels(SDL_Surface* surface, const SDL_Rect& r);

}  // namespace render_detail
}  // namespace tiles
