#include "platform/EngineReset.h"

#include <algorithm>
#include <vector>

#include "platform/AppPause.h"
#include "platform/LayoutLoader.h"
#include "platform/ads/AdSdk.h"
#include "platform/anim/Scheduler.h"
#include "platform/anim/Tween.h"
#include "platform/audio/SongClock.h"
#include "platform/core/EventLog.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/KeyFocus.h"
#include "platform/input/Physics2D.h"
#include "platform/input/UiInput.h"
#include "platform/io/Haptics.h"

namespace tiles {
namespace {

// Built on first use, so a registration made during another file's static initialisation already
// finds the list ready.
std::vector<void (*)()>& WorldResets() {
  static std::vector<void (*)()> resets;
  return resets;
}

}  // namespace

void AddWorldReset(void (*reset)()) {
  auto& resets = WorldResets();
  if (std::find(resets.begin(), resets.end(), reset) == resets.end()) resets.push_back(reset);
}

void ResetEngineState() {
  AdSdk::Shutdown();  // first: its thread stops handing anything over
  Scheduler::Clear();
  TweenEngine::KillAll();
  Physics2D::Reset();
  Input::Reset();
  UiInput::Reset();
  KeyFocus::Reset();
  Time::Reset();
  EventLog::SetTime(0);  // what is written before the first frame happens at time 0
  AppPause::Reset();
  SongClock::Reset();
  Haptics::SetEnabled(true);  // vibration on, as a fresh app starts (the settings panel shows it on)
  LayoutLoader::DropPreload();  // built from the last world's sprites and clips
  for (auto reset : WorldResets()) reset();
}

}  // namespace tiles
