// Screenshots: a headless frame written as PNG and read back, and the game's own run
// writing one at a game time on the phone profiles.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "platform/scene/CanvasScaler.h"
#include "platform/scene/Image.h"
#include "platform/render/Screenshot.h"
#include "platform/scene/Text.h"
#include "platform/render/RenderFixture.h"
#include "support/SmallDisk.h"

namespace tiles {
namespace {

class ScreenshotTest : public RenderFixture {
 protected:
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
};

TEST_F(ScreenshotTest, PhoneFrameShowsTheImagesAndTheTextWhereTheCanvasPutsThem) {
  Screen::SetDevice("phone");
  std::string error;
  ASSERT_TRUE(Renderer::InitHeadless(error)) << error;
  GameObject* canvas = root_.AddChild("Canvas");
  canvas->AddComponent<CanvasScaler>();  // 1.5 pixels per canvas unit
  GameObject* square = AddBox(canvas, "Square", {-200, 300}, {200, 200});
  square->AddComponent<Image>()->color = {1, 0, 0, 1};
  const Sprite* disc = MakeSprite("disc", 10, 10, R"(<circle cx="5" cy="5" r="5" fill="#0000ff"/>)");
  GameObject* ball = AddBox(canvas, "Ball", {200, 300}, {100, 100});
  ball->AddComponent<Image>()->sprite = disc;
  GameObject* label = AddBox(canvas, "Label", {0, -300}, {600, 150});
  auto* text = label->AddComponent<Text>();
  text->text = "TILES";
  text->fontSize = 120;

  Draw();
  const std::string file = File("phone.png");
  ASSERT_TRUE(Screenshot::Save(file));
  PixelImage png;
  ASSERT_TRUE(Screenshot::Load(file, png));
  ASSERT_EQ(png.width, 1080);
  ASSERT_EQ(png.height, 1920);
  // Canvas (x, y) -> pixel column 540 + 1.5 x, row 960 - 1.5 y from the top.
  EXPECT_TRUE(Near(png.ColorAt(240, 510), {1, 0, 0})) << png.ColorAt(240, 510);
  EXPECT_TRUE(Near(png.ColorAt(240 - 160, 510), {0, 0, 0})) << "left of the square";
  EXPECT_TRUE(Near(png.ColorAt(840, 510), {0, 0, 1})) << "the disc's centre";
  EXPECT_TRUE(Near(png.ColorAt(840 - 70, 510 - 70), {0, 0, 0})) << "the disc's corner is see-through";
  int ink = 0, stray = 0;
  for (int y = 1200; y < 1700; ++y) {
    for (int x = 0; x < 1080; ++x) {
      const bool white = png.ColorAt(x, y).r > 0.8f;
      const bool inLabel = x >= 90 && x < 990 && y >= 1297 && y < 1523;
      (inLabel ? ink : stray) += white;
    }
  }
  EXPECT_GT(ink, 10000) << "the text's glyphs";
  EXPECT_EQ(stray, 0) << "no ink outside the label's rectangle";
}

TEST_F(ScreenshotTest, UnwritableFileIsALogLineNotACrash) {
  Draw();
  EXPECT_FALSE(Screenshot::Save("/nonexistent/dir/shot.png"));
  EXPECT_TRUE(Log::Contains("/nonexistent/dir/shot.png"));
  // A disk that takes the file but not its bytes (full): not written, and said so.
  Log::Clear();
  EXPECT_FALSE(Screenshot::Save("/dev/full"));
  EXPECT_TRUE(Log::Contains("/dev/full not written"));
  PixelImage png;
  EXPECT_FALSE(Screenshot::Load("/nonexistent/dir/shot.png", png));
}

// A picture is whole or not there: on a disk that fills, the shot fails with its line, leaves
// no part of itself, and the picture written before at that name stays as it was. Needs a
// small file system of the test's own (skipped elsewhere).
TEST_F(ScreenshotTest, AShotTheDiskCannotHoldLeavesNoPartOfItself) {
  std::filesystem::create_directory(dir_ / "disk");
  auto disk = testing::SmallDisk::Tmpfs(File("disk"), 64 * 1024);
  if (!disk) GTEST_SKIP() << "no right to mount a small file system here";
  std::string error;
  ASSERT_TRUE(Renderer::InitHeadless(error)) << error;
  AddBox(&root_, "Square", {0, 0}, {200, 200})->AddComponent<Image>()->color = {1, 0, 0, 1};
  Draw();
  const std::string file = File("disk/shot.png");
  ASSERT_TRUE(Screenshot::Save(file));
  const auto before = std::filesystem::file_size(file);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(File("disk")), {}), 1) << "the picture alone";
  disk->Fill();
  Log::Clear();
  EXPECT_FALSE(Screenshot::Save(file));
  EXPECT_TRUE(Log::Contains("shot.png not written: No space left on device"));
  EXPECT_EQ(std::filesystem::file_size(file), before);
  disk->Free();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(File("disk")), {}), 1) << "no part left behind";
}

TEST_F(ScreenshotTest, TheGameWritesScreenshotsAtGameTimesOnEveryPhoneProfile) {
  Renderer::Shutdown();
  for (const char* device : {"phone", "phone-cutout"}) {
    std::string error;
    const std::string file = File(std::string(device) + ".png");
    const auto options = ParseCommandLine({"--headless", "--fixed-step", "--audio", "none", "--device", device,
                                           "--screenshot", "0.5:" + file, "--quit-after", "0.6"},
                                          error);
    ASSERT_TRUE(options) << error;
    Log::Clear();
    if (RunGame(*options) != 0) {
      std::string log;
      for (const std::string& line : Log::Recent()) log += line + "\n";
      FAIL() << device << ": the run failed to start (the game's data is built with the tiles target):\n" << log;
    }
    PixelImage png;
    ASSERT_TRUE(Screenshot::Load(file, png)) << device;
    Screen::SetDevice(device);
    EXPECT_EQ(png.width, Screen::width());
    EXPECT_EQ(png.height, Screen::height());
    // Something was drawn: the frame is not one flat colour.
    bool varied = false;
    for (size_t i = 1; i < png.pixels.size() && !varied; i += 997) varied = png.pixels[i] != png.pixels[0];
    EXPECT_TRUE(varied) << device;
  }
}

}  // namespace
}  // namespace tiles
