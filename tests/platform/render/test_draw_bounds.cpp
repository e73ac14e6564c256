// Drawing costs what is seen: pictures reaching far off the screen, absurd sprite borders
// and huge tiled rectangles draw their visible part, in bounded time and memory.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "platform/scene/Image.h"
#include "platform/render/RenderFixture.h"

namespace tiles {
namespace {

const Color kBlue{0, 0, 1}, kYellow{1, 1, 0};

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class DrawBoundsTest : public RenderFixture {
 protected:
  // 30 x 30: a blue frame 10 wide around a yellow centre.
  const Sprite* Frame(const std::string& border = "10 10 10 10") {
    return MakeSprite("frame", 30, 30,
                      R"(<rect width="30" height="30" fill="#0000ff"/>)"
                      R"(<rect x="10" y="10" width="10" height="10" fill="#ffff00"/>)",
                      border);
  }
};

// A long tile a million pixels tall, drawn as each image type, upright, mirrored and turned:
// the frame shows its middle, and drawing it takes no memory in proportion to its length.
TEST_F(DrawBoundsTest, APictureFarLargerThanTheScreenCostsOnlyItsVisiblePart) {
  const Sprite* frame = Frame();
  ASSERT_NE(frame, nullptr);
  struct Case {
    ImageType type;
    Vec2 scale;
    float turn;
  };
  const Case cases[] = {
      {ImageType::Sliced, {1, 1}, 0},  {ImageType::Sliced, {1, -1}, 0}, {ImageType::Sliced, {-1, 1}, 0},
      {ImageType::Sliced, {1, 1}, 30}, {ImageType::Tiled, {1, 1}, 0},   {ImageType::Tiled, {1, 1}, 30},
      {ImageType::Filled, {1, 1}, 0},  {ImageType::Filled, {1, -1}, 0}, {ImageType::Simple, {1, 1}, 45},
  };
  const long before = PeakKilobytes();
  for (const Case& c : cases) {
    GameObject* tile = AddBox(&root_, "Tile", {0, 0}, {100, 1e6f});
    tile->rect().localScale = {c.scale.x, c.scale.y, 1};
    tile->rect().localRotationZ = c.turn;
    auto* img = tile->AddComponent<Image>();
    img->sprite = frame;
    img->type = c.type;
    img->fillAmount = 1;
    const PixelImage f = Draw();
    const Color centre = At(f, 0, 0);
    EXPECT_TRUE(Near(centre, c.type == ImageType::Sliced ? kYellow : kBlue) || Near(centre, kYellow))
        << "type " << static_cast<int>(c.type) << " turned " << c.turn << ": " << centre;
    EXPECT_LE(Renderer::stats().quads, 2048);
    GameObject::Destroy(tile);
    GameObject::FlushDestroyed();
  }
  EXPECT_LT(PeakKilobytes() - before, 64 * 1024) << "kilobytes taken by drawing the long tiles";
}

TEST_F(DrawBoundsTest, AHugeTiledRectangleDrawsABoundedNumberOfTiles) {
  const Sprite* frame = Frame();
  ASSERT_NE(frame, nullptr);
  for (const Vec2 size : {Vec2{1e38f, 100}, Vec2{100, 1e38f}, Vec2{1e38f, 1e38f}, Vec2{1e7f, 0.5f}}) {
    GameObject* o = AddBox(&root_, "Tiled", {0, 0}, size);
    auto* img = o->AddComponent<Image>();
    img->sprite = frame;
    img->type = ImageType::Tiled;
    Draw();
    EXPECT_LE(Renderer::stats().quads, 2048) << size.x << " x " << size.y;
    GameObject::Destroy(o);
    GameObject::FlushDestroyed();
  }
}

// Borders of 1e30 or below 0 are cut to the sprite: the picture still shows its colours.
TEST_F(DrawBoundsTest, AbsurdBordersAreCutToTheSprite) {
  for (const std::string border : {"1e30 1e30 1e30 1e30", "-1e30 10 1e30 -5", "29 29 29 29"}) {
    SpriteCache::Clear();
    const Sprite* frame = Frame(border);
    ASSERT_NE(frame, nullptr) << border;
    GameObject* o = AddBox(&root_, "Panel", {0, 0}, {300, 150});
    auto* img = o->AddComponent<Image>();
    img->sprite = frame;
    img->type = ImageType::Sliced;
    const Color centre = At(Draw(), 0, 0);
    EXPECT_TRUE(Near(centre, kBlue) || Near(centre, kYellow)) << border << ": " << centre;
    GameObject::Destroy(o);
    GameObject::FlushDestroyed();
  }
}

}  // namespace
}  // namespace tiles
