#include "platform/MainLoop.h"

#include <chrono>
#include <thread>

#include "platform/core/Time.h"

namespace tiles {
namespace {

using Clock = std::chrono::steady_clock;

// Frames keep to a fixed beat, so oversleeping never adds up.
void Pace(Clock::time_point& deadline) {
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / Time::targetFrameRate()));
  deadline += period;
  const auto now = Clock::now();
  if (deadline < now - period) deadline = now;  // far behind (a hitch): start a new beat
  std::this_thread::sleep_until(deadline);
}

}  // namespace

void MainLoop::Run(bool fixedStep, Frame frame, Finish finish) {
  auto last = Clock::now();
  auto deadline = last;
  for (;;) {
    const auto frameStart = Clock::now();
    const double step = fixedStep ? Time::kFixedStep : std::chrono::duration<double>(frameStart - last).count();
    last = frameStart;
    if (!frame(step)) break;
    if (!fixedStep) Pace(deadline);
  }
  finish();
}

bool MainLoop::CanQuit() { return true; }

}  // namespace tiles
