// Renderer: draws the object tree, in tree order, into the frame.
//
// Two targets: headless, a software renderer drawing into an offscreen surface the size of
// the screen; or a window, where the frame is drawn into a texture the size of the screen
// and then shown letterboxed in the window. A window without a GPU draws as a headless run
// does, into a surface of its own (where the game's own pixel loops draw too), uploaded to the
// window each frame. All draw exactly the same pixels' worth.
//
// What is drawn, for every active object (inactive ones are skipped with their subtree):
//   Image            sprite or plain rectangle; colour and alpha; simple, sliced, tiled,
//                    filled horizontally by fill amount (see Image.h)
//   Text             white-rendered text tinted by its colour, aligned in the rectangle
//   ParticleEffect   its living particles
//   PanelGroup       multiplies the alpha of its whole subtree
//   ScrollList       clips its children to its rectangle
// in component order, then the children. Rotation and scale of each rectangle apply to
// everything drawn in it. Disabled components draw nothing.
//
// A steady frame allocates nothing and renders no text or sprite anew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"

struct SDL_Renderer;
struct SDL_Window;

namespace tiles {

class GameObject;
struct Sprite;

struct RenderStats {
  int quads = 0;  // textured or plain rectangles drawn
};

// The pixels the renderer holds, in bytes.
struct RenderMemory {
  int64_t frames = 0;    // the frame, and the software window's copy of it and its scratch picture
  int64_t pictures = 0;  // sprite pictures, prepared ones included
  int64_t prepared = 0;  // of those, the ones kept for the loaded screens
  int64_t texts = 0;
  int64_t masks = 0;     // the glows' alpha masks
  int64_t stretches = 0;  // pictures' steady stretched copies (a sliced plate's pieces)
};

// Pixels of a frame: 0xRRGGBBAA, rows from the top.
struct PixelImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int yFromTop) const;  // 0 outside
  Color ColorAt(int x, int yFromTop) const;
};

// What a window draws with: the GPU through OpenGL, the game's software path, or (Auto) the
// software path where OpenGL is itself a software rasteriser (Mesa's llvmpipe, softpipe,
// swrast), or where its first frames take longer than the software path's budget for a frame.
enum class WindowRendering { Auto, Gl, Software };

class Renderer {
 public:
  // Auto's trial: the GL frames (drawing and showing) after the first kTrialSkip, whose median
  // over kTrialFrames above kSoftwareBudgetMs hands the window to the software path.
  static constexpr int kTrialSkip = 5;
  static constexpr int kTrialFrames = 20;
  static constexpr double kSoftwareBudgetMs = 8.0;

  // The frame is the current Screen's size. False with `error` when the renderer cannot start.
  static bool InitHeadless(std::string& error);
  static bool InitWindow(SDL_Window* window, std::string& error,
                         WindowRendering rendering = WindowRendering::Auto);
  // Whether the window draws through the software path (always true headless).
  static bool software();
  // A window is about to open: a screen set loaded before it does has its pictures rasterised
  // in the background meanwhile (opening a window and its renderer takes many milliseconds),
  // and they become the window's textures when it draws them.
  static void ExpectWindow(int width, int height);
  static void Shutdown();
  static bool IsReady();
  static bool IsHeadless();
  static int width();
  static int height();

  // Clears the frame and draws the tree under `root`, then the tree under `over` on top of it
  // when given (the ads' overlay over the game).
  static void DrawFrame(const GameObject& root, const GameObject* over = nullptr);
  // Rasterises, ahead of their first showing, the sprites the tree under `root` can show, its
  // hidden objects included, at the sizes they are drawn at (backgrounds only where they show
  // on the screen; an object popped in from nothing or shrunk in from large at its own size
  // too), and `named` sprites at the sizes of the images of their shape (the ones the
  // screens swap in). Called when a screen set loads, so a play starts without a hitch. What
  // the tree shows now is ready on return; the rest is rasterised in the background.
  static void PrepareSprites(const GameObject& root, const std::vector<const Sprite*>& named);
  // Waits for the pictures still rasterised in the background: a play calls it before it
  // moves, so none of its frames waits for one.
  static void FinishPreparing();
  // On by default; a run no one watches draws too few frames to gain from it: off, the pictures
  // are only promised and made when first drawn, so its frames draw the same pictures.
  static void SetPrepareSprites(bool on);
  // On by default: a headless frame's fades and glows are drawn by the game's own pixel loops
  // (FramePixels), SDL's being several times slower; off, by SDL (what they are checked against).
  static void SetFramePixels(bool on);
  // A frame that is not drawn (nothing will read it): the caches age by one frame all the
  // same, so a later frame draws as it would have after drawing every frame.
  static void SkipFrame();
  // Window: shows the frame letterboxed. Headless: finishes the frame.
  static void Present();

  // The last drawn frame.
  static bool ReadPixels(PixelImage& out);
  static const RenderStats& stats();  // of the last frame
  static RenderMemory memory();       // held now

  static SDL_Renderer* sdl();
};

}  // namespace tiles
