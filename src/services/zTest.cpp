/*
 * Measure plays the source and raises isCount; Update then adds up frame time until playback
 * moves, and restarts the routine for the next figure.
 */
#include "services/zTest.h"

#include <cstdio>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

// Measure resumes on this object, so its routine must not outlive it.
zTest::~zTest() { Scheduler::Stop(this); }

void zTest::ButtonTest() {
  // One routine at a time: a second press restarts it rather than doubling the plays.
  Scheduler::Stop(this);
  Scheduler::Start(this, Measure());
}

Task zTest::Measure() {
  co_await Seconds(1);
  // While numberCount is above 0, a second pass means playback stayed at 0 for a second.
  for (int i = 0; i < 5; ++i) {
    fCount = 0;
    isCount = true;
    if (aSource) aSource->Play();
    co_await Seconds(1);
  }
}

void zTest::Update(float dt) {
  if (numberCount <= 0 || !isCount || !aSource) return;
  // The frame that finds playback moving is not added: two frames of 1/60 s at 0 log 0.0333.
  if (aSource->time() == 0) {
    fCount += dt;
    if (txtFps) {
      char text[32];
      std::snprintf(text, sizeof text, "%.3f", fCount);
      txtFps->text = text;
    }
    return;
  }
  Log::Debug("audio start-up: %.4f s", fCount);
  --numberCount;
  aSource->Stop();
  isCount = false;
  ButtonTest();
}

void zTest::Bind(TypeRegistry& types) {
  types.Register<zTest>("zTest")
      .Field("aSource", &zTest::aSource)
      .Field("txtFps", &zTest::txtFps)
      .Field("numberCount", &zTest::numberCount)
      .Op("ButtonTest", &zTest::ButtonTest);
}

}  // namespace tiles
