/*
 * Decides for each frame whether the app is away, held or running, and passes the frame loop a
 * game step and a frame step to match.
 */
#include "platform/AppPause.h"

#include "platform/FrameLoop.h"
#include "platform/ads/AdSdk.h"
#include "platform/audio/AudioDevice.h"
#include "platform/input/Input.h"

namespace tiles {
namespace {

double held = 0;
bool heldByGame = false;
bool wasStill = false;  // the last frame ran in the background or under an ad
std::function<void()> onReturnListener;

}  // namespace

bool AppPause::IsHeldByAd() { return AdSdk::IsShowingFullScreen() && AdSdk::pauseAppWhileFullScreen(); }

void AppPause::Hold(bool on) { heldByGame = on; }

bool AppPause::IsHeldByGame() { return heldByGame; }

void AppPause::SetOnReturn(std::function<void()> onReturn) { onReturnListener = std::move(onReturn); }

void AppPause::RunFrame(GameObject* root, double step) {
  const bool away = !Input::HasFocus();
  const bool heldByAd = !away && IsHeldByAd();
  // Runs before heldByGame is read below, so a hold set by the listener already counts for this
  // frame.
  if (wasStill && !away && !heldByAd && onReturnListener) onReturnListener();
  wasStill = away || heldByAd;
  // Time in the background is left out of held, even while the game holds itself.
  const bool holding = heldByAd || (!away && heldByGame);
  AudioDevice::Suspend(away || holding);
  if (holding) held += step;
  // For a step of 0.02 s, a held frame passes 0 and 0.02, and one in the background passes 0 and
  // 0.
  FrameLoop::RunFrame(root, away || holding ? 0.0 : step, away ? 0.0 : step);
}

double AppPause::heldSeconds() { return held; }

void AppPause::Reset() {
  held = 0;
  heldByGame = false;
  wasStill = false;
  onReturnListener = nullptr;
}

}  // namespace tiles
