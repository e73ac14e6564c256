// The software frame's own pixel loops against SDL's blitters: fades, glows and see-through
// pictures (tinted, scaled, turned) drawn straight into a headless frame look as SDL draws them,
// in small scenes and in whole plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "support/TempDir.h"
#include "platform/input/ScrollList.h"
#include "platform/render/Screenshot.h"
#include "platform/render/SoftMasks.h"
#include "platform/render/SoftPictures.h"
#include "platform/render/SoftStretches.h"
#include "platform/render/SpriteTextures.h"
#include "platform/render/Window.h"
#include "platform/scene/Image.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/scene/Text.h"
#include "platform/render/RenderFixture.h"

namespace tiles {
namespace {

// The largest channel difference between two frames, and how many pixels differ at all.
struct Difference {
  int largest = 0;
  int pixels = 0;
};

Difference Compare(const PixelImage& a, const PixelImage& b) {
  Difference d;
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  for (size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i) {
    int most = 0;
    for (int shift : {8, 16, 24}) {
      most = std::max(most, std::abs(int((a.pixels[i] >> shift) & 255) - int((b.pixels[i] >> shift) & 255)));
    }
    d.largest = std::max(d.largest, most);
    d.pixels += most > 0;
  }
  return d;
}

constexpr const char* kGlow =
    R"svg(<defs><radialGradient id="g" cx="32" cy="32" r="32" gradientUnits="userSpaceOnUse">)svg"
    R"svg(<stop offset="0" stop-color="#fff"/><stop offset="0.35" stop-color="#fff" stop-opacity="0.55"/>)svg"
    R"svg(<stop offset="1" stop-color="#fff" stop-opacity="0"/></radialGradient></defs>)svg"
    R"svg(<circle cx="32" cy="32" r="32" fill="url(#g)"/>)svg";

constexpr const char* kSky =
    R"svg(<defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="600" gradientUnits="userSpaceOnUse">)svg"
    R"svg(<stop offset="0" stop-color="#07021a"/><stop offset="0.5" stop-color="#ff3bd4"/>)svg"
    R"svg(<stop offset="1" stop-color="#29e7ff"/></linearGradient></defs>)svg"
    R"svg(<rect width="400" height="600" fill="url(#s)"/><rect x="100" y="100" width="3" height="400" fill="#fff"/>)svg";

// A four-pointed sparkle with a hard edge and a lopsided notch (a turn the wrong way, or about
// the wrong point, shows), and a ring with a coloured rim.
constexpr const char* kSparkle =
    R"svg(<path d="M32 2 L38 26 L62 32 L38 38 L32 62 L26 38 L2 32 L26 26 Z" fill="#ffe9a8"/>)svg"
    R"svg(<rect x="34" y="8" width="6" height="10" fill="#ff3bd4"/>)svg";
constexpr const char* kRing =
    R"svg(<circle cx="50" cy="50" r="40" fill="none" stroke="#ffb020" stroke-width="9"/>)svg"
    R"svg(<circle cx="50" cy="50" r="46" fill="none" stroke="#fff" stroke-opacity="0.4" stroke-width="3"/>)svg";

class SoftwarePathTest : public RenderFixture {
 protected:
  void TearDown() override {
    Renderer::SetFramePixels(true);
    RenderFixture::TearDown();
  }

  // The frame drawn by the game's pixel loops, then by SDL's blitters alone.
  Difference OwnAgainstSdl() {
    Renderer::SetFramePixels(true);
    const PixelImage own = Draw();
    Renderer::SetFramePixels(false);
    const PixelImage sdl = Draw();
    Renderer::SetFramePixels(true);
    return Compare(own, sdl);
  }

  void AddSky() {
    const Sprite* sky = MakeSprite("sky", 400, 600, kSky);
    AddBox(&root_, "Sky", {0, 0}, {400, 600})->AddComponent<Image>()->sprite = sky;
  }
  void AddFade(GameObject* parent, Color c, Vec2 size = {400, 600}) {
    AddBox(parent, "Fade", {0, 0}, size)->AddComponent<Image>()->color = c;
  }
  // Soft glows of many sizes, tinted and fading, some across the frame's edges.
  ParticleEffect* AddGlows() {
    const Sprite* glow = MakeSprite("glow", 64, 64, kGlow);
    auto* fx = AddBox(&root_, "Glows", {0, 0}, {0, 0})->AddComponent<ParticleEffect>();
    fx->sprite = glow;
    fx->startColor = {0.48f, 0.17f, 1, 0.6f};
    fx->startSize = {220, 220};
    fx->randomness = 0.5f;
    fx->endSize = 1.3f;
    fx->endAlpha = 0.2f;
    fx->shape = EmitterShape::Box;
    fx->shapeScale = {520, 720};
    fx->startSpeed = 20;
    fx->startLifetime = 4;
    fx->burstCount = 24;
    fx->Play();
    fx->Simulate(1.5f);
    return fx;
  }
};

TEST_F(SoftwarePathTest, FadesAreTheSamePixelsAsSdlsBlendedFill) {
  const struct Case {
    const char* scene;
    std::function<void()> build;
  } cases[] = {
      {"a black fade over a full-frame picture (folded into its copy), then a tinted one",
       [this] { AddSky(), AddFade(&root_, {0, 0, 0, 0.45f}), AddFade(&root_, {0.3f, 0.1f, 0.5f, 0.25f}); }},
      {"a tinted fade over a full-frame picture (laid on as the picture is copied)",
       [this] { AddSky(), AddFade(&root_, {0.016f, 0.004f, 0.047f, 0.7f}); }},
      {"fades over a plain full-frame colour (folded into it)",
       [this] {
         AddFade(&root_, {0.2f, 0.6f, 0.1f, 1}), AddFade(&root_, {0.9f, 0.1f, 0.5f, 0.3f});
         AddFade(&root_, {0, 0, 0, 0.5f});
       }},
      {"small fades, cut by scrolling lists' views (one reaching past the frame)",
       [this] {
         AddSky();
         AddFade(&root_, {1, 1, 1, 0.2f}, {150, 90});
         GameObject* list = AddBox(&root_, "List", {30, -40}, {200, 200});
         list->AddComponent<ScrollList>();
         AddFade(list, {0.1f, 0.8f, 0.9f, 0.55f}, {400, 120});
         GameObject* past = AddBox(&root_, "PastTheEdge", {150, 250}, {300, 300});  // its view too
         past->AddComponent<ScrollList>();
         AddFade(past, {0.9f, 0.8f, 0.1f, 0.4f}, {600, 600});
       }},
  };
  for (const Case& c : cases) {
    while (root_.ChildCount() > 0) GameObject::Destroy(root_.GetChild(0));
    c.build();
    const Difference d = OwnAgainstSdl();
    EXPECT_EQ(d.largest, 0) << c.scene << ": " << d.pixels << " pixels differ";
  }
}

TEST_F(SoftwarePathTest, GlowsAreWithinTheSoftStepOfSdlsLinearScaling) {
  AddSky();
  const ParticleEffect* fx = AddGlows();
  // Some are drawn at the texture's own size, most scaled up or down, some cut by the edges.
  const Difference d = OwnAgainstSdl();
  EXPECT_GT(fx->particleCount(), 20);
  EXPECT_LE(d.largest, SoftMasks::kSoftStep + 1) << d.pixels << " pixels differ";
}

// SDL's modulated blend, its per-pixel-alpha blend and its linear stretch are matched exactly;
// a turn samples as SDL's does but may start a row 1/65536 of a pixel apart.
TEST_F(SoftwarePathTest, PicturesAreTheSamePixelsAsSdlsCopies) {
  const Sprite* sparkle = MakeSprite("sparkle", 64, 64, kSparkle);
  const Sprite* ring = MakeSprite("ring", 100, 100, kRing);
  const auto picture = [&](GameObject* parent, const Sprite* sp, Vec2 at, Vec2 size, Color c, float turn = 0) {
    GameObject* o = AddBox(parent, "Picture", at, size);
    o->rect().localRotationZ = turn;
    auto* img = o->AddComponent<Image>();
    img->sprite = sp;
    img->color = c;
  };
  const auto sparkles = [&](GameObject* parent, Color c, Vec2 box) {
    auto* fx = AddBox(parent, "Sparkles", {0, 0}, {0, 0})->AddComponent<ParticleEffect>();
    fx->sprite = sparkle;
    fx->startColor = c;
    fx->startSize = {40, 40};
    fx->randomness = 0.6f;
    fx->maxSpin = 400;
    fx->shape = EmitterShape::Box;
    fx->shapeScale = box;
    fx->startSpeed = 30;
    fx->startLifetime = 5;
    fx->burstCount = 60;
    fx->endAlpha = 0.3f;
    fx->Play();
    fx->Simulate(1.2f);
  };
  const struct Case {
    const char* scene;
    std::function<void()> build;
    int tolerance;
  } cases[] = {
      {"plain, tinted and fading pictures at their own size, some across the edges",
       [&] {
         picture(&root_, ring, {0, 0}, {100, 100}, {1, 0.8f, 0.3f, 0.7f});
         picture(&root_, ring, {-110, -160}, {100, 100}, {1, 1, 1, 1});
         picture(&root_, ring, {170, -60}, {100, 100}, {1, 1, 1, 1});
         picture(&root_, ring, {-170, 250}, {100, 100}, {1, 1, 1, 0.5f});
         picture(&root_, sparkle, {190, -280}, {64, 64}, {0.3f, 1, 0.9f, 1});
       },
       0},
      {"pictures scaled up and down, plain and tinted, some across the edges",
       [&] {
         picture(&root_, ring, {-40, 60}, {173, 173}, {1, 0.7f, 0.2f, 0.85f});
         picture(&root_, ring, {80, -120}, {61, 47}, {1, 1, 1, 1});
         picture(&root_, ring, {-185, -270}, {150, 150}, {1, 1, 1, 1});
         picture(&root_, sparkle, {200, 100}, {90, 90}, {0.9f, 0.5f, 1, 0.6f});
       },
       0},
      {"tinted, fading and turned texts",
       [&] {
         const auto text = [&](Vec2 at, Color c, float turn) {
           GameObject* o = AddBox(&root_, "Text", at, {300, 80});
           o->rect().localRotationZ = turn;
           auto* t = o->AddComponent<Text>();
           t->text = "x12 PERFECT";
           t->fontSize = 44;
           t->bold = true;
           t->color = c;
         };
         text({0, 150}, {1, 0.6f, 0.1f, 1}, 0);
         text({-20, -50}, {1, 1, 1, 0.45f}, 0);
         text({30, -200}, {0.4f, 1, 0.9f, 0.9f}, 12);
       },
       2},
      {"turned pictures, one cut by the frame's edge",
       [&] {
         picture(&root_, ring, {-60, 100}, {140, 140}, {1, 0.9f, 0.4f, 0.8f}, 33);
         picture(&root_, sparkle, {90, -60}, {64, 64}, {1, 1, 1, 1}, -71.5f);
         picture(&root_, sparkle, {195, 290}, {70, 50}, {1, 0.6f, 0.9f, 0.9f}, 147);
       },
       2},
      {"spinning sparkles of many sizes over the whole frame and past its edges",
       [&] { sparkles(&root_, {1, 0.85f, 0.5f, 0.9f}, {460, 660}); },
       2},
      {"pictures and spinning sparkles cut by a scrolling list's view",
       [&] {
         GameObject* list = AddBox(&root_, "List", {20, -30}, {220, 260});
         list->AddComponent<ScrollList>();
         picture(list, ring, {-90, 100}, {130, 130}, {1, 0.8f, 0.3f, 0.7f});
         picture(list, ring, {60, -40}, {90, 110}, {1, 1, 1, 1});
         sparkles(list, {1, 1, 1, 1}, {300, 300});
       },
       2},
  };
  for (const Case& c : cases) {
    while (root_.ChildCount() > 0) GameObject::Destroy(root_.GetChild(0));
    AddSky();
    c.build();
    const Difference d = OwnAgainstSdl();
    EXPECT_LE(d.largest, c.tolerance) << c.scene << ": " << d.pixels << " pixels differ";
  }
}

// A see-through sliced plate drawn frame after frame (a list's rows, a pill button) has its
// stretched pieces kept after its second frame and copied from then on: the same pixels as
// SDL's own scaled copies in every frame. A plate whose size keeps changing keeps nothing, and
// the kept stretches go with their picture.
TEST_F(SoftwarePathTest, ASteadySlicedPlateIsStretchedOnceWithSdlsPixels) {
  const Sprite* plate = MakeSprite("plate", 160, 120,
                                   R"svg(<rect x="2" y="2" width="156" height="116" rx="26" fill="#fff" fill-opacity="0.2"/>)svg"
                                   R"svg(<rect x="30" y="7" width="100" height="3" fill="#fff" fill-opacity="0.5"/>)svg",
                                   "40 40 40 40");
  AddSky();
  GameObject* o = AddBox(&root_, "Plate", {10, 20}, {333, 151});
  auto* img = o->AddComponent<Image>();
  img->sprite = plate;
  img->type = ImageType::Sliced;
  img->color = {1, 0.9f, 0.8f, 0.9f};
  Difference d = OwnAgainstSdl();
  EXPECT_EQ(d.largest, 0) << "the first frame: " << d.pixels << " pixels differ";
  Draw();
  Draw();
  const int kept = SoftStretches::keptCount();
  EXPECT_GT(kept, 0) << "the stretched pieces are kept";
  d = OwnAgainstSdl();
  EXPECT_EQ(d.largest, 0) << "from the kept pieces: " << d.pixels << " pixels differ";
  EXPECT_EQ(SoftStretches::keptCount(), kept) << "used, not made again";

  SpriteTextures::Clear();
  EXPECT_EQ(SoftStretches::keptCount(), 0) << "they go with the plate's picture";
  for (int frame = 0; frame < 6; ++frame) {
    o->rect().sizeDelta = Vec2{300, 140} + Vec2{7, 5} * static_cast<float>(frame);
    Draw();
  }
  EXPECT_EQ(SoftStretches::keptCount(), 0) << "a size that keeps changing keeps nothing";
}

// A glow prepared behind the frame (a play's haze, prepared as its screens load) has its mask
// made by the worker that rasterised it, not by the frame that stores it: drawn from the mask,
// within the soft step of SDL's scaled copy.
TEST_F(SoftwarePathTest, AGlowPreparedBehindTheFrameIsDrawnFromItsMask) {
  const Sprite* glow = MakeSprite("glow", 64, 64, kGlow);
  AddSky();
  GameObject* haze = AddBox(&root_, "Haze", {20, -30}, {300, 300});
  auto* img = haze->AddComponent<Image>();
  img->sprite = glow;
  img->color = {0.5f, 0.3f, 1, 0.7f};
  haze->SetActive(false);
  Renderer::PrepareSprites(root_, {});
  Renderer::FinishPreparing();
  haze->SetActive(true);
  const Difference d = OwnAgainstSdl();
  EXPECT_LE(d.largest, SoftMasks::kSoftStep + 1) << d.pixels << " pixels differ";
  EXPECT_NE(SoftMasks::Get(SpriteTextures::Get(*glow, 300, 300)), nullptr);
}

// A window without a GPU draws its frame into the game's own surface, by the same loops as a
// headless run, and uploads it: the same pixels, at the headless frame's cost.
TEST_F(SoftwarePathTest, ASoftwareWindowDrawsTheHeadlessFramesPixels) {
  AddSky();
  AddGlows();
  GameObject* ring = AddBox(&root_, "Ring", {-50, 80}, {150, 150});
  ring->rect().localRotationZ = 21;
  auto* img = ring->AddComponent<Image>();
  img->sprite = MakeSprite("ring", 100, 100, kRing);
  img->color = {1, 0.8f, 0.3f, 0.8f};
  AddFade(&root_, {0.02f, 0, 0.05f, 0.4f}, {300, 200});
  const PixelImage headless = Draw();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  std::string error;
  if (!Window::Open("tiles test", error)) GTEST_SKIP() << "no dummy video driver: " << error;
  ASSERT_TRUE(Renderer::InitWindow(Window::sdl(), error)) << error;
  EXPECT_FALSE(Renderer::IsHeadless());
  const PixelImage window = Draw();
  Renderer::Shutdown();
  Window::Close();
  unsetenv("SDL_RENDER_DRIVER");
  const Difference d = Compare(headless, window);
  EXPECT_EQ(d.largest, 0) << d.pixels << " pixels differ";
}

TEST_F(SoftwarePathTest, OnlySoftWhitePicturesKeepAMask) {
  const Sprite* glow = MakeSprite("glow", 64, 64, kGlow);
  const Sprite* disc = MakeSprite("disc", 64, 64, R"(<circle cx="32" cy="32" r="30" fill="#fff"/>)");
  const Sprite* tinted = MakeSprite("tinted", 64, 64, std::string(kGlow).replace(std::string(kGlow).find("#fff"), 4, "#f0f"));
  struct Case {
    const Sprite* sprite;
    int side;
    bool mask;
  } cases[] = {{glow, 300, true}, {glow, 24, false}, {disc, 300, false}, {tinted, 300, false}};
  for (const Case& c : cases) {
    SDL_Texture* t = SpriteTextures::Get(*c.sprite, static_cast<float>(c.side), static_cast<float>(c.side));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(SoftMasks::Get(t) != nullptr, c.mask) << c.sprite->file << " at " << c.side;
  }
}

// Whole plays on the game's own screens: screenshots with the pixel loops and without.
class SoftwarePathPlayTest : public ::testing::Test {
 protected:
  void TearDown() override { Renderer::SetFramePixels(true); }

  void Shoot(bool framePixels, const std::string& device, const std::string& level, const std::vector<double>& times,
             const std::string& tag) {
    Renderer::SetFramePixels(framePixels);
    std::vector<std::string> args = {"--headless", "--fixed-step", "--audio", "none", "--ads", "none", "--seed", "3",
                                     "--device", device, "--storage", storage_.path(), "--play", level, "--autoplay",
                                     "--quit-after", std::to_string(times.back() + 0.1)};
    for (double t : times) args.insert(args.end(), {"--screenshot", std::to_string(t) + ":" + File(tag, t)});
    std::string error;
    const auto options = ParseCommandLine(args, error);
    ASSERT_TRUE(options) << error;
    ASSERT_EQ(RunGame(*options), 0) << device << " " << level;
  }
  std::string File(const std::string& tag, double t) const {
    return storage_.path() + "/" + tag + "_" + std::to_string(static_cast<int>(t * 10)) + ".png";
  }
  testing::TempDir storage_;
};

TEST_F(SoftwarePathPlayTest, NeonAndClassicPlaysLookTheSameAsSdlDrawsThem) {
  Log::SetEcho(false);
  const struct Case {
    const char* device;
    const char* level;
    std::vector<double> times;
  } cases[] = {{"phone", "17:1", {6, 9.5}}, {"tablet", "17:1", {8}}, {"phone", "1:1", {5}}};
  for (const Case& c : cases) {
    const std::string tag = std::string(c.device) + "_" + c.level;
    Shoot(true, c.device, c.level, c.times, tag + "_own");
    Shoot(false, c.device, c.level, c.times, tag + "_sdl");
    for (double t : c.times) {
      PixelImage own, sdl;
      ASSERT_TRUE(Screenshot::Load(File(tag + "_own", t), own));
      ASSERT_TRUE(Screenshot::Load(File(tag + "_sdl", t), sdl));
      const Difference d = Compare(own, sdl);
      EXPECT_LE(d.largest, SoftMasks::kSoftStep + 1) << tag << " at " << t << " s";
      EXPECT_LT(d.pixels, own.width * own.height / 5) << tag << " at " << t << " s: most pixels the same";
    }
  }
}

}  // namespace
}  // namespace tiles
