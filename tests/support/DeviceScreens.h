// Screenshots of a world's screens on each device profile, drawn by the headless renderer. The
// world is any fixture with a `root` and its own SetUp and TearDown; the test's parameter is
// the device it is laid out on. Each shot is written as a PNG into the build's test_output
// folder, for a person to look at, and handed back for a look at its pixels.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/render/Fonts.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "support/Luma.h"
#include "support/TestNames.h"

namespace tiles::testing {

// The profiles the screen tests draw on.
inline constexpr const char* kShotDevices[] = {"phone", "phone-cutout", "tablet"};

template <class World>
class DeviceScreens : public World, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    World::SetUp();
    std::string error;
    ASSERT_TRUE(Fonts::Init(TILES_BINARY_DIR "/data/fonts", error)) << error;
    ASSERT_NO_FATAL_FAILURE(LoadOn(GetParam()));
    // The renderer takes the screen size of the device just laid out.
    ASSERT_TRUE(Renderer::InitHeadless(error)) << error;
    outDir = std::filesystem::path(TILES_BINARY_DIR) / "test_output";
    std::filesystem::create_directories(outDir);
  }
  void TearDown() override {
    World::TearDown();
    Renderer::Shutdown();
    Fonts::Shutdown();
  }

  // Lays the world's screens out on `device`.
  virtual void LoadOn(const std::string& device) = 0;

  // The frame as drawn now, also saved as test_output/<what>_<device>.png.
  PixelImage Shot(const std::string& what) {
    Renderer::DrawFrame(*this->root);
    Renderer::Present();
    PixelImage frame;
    EXPECT_TRUE(Renderer::ReadPixels(frame));
    EXPECT_TRUE(Screenshot::Save((outDir / (what + "_" + GetParam() + ".png")).string()));
    return frame;
  }

  std::filesystem::path outDir;
};

}  // namespace tiles::testing
