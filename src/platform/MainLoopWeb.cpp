// The web page's main loop: the browser's animation frames.
#include "platform/MainLoop.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>

#include "platform/core/Time.h"

namespace tiles {
namespace {

struct Loop {
  MainLoop::Frame frame;
  MainLoop::Finish finish;
  bool fixedStep = false;
  double last = 0;  // seconds, the page's clock
};
std::unique_ptr<Loop> loop;

double Now() { return emscripten_get_now() / 1000.0; }

// The page's status line (index.html) says the run ended, over the blank canvas.
void SayEnded() {
  EM_ASM({
    if (Module.setStatus) Module.setStatus("The game has stopped. Reload the page to play again.");
  });
}

void End() {
  emscripten_cancel_main_loop();
  const MainLoop::Finish finish = std::move(loop->finish);
  loop.reset();
  finish();
  SayEnded();
}

void Tick(void*) {
  const double now = Now();
  const double step = loop->fixedStep ? Time::kFixedStep : now - loop->last;
  loop->last = now;
  if (!loop->frame(step)) End();
}

// A hidden tab gets no frames: one frame of no time now lets the game read the hidden window
// (its sounds pause); back in view, the time away is not a frame's step.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  if (!loop) return EM_FALSE;
  if (event->hidden) {
    if (!loop->frame(0)) End();
  } else {
    loop->last = Now();
  }
  return EM_FALSE;
}

}  // namespace

void MainLoop::Run(bool fixedStep, Frame frame, Finish finish) {
  loop = std::make_unique<Loop>(Loop{std::move(frame), std::move(finish), fixedStep, Now()});
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  emscripten_set_main_loop_arg(Tick, nullptr, 0, EM_FALSE);
}

bool MainLoop::CanQuit() { return false; }

}  // namespace tiles
