#include "platform/EngineReset.h"

#include "platform/Input.h"
#include "platform/Physics2D.h"
#include "platform/Scheduler.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/UiInput.h"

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
