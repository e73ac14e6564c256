// AdOverlay (engine internals): how the simulated network's ads look: a full-screen ad over the
// whole game (a sample advertisement card naming its format, a countdown, a close button that
// appears after a few seconds) and the banner at the bottom of the safe area.
//
// Main thread only. Its objects live in a tree of their own, drawn over the game's (the frame's
// render draws Root() after the game's tree). While a full-screen ad is open the ad holds the
// input (Input::SetCapture): the game takes no touch until it closes.
// Sprites: ad_card, ad_art, ad_badge, ad_button, ad_close (data/sprites).
#pragma once

#include <memory>

#include "platform/ads/AdTypes.h"
#include "platform/core/Math.h"

namespace tiles {

class GameObject;
class Image;
class Text;

class AdOverlay {
 public:
  struct Timing {
    float closeAfter = 3;  // seconds until the close button appears
    float watchFor = 0;    // rewarded formats: seconds to watch to the end for the reward
  };
  // What one frame brought.
  struct Frame {
    bool earned = false;  // watched to the end this frame
    bool closed = false;  // the player closed the ad this frame
  };

  AdOverlay();
  ~AdOverlay();
  AdOverlay(const AdOverlay&) = delete;
  AdOverlay& operator=(const AdOverlay&) = delete;

  // The tree to draw over the game, or nullptr when no overlay exists.
  static const GameObject* Root();

  // False when the ad cannot be drawn (its pictures are missing): nothing opens.
  bool Open(AdFormat format, Timing timing);
  bool IsOpen() const { return open_; }
  Frame Update(float dt);
  // The player's close, as the close button's click (tests and scripted runs use the button).
  void RequestClose();
  // The close button's centre in screen pixels, once it shows and a rewarded ad has earned.
  bool CloseTarget(Vec2& pixel) const;

  // The banner shows while it is asked to, except under a full-screen ad, which hides it
  // (its strip would cover the ad's own controls). IsBannerVisible is what was asked.
  void SetBannerVisible(bool visible);
  bool IsBannerVisible() const;

 private:
  bool Build();
  void Layout();
  void OnPointer(Vec2 pixel, bool down);
  bool OverClose(Vec2 pixel) const;
  void Close();

  std::unique_ptr<GameObject> root_;
  bool built_ = false, buildFailed_ = false;
  GameObject* canvas_ = nullptr;
  GameObject* fullScreen_ = nullptr;
  GameObject* closeButton_ = nullptr;
  GameObject* banner_ = nullptr;
  Text* formatText_ = nullptr;
  Text* countdownText_ = nullptr;
  Image* progress_ = nullptr;

  bool open_ = false;
  bool bannerWanted_ = false;
  AdFormat format_ = AdFormat::Interstitial;
  Timing timing_;
  float elapsed_ = 0;
  bool earned_ = false;
  bool pressedClose_ = false, closeAsked_ = false;
};

}  // namespace tiles
