#include "platform/EngineReset.h"

#include "platform/input/Input.h"
#include "platform/input/Physics2D.h"
#include "platform/anim/Scheduler.h"
#include "platform/core/Time.h"
#include "platform/anim/Tween.h"
#include "platform/input/UiInput.h"

namespace tiles {

void ResetEngineState() {
  Scheduler::Clear();
  TweenEngine::KillAll();
  Physics2D::Reset();
  Input::Reset();
  UiInput::Reset();
  Time::Reset();
}

}  // namespace tiles
