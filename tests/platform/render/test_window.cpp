// The real window path, on SDL's dummy video driver: the frame is drawn at the device's
// size into the window's frame texture, and window points map back through the letterbox.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/scene/Image.h"
#include "platform/render/Window.h"
#include "platform/render/RenderFixture.h"

namespace tiles {
namespace {

class WindowTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    Renderer::Shutdown();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);  // no GL driver to load (and leak) in tests
    Screen::SetDevice("phone-cutout");
    std::string error;
    if (!Window::Open("tiles test", error)) GTEST_SKIP() << "no dummy video driver: " << error;
    ASSERT_TRUE(Renderer::InitWindow(Window::sdl(), error)) << error;
  }
  void TearDown() override {
    RenderFixture::TearDown();
    Window::Close();
    Screen::SetDevice("desktop");
  }
};

TEST_F(WindowTest, TheFrameHasTheDevicesSizeWhateverTheWindowsSize) {
  EXPECT_FALSE(Renderer::IsHeadless());
  GameObject* o = AddBox(&root_, "Box", {0, 1000}, {200, 200});
  o->AddComponent<Image>()->color = {0, 1, 0, 1};
  const PixelImage f = Draw();
  ASSERT_EQ(f.width, 1080);
  ASSERT_EQ(f.height, 2340);
  EXPECT_TRUE(Near(At(f, 0, 1000), {0, 1, 0}));
  EXPECT_TRUE(Near(At(f, 0, 0), {0, 0, 0}));
}

TEST_F(WindowTest, WindowPointsMapToScreenPixelsThroughTheLetterbox) {
  // The window opened with the screen's shape, so its corners are the screen's corners.
  const Vec2 corner = Window::WindowToScreen(0, 0);
  EXPECT_NEAR(corner.x, 0, 4);
  EXPECT_NEAR(corner.y, Screen::height(), 4) << "the window's top-left is the screen's top-left";
  EXPECT_FALSE(Window::IsQuitRequested());
  Window::PumpEvents();  // nothing pending: no input, no quit
  EXPECT_FALSE(Window::IsQuitRequested());
}

}  // namespace
}  // namespace tiles
