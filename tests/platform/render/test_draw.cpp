// Drawing the object tree headless: images of every type, texts, alpha, rotation, clipping.
#include <gtest/gtest.h>

#include "platform/FrameLoop.h"

#include "platform/scene/Image.h"
#include "platform/input/PanelGroup.h"
#include "platform/input/ScrollList.h"
#include "platform/render/SpriteTextures.h"
#include "platform/scene/Text.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/RenderFixture.h"

namespace tiles {
namespace {

// Builds small object trees, draws them headless and samples pixels where a right and a wrong
// result would differ in colour. World points count from the screen centre with y up, so a box at
// {0, 0} sized 200 reaches from -100 to 100. Several tests change a component between two draws,
// to check that the next frame follows the change and that cached pictures are neither stale nor
// made again. The caching tests read running counters, so they compare against a value taken
// beforehand.
const Color kRed{1, 0, 0}, kGreen{0, 1, 0}, kBlue{0, 0, 1}, kYellow{1, 1, 0}, kBlack{0, 0, 0}, kWhite{1, 1, 1};

class DrawTest : public RenderFixture {};

TEST_F(DrawTest, PlainRectanglesInTreeOrderSkippingInactive) {
  GameObject* under = AddBox(&root_, "Under", {0, 0}, {200, 200});
  under->AddComponent<Image>()->color = kRed;
  GameObject* over = AddBox(&root_, "Over", {50, 0}, {100, 100});
  over->AddComponent<Image>()->color = kBlue;
  // Spans x from -80 to -20, wholly over the red box, and comes last. If it were drawn, the point
  // (-50, 0) would be green.
  GameObject* hidden = AddBox(&root_, "Hidden", {-50, 0}, {60, 60});
  hidden->AddComponent<Image>()->color = kGreen;
  hidden->SetActive(false);

  const PixelImage f = Draw();
  EXPECT_TRUE(Near(At(f, -80, 80), kRed)) << At(f, -80, 80);
  EXPECT_TRUE(Near(At(f, 60, 10), kBlue)) << "the later sibling draws on top";
  EXPECT_TRUE(Near(At(f, -50, 0), kRed)) << "an inactive object draws nothing";
  EXPECT_TRUE(Near(At(f, 150, 150), kBlack));
}

TEST_F(DrawTest, SimpleSpriteIsRasterisedAtItsDrawnSize) {
  // A 10 x 10 sprite: green disc on a transparent square, drawn 300 pixels wide.
  const Sprite* disc = MakeSprite("disc", 10, 10, R"(<circle cx="5" cy="5" r="5" fill="#00ff00"/>)");
  ASSERT_NE(disc, nullptr);
  GameObject* o = AddBox(&root_, "Disc", {0, 0}, {300, 300});
  o->AddComponent<Image>()->sprite = disc;

  const PixelImage f = Draw();
  EXPECT_TRUE(Near(At(f, 0, 0), kGreen));
  EXPECT_TRUE(Near(At(f, 145, 0), kGreen)) << "inside the rim";
  // This point is about 198 pixels from the centre, beyond the radius of 150 but inside the
  // 300-pixel square.
  EXPECT_TRUE(Near(At(f, 140, 140), kBlack)) << "the corner outside the disc is transparent";
  // The edge is sharp: one pixel inside and two outside differ fully, no upscaled blur.
  EXPECT_TRUE(Near(At(f, 148, 0), kGreen, 0.35f)) << At(f, 148, 0);
  EXPECT_TRUE(Near(At(f, 151, 0), kBlack));
}

TEST_F(DrawTest, ColourAndPanelGroupAlphaMultiplyDownTheTree) {
  GameObject* group = AddBox(&root_, "Group", {0, 0}, {400, 600});
  group->AddComponent<PanelGroup>()->alpha = 0.5f;
  GameObject* inner = AddBox(group, "Inner", {0, 0}, {400, 600});
  inner->AddComponent<PanelGroup>()->alpha = 0.5f;
  GameObject* img = AddBox(inner, "Img", {0, 0}, {100, 100});
  img->AddComponent<Image>()->color = {1, 1, 1, 0.8f};

  const PixelImage f = Draw();
  // Both groups and the image's own alpha multiply to 0.2. White at that alpha over the black
  // background reads as 0.2 in red.
  const float expected = 0.5f * 0.5f * 0.8f;
  EXPECT_NEAR(At(f, 0, 0).r, expected, 0.02f);
}

TEST_F(DrawTest, SlicedKeepsTheSpriteBordersAndStretchesTheCentre) {
  // 30 x 30: a blue frame 10 wide around a yellow centre, borders 10 on each side.
  const Sprite* frame = MakeSprite("frame", 30, 30,
                                   R"(<rect width="30" height="30" fill="#0000ff"/>)"
                                   R"(<rect x="10" y="10" width="10" height="10" fill="#ffff00"/>)",
                                   "10 10 10 10");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->border.left, 10);
  // At 300 x 150 a plain stretch would make the frame 100 pixels wide at the sides and 50 at the
  // top. The yellow checks at x = -130 and y = 50 would then find blue, so they tell slicing from
  // stretching.
  GameObject* o = AddBox(&root_, "Panel", {0, 0}, {300, 150});
  auto* img = o->AddComponent<Image>();
  img->sprite = frame;
  img->type = ImageType::Sliced;

  const PixelImage f = Draw();
  EXPECT_TRUE(Near(At(f, -145, 0), kBlue)) << "left border, 5 px in";
  EXPECT_TRUE(Near(At(f, -130, 0), kYellow)) << "20 px in is already the centre";
  EXPECT_TRUE(Near(At(f, 0, 70), kBlue)) << "top border";
  EXPECT_TRUE(Near(At(f, 0, 50), kYellow));
  EXPECT_TRUE(Near(At(f, 130, -60), kYellow));
}

TEST_F(DrawTest, TypeAndSpriteChangeAtRunTimeTakeTheNewSpritesBorders) {
  const Sprite* plain = MakeSprite("plain", 10, 10, R"(<rect width="10" height="10" fill="#ff0000"/>)");
  const Sprite* frame = MakeSprite("frame", 40, 40,
                                   R"(<rect width="40" height="40" fill="#0000ff"/>)"
                                   R"(<rect x="20" y="0" width="20" height="40" fill="#ffff00"/>)",
                                   "20 0 0 0");
  ASSERT_TRUE(plain && frame);
  GameObject* o = AddBox(&root_, "Img", {0, 0}, {200, 100});
  auto* img = o->AddComponent<Image>();
  img->sprite = plain;
  // Drawn once with the plain sprite first, so anything remembered from that frame would show
  // after the switch.
  EXPECT_TRUE(Near(At(Draw(), -60, 0), kRed));

  img->sprite = frame;
  img->type = ImageType::Sliced;
  const PixelImage f = Draw();
  EXPECT_TRUE(Near(At(f, -90, 0), kBlue)) << "inside the 20-unit left border";
  // Without borders the sprite's blue half would reach x = 0. With a fixed left border of 20 it
  // ends at x = -80, so this point is yellow.
  EXPECT_TRUE(Near(At(f, -60, 0), kYellow)) << "stretched centre and right part";
}

TEST_F(DrawTest, FilledShowsTheLeftPartByFillAmount) {
  const Sprite* halves = MakeSprite("halves", 20, 20,
                                    R"(<rect width="10" height="20" fill="#ff0000"/>)"
                                    R"(<rect x="10" width="10" height="20" fill="#0000ff"/>)");
  ASSERT_NE(halves, nullptr);
  GameObject* o = AddBox(&root_, "Bar", {0, 0}, {200, 40});
  auto* img = o->AddComponent<Image>();
  img->sprite = halves;
  img->type = ImageType::Filled;
  // The bar runs from -100 to 100, so three quarters end at x = 50. The sprite's red and blue
  // halves still meet at x = 0.
  img->fillAmount = 0.75f;

  const PixelImage f = Draw();
  EXPECT_TRUE(Near(At(f, -90, 0), kRed));
  EXPECT_TRUE(Near(At(f, 40, 0), kBlue)) << "the fill keeps the sprite where it was";
  EXPECT_TRUE(Near(At(f, 60, 0), kBlack)) << "past 75% nothing is drawn";

  img->fillAmount = 0;
  EXPECT_TRUE(Near(At(Draw(), -90, 0), kBlack));
}

TEST_F(DrawTest, TiledRepeatsTheSpriteAtItsOwnSize) {
  const Sprite* halves = MakeSprite("halves", 20, 20,
                                    R"(<rect width="10" height="20" fill="#ff0000"/>)"
                                    R"(<rect x="10" width="10" height="20" fill="#0000ff"/>)");
  GameObject* o = AddBox(&root_, "Strip", {0, 0}, {100, 20});
  auto* img = o->AddComponent<Image>();
  img->sprite = halves;
  img->type = ImageType::Tiled;

  const PixelImage f = Draw();
  for (int tile = 0; tile < 5; ++tile) {
    // The left edge of each tile. Tile 0 starts at -50 and is sampled at -45 in its red half and
    // at -35 in its blue half.
    const float x = -50.0f + 20.0f * tile;
    EXPECT_TRUE(Near(At(f, x + 5, 0), kRed)) << "tile " << tile;
    EXPECT_TRUE(Near(At(f, x + 15, 0), kBlue)) << "tile " << tile;
  }
}

TEST_F(DrawTest, RotationAndScaleOfTheRectangleApply) {
  GameObject* parent = AddBox(&root_, "Parent", {0, 0}, {10, 10});
  parent->rect().localScale = {2, 2, 1};
  GameObject* bar = AddBox(parent, "Bar", {0, 0}, {100, 10});  // 200 x 20 pixels
  bar->AddComponent<Image>()->color = kWhite;
  bar->rect().localRotationZ = 90;

  const PixelImage f = Draw();
  // Needs both transforms: turned but not scaled, the bar would reach only y = 50.
  EXPECT_TRUE(Near(At(f, 0, 90), kWhite)) << "turned upright";
  EXPECT_TRUE(Near(At(f, 90, 0), kBlack));
}

TEST_F(DrawTest, TextIsDrawnInItsColourAlignedInTheRectangle) {
  GameObject* o = AddBox(&root_, "Label", {0, 0}, {360, 100});
  auto* text = o->AddComponent<Text>();
  text->text = "MMMM";
  text->fontSize = 48;
  text->color = kYellow;
  text->align = TextAlign::Left;

  // Counts bright pixels in a strip of the box by red alone, which is enough for yellow on black.
  // The middle third is left out of the checks because the text may extend into it.
  auto inked = [](const PixelImage& f, float x0, float x1) {
    int n = 0;
    for (float x = x0; x < x1; x += 1) {
      for (float y = -50; y < 50; y += 1) {
        if (At(f, x, y).r > 0.5f) ++n;
      }
    }
    return n;
  };
  PixelImage f = Draw();
  EXPECT_GT(inked(f, -180, -60), 500) << "left-aligned text starts at the left edge";
  EXPECT_EQ(inked(f, 60, 180), 0);
  // Yellow: red and green ink, no blue.
  bool yellow = false;
  // Searches the middle row for one fully inked pixel, since the blended pixels at glyph edges are
  // darker than the text colour.
  for (float x = -180; x < -60 && !yellow; x += 1) {
    const Color c = At(f, x, 0);
    yellow = c.r > 0.9f && c.g > 0.9f && c.b < 0.1f;
  }
  EXPECT_TRUE(yellow);

  text->align = TextAlign::Right;
  f = Draw();
  EXPECT_EQ(inked(f, -180, -60), 0);
  EXPECT_GT(inked(f, 60, 180), 500);
}

// A long title in a short box wraps to lines taller than the box; one that must fit is drawn
// smaller, all its ink inside the box's height, and a text that already fits is unchanged.
TEST_F(DrawTest, AShrinkToFitTextKeepsItsLinesInsideItsBox) {
  GameObject* o = AddBox(&root_, "Title", {0, 0}, {240, 60});
  auto* text = o->AddComponent<Text>();
  text->text = "MMMM MMMM MMMM";
  text->fontSize = 48;
  const auto ink = [](const PixelImage& f, float y0, float y1) {
    int n = 0;
    for (float y = y0; y < y1; y += 1) {
      for (float x = -150; x < 150; x += 1) n += At(f, x, y).r > 0.5f;
    }
    return n;
  };
  // The box spans y from -30 to 30. Counting starts two pixels further out, so soft glyph edges do
  // not count as overflow.
  const auto outside = [&](const PixelImage& f) { return ink(f, -140, -32) + ink(f, 32, 140); };
  EXPECT_GT(outside(Draw()), 500) << "three wrapped lines overflow the box";
  text->shrinkToFit = true;
  const PixelImage fitted = Draw();
  EXPECT_EQ(outside(fitted), 0);
  EXPECT_GT(ink(fitted, -30, 30), 500);

  text->text = "MM";
  const PixelImage fits = Draw();
  text->shrinkToFit = false;
  // Compared pixel for pixel, so even a slight shrink of a text that needs none would fail.
  EXPECT_TRUE(Draw().pixels == fits.pixels) << "a text that fits is drawn at its own size";
}

// Given a floor, a text too long for its box is drawn no smaller than the floor: the lines the
// box holds are kept, the last cut short with an ellipsis, and nothing runs out of the box.
TEST_F(DrawTest, AShrinkToFitTextStopsAtItsFloorAndCutsTheRest) {
  GameObject* o = AddBox(&root_, "Title", {0, 0}, {240, 60});
  auto* text = o->AddComponent<Text>();
  text->text = "MMMM MMMM MMMM MMMM MMMM MMMM MMMM MMMM MMMM";
  text->fontSize = 48;
  text->shrinkToFit = true;
  // Rows and columns holding ink, and the ink outside the box.
  const auto measure = [](const PixelImage& f, int& rows, int& outside) {
    // Both outputs are reset on each call, because the same outside variable is passed for both
    // measurements.
    rows = outside = 0;
    for (float y = -140; y < 140; y += 1) {
      bool any = false;
      for (float x = -200; x < 200; x += 1) {
        const bool ink = At(f, x, y).r > 0.5f;
        any = any || ink;
        // Half the box is 120 x 30, and one more pixel is allowed on each side for blended edges.
        outside += ink && (std::abs(x) > 121 || std::abs(y) > 31);
      }
      rows += any;
    }
  };
  int unfloored = 0, outside = 0;
  measure(Draw(), unfloored, outside);
  EXPECT_EQ(outside, 0);
  // Set only after the first measurement, which records how small the text becomes without a
  // floor.
  text->minFontSize = 30;
  int floored = 0;
  measure(Draw(), floored, outside);
  EXPECT_EQ(outside, 0) << "the lines past the box are cut";
  EXPECT_GE(floored, 20) << "an M's height at 30 units";
  EXPECT_GT(floored, unfloored + 5) << "drawn larger than it would shrink to";
}

TEST_F(DrawTest, ASteadyFrameRendersNoTextOrSpriteAnew) {
  const Sprite* disc = MakeSprite("disc", 10, 10, R"(<circle cx="5" cy="5" r="5" fill="#00ff00"/>)");
  for (int i = 0; i < 5; ++i) {
    GameObject* o = AddBox(&root_, "Row" + std::to_string(i), {0, -200.0f + 100 * i}, {300, 80});
    o->AddComponent<Image>()->sprite = disc;
    o->AddComponent<Text>()->text = "Row " + std::to_string(i);
  }
  Draw();
  // Taken after the first draw, which has to render the texts and rasterise the disc. From here on
  // an unchanged tree may add nothing.
  const auto texts = TextRenderer::renderCount();
  const auto rasters = SpriteTextures::rasterCount();
  for (int frame = 0; frame < 3; ++frame) Draw();
  EXPECT_EQ(TextRenderer::renderCount(), texts);
  EXPECT_EQ(SpriteTextures::rasterCount(), rasters);
  // Five rows, each with one quad for its image and one for its text.
  EXPECT_EQ(Renderer::stats().quads, 10);

  // A text that changes renders once for its new content.
  root_.GetChild(0)->GetComponent<Text>()->text = "Changed";
  Draw();
  Draw();
  // Two draws but one new render: the second reuses the picture made by the first, and the other
  // four texts are untouched.
  EXPECT_EQ(TextRenderer::renderCount(), texts + 1);
}

// A score punched on every hit renders each new figure at several sizes: those pictures go a
// couple of seconds after they were last drawn, while the figure on show stays, and a face
// closed to open others draws the same pixels when its size comes back.
TEST_F(DrawTest, APunchedScoresPicturesGoOnceNoLongerDrawn) {
  GameObject* o = AddBox(&root_, "Score", {0, 0}, {300, 120});
  Text* score = o->AddComponent<Text>();
  score->fontSize = 40;
  score->text = "0";
  const PixelImage first = Draw();
  for (int hit = 1; hit <= 30; ++hit) {
    score->text = std::to_string(hit * 3);
    for (int frame = 0; frame < 8; ++frame) {
      // Each hit shows a new figure at eight scales, from 1.03 to 2.43 on the first hit and from
      // 1.9 to 3.3 on the last. That makes 240 different pairs of figure and scale, so no frame
      // repeats an earlier one.
      const float punch = 1 + 0.2f * frame + 0.03f * hit;
      o->rect().localScale = {punch, punch};
      Draw();
    }
  }
  // Back to the scale that the first picture was drawn at, which the pixel comparison at the end
  // depends on.
  o->rect().localScale = {1, 1};
  EXPECT_GT(TextRenderer::cachedCount(), 40) << "every size of the figures of the last second";
  // These draws ask only for "90" at scale 1, so the pictures of the other figures and sizes go
  // unused long enough to be dropped.
  for (int frame = 0; frame < 150; ++frame) Draw();
  EXPECT_EQ(TextRenderer::cachedCount(), 1) << "only the figure on show";
  // At most 144000 bytes, which is four for each pixel of the 300 x 120 box.
  EXPECT_LE(TextRenderer::heldBytes(), int64_t(300) * 120 * 4);

  // The picture of "0" was dropped during the idle frames, so this draw has to make it again.
  score->text = "0";
  EXPECT_TRUE(Draw().pixels == first.pixels) << "its face opened again, the first figure looks as it did";
}

TEST_F(DrawTest, ScrollListClipsItsChildrenToItsRectangle) {
  GameObject* list = AddBox(&root_, "List", {0, 0}, {200, 200});
  list->AddComponent<ScrollList>();
  // Three times as tall as the list, reaching from y = -300 to 300, so both points at 150 and -150
  // lie on the content but outside the viewport.
  GameObject* content = AddBox(list, "Content", {0, 0}, {200, 600});
  content->AddComponent<Image>()->color = kGreen;

  const PixelImage f = Draw();
  EXPECT_TRUE(Near(At(f, 0, 90), kGreen));
  EXPECT_TRUE(Near(At(f, 0, 150), kBlack)) << "content above the viewport is cut";
  EXPECT_TRUE(Near(At(f, 0, -150), kBlack)) << "content below the viewport is cut";
}

// A list draws only the rows in its viewport: of a hundred rows, the few that show have
// their texts rendered, and a row scrolled into view is drawn where it lands.
TEST_F(DrawTest, AListDrawsOnlyTheRowsInItsViewport) {
  GameObject* view = AddBox(&root_, "List", {0, 0}, {200, 200});
  auto* list = view->AddComponent<ScrollList>();
  GameObject* content = AddBox(view, "Content", {0, 0}, {200, 0});
  // Anchor and pivot both sit at the top centre, so the content hangs from the list's top edge and
  // grows downwards.
  content->rect().anchorMin = content->rect().anchorMax = {0.5f, 1};
  content->rect().pivot = {0.5f, 1};
  for (int i = 0; i < 100; ++i) {
    // The rows are all created at the same position. The update before each draw has to run for
    // them to be spaced out.
    GameObject* row = AddBox(content, "Row" + std::to_string(i), {0, 0}, {200, 50});
    row->rect().anchorMin = row->rect().anchorMax = {0.5f, 1};
    row->AddComponent<Image>()->color = i % 2 ? kGreen : kRed;
    GameObject* label = AddBox(row, "Label", {0, 0}, {200, 50});
    label->AddComponent<Text>()->text = "Row " + std::to_string(i);
  }
  FrameLoop::UpdateTree(&root_, 1 / 60.0f);
  // Read before the first draw and kept as the base for both checks below.
  const int64_t texts = TextRenderer::renderCount();
  PixelImage f = Draw();
  // The viewport is 200 high and a row 50, so four labels fit.
  EXPECT_LE(TextRenderer::renderCount() - texts, 4) << "four rows show";
  // Two pixels below the list's top edge, above the label's glyphs, so the row's own colour is
  // read.
  EXPECT_TRUE(Near(At(f, 0, 98), kRed)) << "row 0 at the top";

  // Fifty rows of 50 units each. Row 50 is even and so red, row 51 is odd and so green.
  list->SetScroll(50 * 50);
  FrameLoop::UpdateTree(&root_, 1 / 60.0f);
  f = Draw();
  EXPECT_TRUE(Near(At(f, 80, 98), kRed)) << "row 50 at the top";
  EXPECT_TRUE(Near(At(f, 80, 48), kGreen)) << "row 51 under it";
  // Counts both draws together: four labels at the top and four after the scroll make eight, which
  // leaves room for two more at the edges.
  EXPECT_LE(TextRenderer::renderCount() - texts, 10);
}

}  // namespace
}  // namespace tiles
