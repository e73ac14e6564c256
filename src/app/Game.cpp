#include "app/Game.h"

#include <chrono>
#include <thread>

#include "platform/EventLog.h"
#include "platform/FrameLoop.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Time.h"

namespace tiles {

int RunGame(const Options& options) {
  if (!options.eventsFile.empty() && !EventLog::Open(options.eventsFile)) return 1;
  if (options.seed) Random::Seed(*options.seed);

  GameObject root("Canvas");
  const double quitAfter = options.quitAfter.value_or(3.0);
  Log::Line("headless demo: running %.1f s of game time", quitAfter);
  auto last = std::chrono::steady_clock::now();
  while (Time::time() < quitAfter) {
    double delta = Time::kFixedStep;
    if (!options.fixedStep) {
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
      const auto now = std::chrono::steady_clock::now();
      delta = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    FrameLoop::RunFrame(&root, delta);
  }
  Log::Line("done after %lld frames", static_cast<long long>(Time::frameCount()));
  EventLog::Close();
  return 0;
}

}  // namespace tiles
