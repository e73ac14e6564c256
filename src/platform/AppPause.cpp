/*
 * Turns focus and ad state, sampled once at the start of a frame, into the two time steps that
 * FrameLoop takes.
 */
#include "platform/AppPause.h"

#include "platform/FrameLoop.h"
#include "platform/ads/AdSdk.h"
#include "platform/audio/AudioDevice.h"
#include "platform/input/Input.h"

namespace tiles {
namespace {

double held = 0;

}  // namespace

bool AppPause::IsHeldByAd() { return AdSdk::IsShowingFullScreen() && AdSdk::pauseAppWhileFullScreen(); }

void AppPause::RunFrame(GameObject* root, double step) {
  const bool away = !Input::HasFocus();
  const bool heldByAd = !away && IsHeldByAd();
  AudioDevice::Suspend(away || heldByAd);
  if (heldByAd) held += step;
  // For a step of 0.02 s: away passes 0 and 0, held by an ad 0 and 0.02, otherwise 0.02 twice.
  FrameLoop::RunFrame(root, away || heldByAd ? 0.0 : step, away ? 0.0 : step);
}

double AppPause::heldSeconds() { return held; }

void AppPause::Reset() { held = 0; }

}  // namespace tiles
