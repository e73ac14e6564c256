// SoftStretches: kept pictures scaled by SDL's linear stretch, kept in turn while a copy at that
// size recurs from frame to frame, for the software renderer: the pieces of a sliced plate (a
// list's rows, a pill button) are stretched once instead of on every frame that draws them.
//
// Only a stretch asked in two frames running is kept, so a size that keeps changing (a scale
// tween) takes no memory and the caller's one scratch picture; one unused for a second goes,
// and the kept ones stay within kBudgetBytes. A steady frame allocates nothing.
#pragma once

#include <cstdint>

struct SDL_Rect;
struct SDL_Surface;
struct SDL_Texture;

namespace tiles {

class SoftStretches {
 public:
  static constexpr int64_t kBudgetBytes = 16ll << 20;

  // The part `from` of the texture's kept picture stretched to w x h (its pixels those of
  // SDL_SoftStretchLinear into a picture of that size), when this copy is steady: nullptr
  // the first frame it is asked, when the stretch fails, or when it does not fit the budget.
  static SDL_Surface* Get(SDL_Texture* texture, SDL_Surface* picture, const SDL_Rect& from, int w, int h);
  // The texture's stretches go with it.
  static void Forget(SDL_Texture* texture);
  static void EndFrame();
  static void Clear();
  static int keptCount();
  static int64_t heldBytes();
};

}  // namespace tiles
