// Sprites: files and their metadata, missing and broken files, size buckets, fonts.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/scene/Image.h"
#include "platform/render/SpriteTextures.h"
#include "platform/input/PanelGroup.h"
#include "platform/render/RenderFixture.h"

namespace tiles {
namespace {

class SpriteTest : public RenderFixture {};

TEST_F(SpriteTest, SizeAndBordersComeFromTheFile) {
  const Sprite* s = MakeSprite("button", 120, 48, R"(<rect width="120" height="48" fill="#fff"/>)", "12 8 14 10");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->name, "button");
  EXPECT_EQ(s->file, (dir_ / "button.svg").string());
  EXPECT_EQ(s->size, Vec2(120, 48));
  EXPECT_EQ(s->border.left, 12);
  EXPECT_EQ(s->border.bottom, 8);
  EXPECT_EQ(s->border.right, 14);
  EXPECT_EQ(s->border.top, 10);
  EXPECT_EQ(SpriteCache::Get("button"), s) << "loaded once, shared";
}

TEST_F(SpriteTest, MissingOrBrokenFilesAreNamedInTheLog) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file at all
    const char* logged;
  };
  const Case cases[] = {
      {"absent", nullptr, "absent.svg"},
      {"nosize", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>", "nosize.svg"},
      {"notsvg", "just text", "notsvg.svg"},
      {"badborder", "<svg viewBox=\"0 0 10 10\" data-border=\"1 2\"></svg>", "badborder.svg"},
  };
  for (const Case& c : cases) {
    Log::Clear();
    if (c.content) WriteFile(std::string(c.name) + ".svg", c.content);
    EXPECT_EQ(SpriteCache::Get(c.name), nullptr) << c.name;
    EXPECT_TRUE(Log::Contains((dir_ / c.logged).string())) << c.name << " not named in the log";
  }
  EXPECT_EQ(SpriteCache::Get("../escape"), nullptr) << "names stay inside the sprites folder";
}

// A PNG header of 30000 x 30000 pixels is refused from the header: decoding it would take
// gigabytes. An SVG's view box has the same cap.
TEST_F(SpriteTest, PicturesOverTheLargestSizeAreRefusedBeforeTheyAreDecoded) {
  const auto png = [](uint32_t w, uint32_t h) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    bytes += std::string("\0\0\0\x0dIHDR", 8);
    for (uint32_t v : {w, h}) {
      for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((v >> shift) & 0xff);
    }
    bytes += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
    return bytes;
  };
  struct Case {
    const char* file;
    std::string content;
  };
  const Case cases[] = {
      {"huge.png", png(30000, 30000)},
      {"wide.png", png(5000, 10)},
      {"huge.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30000 30000"></svg>)"},
      {"tall.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="1e30"></svg>)"},
  };
  for (const Case& c : cases) {
    Log::Clear();
    WriteFile(c.file, c.content);
    const std::string name = std::filesystem::path(c.file).stem().string();
    EXPECT_EQ(SpriteCache::Get(name), nullptr) << c.file;
    EXPECT_TRUE(Log::Contains((dir_ / c.file).string())) << c.file << " not named in the log";
    EXPECT_TRUE(Log::Contains("over the largest sprite")) << c.file;
  }
}

// The size comes from the root element, not from an <svg> mentioned in a comment before it.
TEST_F(SpriteTest, AnSvgInACommentIsNotTheRoot) {
  WriteFile("commented.svg", R"(<?xml version="1.0"?><!-- was <svg viewBox="0 0 5 5" data-border="1 1 1 1"> -->)"
                             R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 20">)"
                             R"(<rect width="40" height="20" fill="#f00"/></svg>)");
  const Sprite* s = SpriteCache::Get("commented");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->size, Vec2(40, 20));
  EXPECT_EQ(s->border.left, 0);
  PixelImage raster;
  ASSERT_TRUE(SpriteTextures::RasteriseToPixels(*s, 40, 20, raster));
  EXPECT_EQ(raster.width, 40);
  EXPECT_NEAR(raster.ColorAt(30, 10).r, 1, 0.05f) << "the whole view box is drawn";
}

TEST_F(SpriteTest, BucketsGrowByAnEighthAtMost) {
  EXPECT_EQ(SpriteTextures::Bucket(0), 1);
  EXPECT_EQ(SpriteTextures::Bucket(30), 32);
  for (float px : {33.0f, 100.0f, 257.0f, 1000.0f, 1079.5f, 3000.0f}) {
    const int b = SpriteTextures::Bucket(px);
    EXPECT_GE(b, px);
    EXPECT_LE(b, px * 1.125f + 1) << px;
  }
  EXPECT_EQ(SpriteTextures::Bucket(1e6f), 4096);
  EXPECT_EQ(SpriteTextures::Bucket(100), SpriteTextures::Bucket(101)) << "near sizes share a texture";
}

TEST_F(SpriteTest, RasterIsStretchedToTheAskedSize) {
  const Sprite* s = MakeSprite("wide", 10, 10, R"(<rect width="5" height="10" fill="#f00"/>)");
  PixelImage px;
  ASSERT_TRUE(SpriteTextures::RasteriseToPixels(*s, 200, 40, px));
  EXPECT_EQ(px.width, 200);
  EXPECT_EQ(px.height, 40);
  // The left half of the view box fills exactly the left half of the pixels: a sharp edge.
  EXPECT_EQ(px.At(98, 20) & 0xff, 0xffu);
  EXPECT_EQ(px.At(101, 20) & 0xff, 0u);
}

TEST_F(SpriteTest, EveryShippedSpriteLoadsAndRasterises) {
  const std::filesystem::path shipped = TILES_SOURCE_DIR "/data/sprites";
  SpriteCache::SetDirectory(shipped.string());
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
    if (entry.path().extension() != ".svg") continue;
    const Sprite* s = SpriteCache::Get(entry.path().stem().string());
    ASSERT_NE(s, nullptr) << entry.path();
    EXPECT_GT(s->size.x, 0);
    EXPECT_LE(s->border.left + s->border.right, s->size.x) << entry.path();
    EXPECT_LE(s->border.bottom + s->border.top, s->size.y) << entry.path();
    PixelImage px;
    EXPECT_TRUE(SpriteTextures::RasteriseToPixels(*s, 64, 64, px)) << entry.path();
    ++count;
  }
  EXPECT_GT(count, 0);
}

TEST(Fonts, AMissingFontNamesTheFile) {
  Log::SetEcho(false);
  std::string error;
  EXPECT_FALSE(Fonts::Init("/nonexistent/fonts", error));
  EXPECT_NE(error.find("/nonexistent/fonts/DejaVuSans.ttf"), std::string::npos) << error;
  EXPECT_EQ(Fonts::At(20, false), nullptr);
}

}  // namespace
}  // namespace tiles

namespace tiles {
namespace {

// A picture with gradients and a shape over its whole view box, so any misplaced pixel shows.
const char* kSky = R"svg(<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
<stop offset="0" stop-color="#203080"/><stop offset="1" stop-color="#f0a040"/></linearGradient></defs>
<rect width="600" height="900" fill="url(#g)"/><circle cx="300" cy="450" r="280" fill="#40c0a0" fill-opacity="0.5"/>)svg";

// Channel difference of two pixels, the largest of the four.
int Difference(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8) most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
  return most;
}

TEST_F(SpriteTest, ABackgroundLargerThanTheScreenIsRasterisedWhereItShowsWithTheSamePixels) {
  // 400 x 600 screen; the picture is 600 x 900 pixels, centred: 100 columns and 150 rows off
  // each side. Large enough to be rasterised in bands.
  const Sprite* sky = MakeSprite("sky", 600, 900, kSky);
  AddBox(&root_, "Sky", {0, 0}, {600, 900})->AddComponent<Image>()->sprite = sky;
  const int64_t before = SpriteTextures::rasterCount();
  const PixelImage frame = Draw();
  EXPECT_EQ(SpriteTextures::rasterCount(), before + 1);
  PixelImage whole;
  ASSERT_TRUE(SpriteTextures::RasteriseToPixels(*sky, 600, 900, whole));
  int worst = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 400; ++x) worst = std::max(worst, Difference(frame.At(x, y), whole.At(x + 100, y + 150)));
  }
  EXPECT_LE(worst, 2) << "the shown part is the whole picture's middle";
}

// A picture sliding in across the frame's edge (a row coming into a list at the bottom of the
// screen) is rasterised once, whole, and copied cut: a part of it each frame would be made anew
// on every frame it slides, and a size a pixel off after it.
TEST_F(SpriteTest, APictureSlidingInAcrossTheFramesEdgeIsRasterisedOnce) {
  const Sprite* ring = MakeSprite("ring", 100, 100, R"svg(<circle cx="50" cy="50" r="45" fill="#40c0a0"/>)svg");
  GameObject* o = AddBox(&root_, "Ring", {0, -330}, {100, 100});  // below the 600-high screen
  o->AddComponent<Image>()->sprite = ring;
  const int64_t before = SpriteTextures::rasterCount();
  PixelImage frame;
  for (int step = 0; step < 8; ++step) {
    o->rect().anchoredPosition.y = -330.0f + 10.0f * static_cast<float>(step);
    frame = Draw();
  }
  EXPECT_EQ(SpriteTextures::rasterCount(), before + 1);
  PixelImage whole;
  ASSERT_TRUE(SpriteTextures::RasteriseToPixels(*ring, 100, 100, whole));
  // Its top 90 rows show at the bottom of the frame, rows 510..599 (compared where it is opaque).
  int worst = 0, compared = 0;
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 100; ++x) {
      if ((whole.At(x, y) & 255) < 255) continue;
      worst = std::max(worst, Difference(frame.At(150 + x, 510 + y), whole.At(x, y)));
      ++compared;
    }
  }
  EXPECT_GT(compared, 4000);
  EXPECT_LE(worst, 2) << "the shown rows are the whole picture's top";
}

// Under a plain opaque rectangle over the whole frame (the loading overlay's black while the
// game's screens load behind it) nothing is drawn, rasterised or waited for: a loaded screen
// set's pictures come in the background, and show when the cover fades.
TEST_F(SpriteTest, NothingUnderACoverOfTheWholeFrameIsRasterisedOrWaitedFor) {
  const Sprite* sky = MakeSprite("sky", 600, 900, kSky);
  const Sprite* ring = MakeSprite("ring", 10, 10, R"(<circle cx="5" cy="5" r="4" fill="none" stroke="#f00"/>)");
  AddBox(&root_, "Sky", {0, 0}, {600, 900})->AddComponent<Image>()->sprite = sky;
  GameObject* overlay = AddBox(&root_, "Overlay", {0, 0}, {0, 0});
  auto* group = overlay->AddComponent<PanelGroup>();
  AddBox(overlay, "Black", {0, 0}, {400, 600})->AddComponent<Image>()->color = {0, 0, 0, 1};
  AddBox(overlay, "Spinner", {0, -200}, {40, 40})->AddComponent<Image>()->sprite = ring;  // over the cover

  const int64_t before = SpriteTextures::rasterCount();
  Renderer::PrepareSprites(root_, {});
  EXPECT_EQ(SpriteTextures::rasterCount(), before + 1) << "only what shows over the cover is waited for";
  EXPECT_EQ(SpriteTextures::preparingCount(), 1) << "the sky comes behind it";
  Renderer::FinishPreparing();
  SpriteTextures::Clear();
  const int64_t cleared = SpriteTextures::rasterCount();
  PixelImage frame = Draw();
  EXPECT_EQ(SpriteTextures::rasterCount(), cleared + 1) << "the sky under the cover is not drawn";
  EXPECT_EQ(frame.At(200, 50), 0x000000ffu);

  group->alpha = 0.5f;  // the overlay fades: the sky shows through it
  frame = Draw();
  EXPECT_EQ(SpriteTextures::rasterCount(), cleared + 2);
  EXPECT_NE(frame.At(200, 50), 0x000000ffu);
}

TEST_F(SpriteTest, ALoadedTreeShowsItsHiddenAndSwappedPicturesWithoutRasterising) {
  const Sprite* sky = MakeSprite("sky", 600, 900, kSky);
  const Sprite* disc = MakeSprite("disc", 10, 10, R"(<circle cx="5" cy="5" r="5" fill="#00ff00"/>)");
  const Sprite* ring = MakeSprite("ring", 10, 10, R"(<circle cx="5" cy="5" r="4" fill="none" stroke="#f00"/>)");
  AddBox(&root_, "Sky", {0, 0}, {600, 900})->AddComponent<Image>()->sprite = sky;
  GameObject* popup = AddBox(&root_, "Popup", {0, 0}, {300, 300});
  Image* badge = AddBox(popup, "Badge", {0, 50}, {120, 120})->AddComponent<Image>();
  badge->sprite = disc;
  popup->SetActive(false);
  const int64_t before = SpriteTextures::rasterCount();
  Renderer::PrepareSprites(root_, {sky, disc, ring});
  EXPECT_EQ(SpriteTextures::rasterCount(), before + 1) << "the sky shows at once; the rest comes behind it";
  Renderer::FinishPreparing();
  const int64_t prepared = SpriteTextures::rasterCount();
  EXPECT_GE(prepared, before + 3) << "the sky, the hidden disc, and the ring where a picture of its shape is";

  Draw();
  popup->SetActive(true);
  Draw();
  badge->sprite = ring;  // the swap a game makes
  Draw();
  EXPECT_EQ(SpriteTextures::rasterCount(), prepared) << "nothing rasterised while playing";
}

// A frame that shows a picture the workers have not finished waits for it: the same pixels
// as a picture rasterised at once, and each picture rasterised once, not once more for the frame.
TEST_F(SpriteTest, APictureStillRasterisedBehindTheFrameIsWaitedForAndMadeOnce) {
  const Sprite* sky = MakeSprite("sky", 600, 900, kSky);
  const Sprite* ring = MakeSprite("ring", 10, 10, R"(<circle cx="5" cy="5" r="4" fill="none" stroke="#f00"/>)");
  ASSERT_TRUE(sky && ring);
  GameObject* back = AddBox(&root_, "Sky", {0, 0}, {600, 900});
  back->AddComponent<Image>()->sprite = sky;
  GameObject* popup = AddBox(&root_, "Popup", {0, 0}, {300, 300});
  AddBox(popup, "Badge", {0, 50}, {120, 120})->AddComponent<Image>()->sprite = ring;
  const PixelImage atOnce = Draw();

  SpriteTextures::Clear();  // a fresh start: nothing rasterised
  popup->SetActive(false);
  back->SetActive(false);  // both come in the background
  const int64_t before = SpriteTextures::rasterCount();
  Renderer::PrepareSprites(root_, {});
  EXPECT_EQ(SpriteTextures::rasterCount(), before) << "nothing shows: nothing waited for";
  back->SetActive(true);
  popup->SetActive(true);
  const PixelImage waited = Draw();
  Renderer::FinishPreparing();
  for (int i = 0; i < 3; ++i) Draw();
  EXPECT_EQ(SpriteTextures::rasterCount(), before + 2) << "each picture once";
  EXPECT_EQ(SpriteTextures::preparingCount(), 0);
  ASSERT_EQ(waited.pixels.size(), atOnce.pixels.size());
  EXPECT_TRUE(waited.pixels == atOnce.pixels) << "the frame drew the finished pictures";
}

// A window's renderer takes many milliseconds to start: a screen set loaded before it has its
// pictures rasterised meanwhile, and they become the renderer's textures at its first frame.
TEST_F(SpriteTest, PicturesPreparedBeforeTheRendererStartsBecomeItsTexturesOnce) {
  const Sprite* sky = MakeSprite("sky", 600, 900, kSky);
  AddBox(&root_, "Sky", {0, 0}, {600, 900})->AddComponent<Image>()->sprite = sky;
  const PixelImage direct = Draw();
  Renderer::Shutdown();
  Renderer::PrepareSprites(root_, {});
  EXPECT_EQ(SpriteTextures::preparingCount(), 0) << "no renderer and none coming: nothing to prepare for";

  Renderer::ExpectWindow(400, 600);
  const int64_t before = SpriteTextures::rasterCount();
  Renderer::PrepareSprites(root_, {});
  EXPECT_EQ(SpriteTextures::preparingCount(), 1) << "rasterised while the renderer starts";
  EXPECT_EQ(SpriteTextures::rasterCount(), before) << "no texture before there is a renderer";
  std::string error;
  ASSERT_TRUE(Renderer::InitHeadless(error)) << error;
  const PixelImage first = Draw();
  Draw();
  EXPECT_EQ(SpriteTextures::rasterCount(), before + 1) << "made once, by the first frame";
  EXPECT_EQ(SpriteTextures::preparingCount(), 0);
  ASSERT_EQ(first.pixels.size(), direct.pixels.size());
  EXPECT_TRUE(first.pixels == direct.pixels);
}

// A picture popped in from nothing (its first frames a few pixels wide), and one shrunk in
// from five times its size (reaching off the screen), are prepared at their own size and the large one; the frames of their scale
// animations draw those scaled, with nothing rasterised, and look as pictures rasterised at
// each size would.
TEST_F(SpriteTest, ScaleAnimationsFromPreparedSizesRasteriseNothing) {
  const char* kDisc = R"(<circle cx="5" cy="5" r="4.5" fill="#00ff00"/>)";
  const Sprite* popped = MakeSprite("popped", 10, 10, kDisc);
  const Sprite* shrunk = MakeSprite("shrunk", 10, 10, R"(<rect x="1" y="1" width="8" height="8" fill="#ff00ff"/>)");
  GameObject* pop = AddBox(&root_, "Pop", {-100, 100}, {80, 80});
  pop->AddComponent<Image>()->sprite = popped;
  pop->rect().localScale = {0, 0, 1};
  GameObject* shrink = AddBox(&root_, "Shrink", {100, -100}, {60, 60});
  shrink->AddComponent<Image>()->sprite = shrunk;
  shrink->rect().localScale = {5, 5, 1};
  const int64_t before = SpriteTextures::rasterCount();
  Renderer::PrepareSprites(root_, {});
  Renderer::FinishPreparing();
  const int64_t prepared = SpriteTextures::rasterCount();
  EXPECT_EQ(prepared - before, 3) << "the popped disc at its size, the square at its size and at five times it";

  std::vector<PixelImage> frames;
  const auto at = [&](int f) { return std::min(1.0f, f / 20.0f); };
  for (int f = 0; f <= 24; ++f) {
    const float pk = 0.05f + 1.2f * at(f) - (f > 20 ? 0.25f : 0), sk = 5 - 4 * at(f);  // 0.05 -> 1.25, then 1
    pop->rect().localScale = {pk, pk, 1};
    shrink->rect().localScale = {sk, sk, 1};
    frames.push_back(Draw());
  }
  EXPECT_EQ(SpriteTextures::rasterCount(), prepared) << "nothing rasterised while they animate";

  // A run that does not rasterise ahead (headless, skipping frames) draws the same frames: the
  // same pictures stand in, each made when first drawn.
  SpriteTextures::Clear();
  Renderer::SetPrepareSprites(false);
  pop->rect().localScale = {0, 0, 1};
  shrink->rect().localScale = {5, 5, 1};
  const int64_t unprepared = SpriteTextures::rasterCount();
  Renderer::PrepareSprites(root_, {});
  EXPECT_EQ(SpriteTextures::rasterCount(), unprepared) << "nothing rasterised ahead";
  for (int f = 0; f <= 24; ++f) {
    const float pk = 0.05f + 1.2f * at(f) - (f > 20 ? 0.25f : 0), sk = 5 - 4 * at(f);
    pop->rect().localScale = {pk, pk, 1};
    shrink->rect().localScale = {sk, sk, 1};
    EXPECT_TRUE(Draw().pixels == frames[f].pixels) << "frame " << f;
  }
  EXPECT_EQ(SpriteTextures::rasterCount() - unprepared, 3) << "the same three pictures, made when first drawn";
  Renderer::SetPrepareSprites(true);

  // Frame 8 again, from pictures rasterised at its sizes (a fresh cache, none prepared).
  SpriteTextures::Clear();
  const float pk = 0.05f + 1.2f * at(8), sk = 5 - 4 * at(8);
  pop->rect().localScale = {pk, pk, 1};
  shrink->rect().localScale = {sk, sk, 1};
  const PixelImage fresh = Draw();
  int far = 0;
  for (size_t i = 0; i < fresh.pixels.size(); ++i) far += Difference(fresh.pixels[i], frames[8].pixels[i]) > 96;
  EXPECT_LT(far, 40) << "only edge pixels differ";
}

}  // namespace
}  // namespace tiles
