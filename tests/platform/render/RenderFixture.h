// A headless frame, a font and a folder of test sprites, for the render tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/render/Fonts.h"
#include "platform/scene/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/Renderer.h"
#include "platform/core/Screen.h"
#include "platform/render/SpriteCache.h"

namespace tiles {

// Gives each render test a private sprite folder, loaded fonts and a headless renderer, then turns
// an object tree into pixels to sample. MakeSprite writes an SVG and loads it through SpriteCache,
// AddBox hangs objects below root_, Draw renders and reads back a frame, and At picks a colour by
// world point. Near compares such colours and ignores alpha. Renderer, cache and screen are
// process-wide, so TearDown shuts down the first two before removing the folder.
inline bool Near(Color a, Color b, float tolerance = 0.08f) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& out, const Color& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

class RenderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id, suite and test name together keep tests running in parallel out of each other's
    // folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("tiles_render_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::create_directories(dir_);
    SpriteCache::SetDirectory(dir_.string());
    std::string error;
    ASSERT_TRUE(Fonts::Init(TILES_BINARY_DIR "/data/fonts", error)) << error;
    UseScreen(400, 600);
  }
  void TearDown() override {
    Renderer::Shutdown();
    SpriteCache::Clear();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void UseScreen(int width, int height) {
    // The size comes first, because InitHeadless is not given one.
    Screen::SetCustom(width, height);
    std::string error;
    ASSERT_TRUE(Renderer::InitHeadless(error)) << error;
  }

  // The temporary stream closes at the end of the statement, so the file is complete before
  // anything reads it.
  void WriteFile(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

  // A sprite from its SVG body over a view box of w x h.
  const Sprite* MakeSprite(const std::string& name, int w, int h, const std::string& body,
                           const std::string& border = "") {
    std::string root = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
                       std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) + "\"";
    if (!border.empty()) root += " data-border=\"" + border + "\"";
    WriteFile(name + ".svg", root + ">" + body + "</svg>\n");
    return SpriteCache::Get(name);
  }

  PixelImage Draw() {
    Renderer::DrawFrame(root_);
    Renderer::Present();
    PixelImage frame;
    EXPECT_TRUE(Renderer::ReadPixels(frame));
    return frame;
  }

  // The colour at a world point (pixels from the screen centre, y up).
  static Color At(const PixelImage& frame, float x, float y) {
    // On a 400 x 600 frame, (0, 90) is column 200, row 210. Points must satisfy -200 <= x < 200
    // and -300 < y <= 300 to hit a pixel.
    return frame.ColorAt(static_cast<int>(std::floor(x + frame.width * 0.5f)),
                         static_cast<int>(std::floor(frame.height * 0.5f - y)));
  }

  GameObject* AddBox(GameObject* parent, const std::string& name, Vec2 position, Vec2 size) {
    GameObject* o = parent->AddChild(name);
    o->rect().anchoredPosition = position;
    o->rect().sizeDelta = size;
    return o;
  }

  std::filesystem::path dir_;
  GameObject root_{"Root"};
};

}  // namespace tiles
