/*
 * Draws the full-screen ad and the banner as one object tree, built on first use and reused for
 * later ads. Opening an ad resets its state, hides the banner and captures the pointer; the
 * per-frame update then advances the ad's clock, grants the reward, reveals the close button and
 * ends the ad. A tap or an outside request to close just sets a flag, which the next update acts
 * on and reports to its caller. The wish for a banner is kept apart from what is on screen, so the
 * banner returns after an ad.
 */
#include "platform/ads/AdOverlay.h"

#include <cmath>
#include <string>

#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/render/SpriteCache.h"
#include "platform/scene/CanvasScaler.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"

namespace tiles {
namespace {

// Set once a tree is complete, so it is null before the first successful Build. It does not own
// the tree; with several overlays the last one built is the one drawn.
const GameObject* drawnRoot = nullptr;

constexpr Color kInk{0.11f, 0.12f, 0.16f, 1};
constexpr Color kMuted{0.45f, 0.47f, 0.53f, 1};
constexpr Color kAccent{0.16f, 0.45f, 0.96f, 1};
constexpr float kBannerHeight = 112;

// The defaults give a centred box of no size. Where the anchors are apart, size is added to the
// span between them: {0, 0}, {1, 1} with no size fills the parent, and a width of -60 across the
// 620 wide card gives 560.
struct Box {
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f}, position{}, size{};
};

GameObject* Add(GameObject* parent, const char* name, const Box& box) {
  GameObject* o = parent->AddChild(name);
  RectTransform& r = o->rect();
  r.anchorMin = box.anchorMin;
  r.anchorMax = box.anchorMax;
  r.pivot = box.pivot;
  r.anchoredPosition = box.position;
  r.sizeDelta = box.size;
  return o;
}

Image* AddImage(GameObject* o, const Sprite* sprite, Color color, ImageType type = ImageType::Simple) {
  auto* image = o->AddComponent<Image>();
  image->sprite = sprite;
  image->color = color;
  image->type = type;
  return image;
}

Text* AddText(GameObject* o, const std::string& text, float size, Color color, bool bold = false,
              TextAlign align = TextAlign::Center) {
  auto* t = o->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->bold = bold;
  t->align = align;
  return t;
}

const char* FormatTitle(AdFormat format) {
  switch (format) {
    case AdFormat::Interstitial: return "Interstitial";
    case AdFormat::Rewarded: return "Rewarded video";
    case AdFormat::RewardedInterstitial: return "Rewarded interstitial";
    case AdFormat::AppOpen: return "App open";
    default: return "Banner";
  }
}

// These formats have to be watched for a set time before they pay, which changes the countdown,
// the progress bar and CloseTarget.
bool Rewarding(AdFormat format) { return format == AdFormat::Rewarded || format == AdFormat::RewardedInterstitial; }

}  // namespace

AdOverlay::AdOverlay() = default;

AdOverlay::~AdOverlay() {
  // The capture holds this object's pointer, so it must not outlive it. Tested with open_, since
  // with no ad open the capture may belong to someone else.
  if (open_) Input::SetCapture(nullptr);
  // A later overlay may have replaced the pointer; its tree stays drawn.
  if (drawnRoot == root_.get()) drawnRoot = nullptr;
}

const GameObject* AdOverlay::Root() { return drawnRoot; }

// The pictures come from the sprite directory; a missing one means the ad cannot be drawn.
bool AdOverlay::Build() {
  // Both outcomes are final: a built tree is reused, and after a missing picture every later call
  // fails without looking again.
  if (built_ || buildFailed_) return built_;
  const Sprite* card = SpriteCache::Get("ad_card");
  const Sprite* art = SpriteCache::Get("ad_art");
  const Sprite* badge = SpriteCache::Get("ad_badge");
  const Sprite* button = SpriteCache::Get("ad_button");
  const Sprite* close = SpriteCache::Get("ad_close");
  // Checked before anything is created, so a failure leaves no half-built tree.
  if (!card || !art || !badge || !button || !close) {
    buildFailed_ = true;
    return false;
  }
  root_ = std::make_unique<GameObject>("AdOverlay");
  canvas_ = root_->AddChild("Canvas");
  canvas_->AddComponent<CanvasScaler>();

  // The full-screen ad: a dark page, the card in the middle, the controls at the top.
  fullScreen_ = Add(canvas_, "FullScreen", {{0, 0}, {1, 1}});
  AddImage(fullScreen_, nullptr, {0.04f, 0.05f, 0.08f, 1});
  GameObject* top = Add(fullScreen_, "Top", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 120}});
  GameObject* adBadge = Add(top, "Badge", {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {32, 0}, {64, 40}});
  AddImage(adBadge, badge, Color::White(), ImageType::Sliced);
  AddText(Add(adBadge, "Label", {{0, 0}, {1, 1}}), "Ad", 24, kInk, true);
  countdownText_ = AddText(Add(top, "Countdown", {{0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-320, 48}}), "",
                           28, {1, 1, 1, 0.85f});
  closeButton_ = Add(top, "Close", {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-24, 0}, {76, 76}});
  AddImage(closeButton_, close, Color::White());

  GameObject* cardObject = Add(fullScreen_, "Card", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -10}, {620, 900}});
  AddImage(cardObject, card, Color::White(), ImageType::Sliced);
  AddImage(Add(cardObject, "Art", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -20}, {580, 400}}), art, Color::White());
  AddText(Add(cardObject, "Sample", {{0, 1}, {1, 1}, {0.5f, 1}, {0, -440}, {-60, 36}}), "SAMPLE ADVERTISEMENT", 22,
          kMuted, true);
  formatText_ = AddText(Add(cardObject, "Format", {{0, 1}, {1, 1}, {0.5f, 1}, {0, -480}, {-60, 44}}), "", 30, kAccent,
                        true);
  AddText(Add(cardObject, "Headline", {{0, 1}, {1, 1}, {0.5f, 1}, {0, -545}, {-60, 60}}), "Aurora Sky Atlas", 46, kInk,
          true);
  AddText(Add(cardObject, "Body", {{0, 1}, {1, 1}, {0.5f, 1}, {0, -615}, {-60, 40}}),
          "Name every star over your city tonight.", 26, kMuted);
  GameObject* install = Add(cardObject, "Install", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 60}, {460, 96}});
  AddImage(install, button, kAccent, ImageType::Sliced);
  AddText(Add(install, "Label", {{0, 0}, {1, 1}}), "Install", 36, Color::White(), true);

  GameObject* track = Add(fullScreen_, "Progress", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 8}});
  AddImage(track, nullptr, {1, 1, 1, 0.15f});
  // Stretched over the whole track; Update moves the bar through fillAmount, from 0 to 1, not by
  // resizing it.
  progress_ = AddImage(Add(track, "Fill", {{0, 0}, {1, 1}}), nullptr, kAccent, ImageType::Filled);
  fullScreen_->SetActive(false);

  // The banner: the SDK's full-width size, at the bottom of the safe area.
  banner_ = Add(canvas_, "Banner", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, kBannerHeight}});
  AddImage(banner_, nullptr, {0.97f, 0.97f, 0.99f, 1});
  AddImage(Add(banner_, "Rule", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 2}}), nullptr, {0.8f, 0.82f, 0.87f, 1});
  AddImage(Add(banner_, "Art", {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {16, 0}, {120, 84}}), art, Color::White());
  GameObject* bannerBadge = Add(banner_, "Badge", {{0, 1}, {0, 1}, {0, 1}, {148, -12}, {44, 28}});
  AddImage(bannerBadge, badge, Color::White(), ImageType::Sliced);
  AddText(Add(bannerBadge, "Label", {{0, 0}, {1, 1}}), "Ad", 18, kInk, true);
  AddText(Add(banner_, "Headline", {{0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {200, 12}, {-400, 40}}), "Aurora Sky Atlas", 30,
          kInk, true, TextAlign::Left);
  AddText(Add(banner_, "Sample", {{0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {148, -26}, {-340, 32}}),
          "Sample advertisement", 22, kMuted, false, TextAlign::Left);
  GameObject* open = Add(banner_, "Open", {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-20, 0}, {150, 64}});
  AddImage(open, button, kAccent, ImageType::Sliced);
  AddText(Add(open, "Label", {{0, 0}, {1, 1}}), "Open", 28, Color::White(), true);
  banner_->SetActive(false);

  // Set last: Update and IsBannerVisible test it before they rely on the tree.
  built_ = true;
  drawnRoot = root_.get();
  return true;
}

// The canvas follows the screen; the controls and the banner keep inside the safe area.
void AdOverlay::Layout() {
  // The order matters: the root takes the screen's size first, then the scaler applies it, and the
  // factor read after that fits the current size.
  root_->rect().sizeDelta = {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  auto* scaler = canvas_->GetComponent<CanvasScaler>();
  scaler->Apply();
  const float k = scaler->ScaleFactor();
  const ScreenRect safe = Screen::safeArea();
  // The safe area is in pixels and the anchored positions in canvas units, hence the division. On
  // a screen 2400 high with a safe area from y 60, 2250 high, 90 pixels remain on top; at a factor
  // of 1.5 the banner rises 40 units and the top bar drops 60.
  const float bottomInset = safe.y / k;
  const float topInset = (Screen::height() - safe.y - safe.height) / k;
  banner_->rect().anchoredPosition = {0, bottomInset};
  fullScreen_->Find("Top")->rect().anchoredPosition = {0, -topInset};
}

bool AdOverlay::Open(AdFormat format, Timing timing) {
  // A refused call leaves an ad already on screen untouched.
  if (open_ || !Build()) return false;
  open_ = true;
  format_ = format;
  timing_ = timing;
  elapsed_ = 0;
  earned_ = false;
  pressedClose_ = closeAsked_ = false;
  formatText_->text = FormatTitle(format);
  countdownText_->text.clear();
  closeButton_->SetActive(false);
  progress_->fillAmount = 0;
  fullScreen_->SetActive(true);
  // Hidden without clearing bannerWanted_, so Close can bring it back.
  banner_->SetActive(false);
  Layout();
  Input::SetCapture([this](Vec2 pixel, bool down) { OnPointer(pixel, down); });
  return true;
}

// A click needs both press and release on the button: sliding off cancels it, and a press made
// before the button appeared does not count. The ad is not closed here, because Close drops the
// very capture function this call comes from.
void AdOverlay::OnPointer(Vec2 pixel, bool down) {
  if (down) {
    pressedClose_ = OverClose(pixel);
  } else if (pressedClose_) {
    pressedClose_ = false;
    if (OverClose(pixel)) closeAsked_ = true;
  }
}

bool AdOverlay::OverClose(Vec2 pixel) const {
  if (!closeButton_->activeInHierarchy()) return false;
  const RectTransform& r = closeButton_->rect();
  // Tested in the button's own space, so the canvas scale and the inset need no handling here; the
  // edges count as inside.
  const Vec2 local = r.WorldToLocal(Screen::ScreenToWorld(pixel));
  const Vec2 min = r.RectMin(), size = r.Size();
  return local.x >= min.x && local.y >= min.y && local.x <= min.x + size.x && local.y <= min.y + size.y;
}

bool AdOverlay::CloseTarget(Vec2& pixel) const {
  // A rewarding ad may show its button before the reward is due, when closeAfter is shorter than
  // watchFor; the target is withheld until then. On false, pixel is left as it was.
  if (!open_ || !closeButton_->activeSelf() || (Rewarding(format_) && !earned_)) return false;
  const RectTransform& r = closeButton_->rect();
  pixel = Screen::WorldToScreen(r.WorldMatrix().Apply(r.RectMin() + r.Size() * 0.5f));
  return true;
}

// Ignored until the button is out. Unlike CloseTarget it does not wait for the reward, so a
// rewarding ad can end unearned.
void AdOverlay::RequestClose() {
  if (open_ && closeButton_->activeSelf()) closeAsked_ = true;
}

AdOverlay::Frame AdOverlay::Update(float dt) {
  Frame frame;
  if (!built_) return frame;
  // Done with no ad open too, so a lone banner follows a resized screen.
  Layout();
  if (!open_) return frame;
  elapsed_ += dt;
  const bool rewarding = Rewarding(format_);
  const float length = rewarding ? timing_.watchFor : timing_.closeAfter;
  // 3 seconds of 5 fill 0.6 of the bar. A length of zero counts as full, which avoids dividing by
  // it.
  progress_->fillAmount = length > 0 ? std::min(1.0f, elapsed_ / length) : 1.0f;
  // earned_ latches, so frame.earned is true in a single frame of each ad.
  if (rewarding && !earned_ && elapsed_ >= timing_.watchFor) {
    earned_ = frame.earned = true;
  }
  if (elapsed_ >= timing_.closeAfter) closeButton_->SetActive(true);
  // Whole seconds left, so the text changes once a second.
  std::string line;
  if (rewarding) {
    // Rounded up: with 5 seconds to watch and 3.2 gone, 1.8 reads as 2. It never shows 0, since
    // earned_ is already set once the time is up.
    line = earned_ ? "Reward earned" : "Reward in " + std::to_string(static_cast<int>(std::ceil(timing_.watchFor - elapsed_))) + " s";
  } else if (elapsed_ < timing_.closeAfter) {
    line = "Close in " + std::to_string(static_cast<int>(std::ceil(timing_.closeAfter - elapsed_)));
  }
  if (line != countdownText_->text) countdownText_->text = line;
  // Comes after the reward test, so an ad closed in the frame its reward falls due reports both.
  if (closeAsked_) {
    Close();
    frame.closed = true;
  }
  return frame;
}

void AdOverlay::Close() {
  open_ = false;
  closeAsked_ = pressedClose_ = false;
  fullScreen_->SetActive(false);
  // Uses the latest wish, including one made while the ad was open.
  banner_->SetActive(bannerWanted_);
  Input::SetCapture(nullptr);
}

void AdOverlay::SetBannerVisible(bool visible) {
  // Without the pictures the wish is not recorded, and IsBannerVisible stays false.
  if (!Build()) return;
  bannerWanted_ = visible;
  // During a full-screen ad the wish is just stored; Close applies it.
  banner_->SetActive(visible && !open_);
  Layout();
}

// Answers what was asked for, so it stays true while a full-screen ad hides the banner.
bool AdOverlay::IsBannerVisible() const { return built_ && bannerWanted_; }

}  // namespace tiles
