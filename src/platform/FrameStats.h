// FrameStats: how long a run's frames took (the game's --stats).
//
// The frame loop marks each frame's start, the start of its drawing and its end; nothing is
// kept until Enable(true). A frame's time is the wall time from its start to the next frame's
// start: the work, the pacing and the wait for the display, which is what a player sees. Its
// update part is the work before drawing (input to tweens), its draw part the render stage
// (or the skipped-frame hook). The longest frames are kept with where they fell (the game
// time, the split, the sprites and texts the renderer made in them), so a hitch can be found.
// Memory: the process's peak resident memory, and the most the renderer held of each kind of
// pixels at the end of any frame, so a peak can be told apart.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/Renderer.h"

namespace tiles {

class FrameStats {
 public:
  // A frame, by the time it took and where it fell.
  struct Frame {
    double ms = 0;          // from its start to the next frame's start
    int64_t frame = 0;      // Time::frameCount()
    double gameTime = 0;    // Time::time() in it
    double updateMs = 0, drawMs = 0;
    int sprites = 0, texts = 0;  // sprite pictures rasterised and texts rendered in it
  };
  static constexpr int kLongestKept = 5;

  struct Summary {
    int64_t frames = 0;        // frame times measured (every frame but the last)
    double p50Ms = 0, p99Ms = 0, maxMs = 0;
    int64_t overTwoPeriods = 0;  // frames longer than two target frame periods
    double periodMs = 0;
    double updateMs = 0, drawMs = 0;  // mean work a frame
    int64_t drawn = 0, skipped = 0;   // frames whose render stage ran or was skipped
    double startupMs = 0;             // from Enable to the end of the first frame drawn
    std::vector<Frame> longest;       // the longest frames, longest first (kLongestKept at most)
    double peakResidentMB = 0;        // the process's, from the system
    RenderMemory mostHeld;            // each the most the renderer held at a frame's end
  };

  // Starts (or restarts) measuring, the start-up from now and frame times from the next frame
  // on; off forgets what was measured.
  static void Enable(bool on);
  static bool IsEnabled();

  // The frame loop's side.
  static void BeginFrame();
  static void BeginDraw();
  static void EndFrame(bool drawn);

  // The figures so far, against a frame period of `periodSeconds`.
  static Summary Summarise(double periodSeconds);
  // Prints the summary on standard error and writes it as a `stats` event.
  static void Report(double periodSeconds);
};

}  // namespace tiles
