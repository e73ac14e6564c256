// The play's head-up display as the player first sees it, in both styles and on every screen
// shape: the heart plate shows the places of the hearts a play does not have (one heart of
// three reads as one), the score reads 0 before the first hit, and a desktop play shows its
// four lane keys under the lanes until the start. The frames are written as PNG files into
// the build's test output folder and checked by their pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "endofplay/EndOfPlayScreen.h"
#include "platform/render/Fonts.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "scoring/InfoNodeGold.h"
#include "scoring/NodeGoldController.h"
#include "scoring/OnGameEffect.h"

namespace tiles::testing {
namespace {

struct HudCase {
  const char* device;
  int level;  // 1 starts in the classic style, 17 in the neon one
  const char* style;
};

void PrintTo(const HudCase& c, std::ostream* out) { *out << c.device << ", level " << c.level << " (" << c.style << ")"; }

std::string Name(const ::testing::TestParamInfo<HudCase>& info) {
  return std::string(info.param.device) + "_" + info.param.style;
}

class Hud : public EndOfPlayScreen, public ::testing::WithParamInterface<HudCase> {
 protected:
  void SetUp() override {
    Load(GetParam().device);
    std::string error;
    ASSERT_TRUE(Fonts::Init(DataDir() + "/fonts", error)) << error;
    ASSERT_TRUE(Renderer::InitHeadless(error)) << error;  // the frame takes the device's screen size
    outDir = std::filesystem::path(TILES_BINARY_DIR) / "test_output";
    std::filesystem::create_directories(outDir);
    ASSERT_TRUE(PlayLauncher::Begin(GetParam().level, 1, error)) << error;
    ASSERT_TRUE(UntilPlayReady(30));
    Run(0.5);
    field = SpawnNode::instance;
  }
  void TearDown() override {
    EndOfPlayScreen::TearDown();
    Renderer::Shutdown();
    Fonts::Shutdown();
  }

  PixelImage Shot(const std::string& what) {
    Renderer::DrawFrame(*root);
    Renderer::Present();
    PixelImage frame;
    EXPECT_TRUE(Renderer::ReadPixels(frame));
    const HudCase& c = GetParam();
    EXPECT_TRUE(Screenshot::Save((outDir / ("hud_" + std::string(c.device) + "_" + c.style + "_" + what + ".png")).string()));
    return frame;
  }

  // Pixels inside the drawn box of the object at `path` that `match` accepts.
  template <class Match>
  int CountPixels(const PixelImage& frame, const std::string& path, Match match) const {
    GameObject* object = root->Find(path);
    EXPECT_NE(object, nullptr) << path;
    if (!object) return 0;
    const RectTransform& rect = object->rect();
    const Vec2 a = Screen::WorldToScreen(rect.WorldMatrix().Apply(rect.RectMin()));
    const Vec2 b = Screen::WorldToScreen(rect.WorldMatrix().Apply(rect.RectMin() + rect.Size()));
    int n = 0;
    // Screen pixels count from the bottom, the picture's rows from the top.
    for (int y = static_cast<int>(std::min(a.y, b.y)); y < static_cast<int>(std::max(a.y, b.y)); ++y) {
      for (int x = static_cast<int>(std::min(a.x, b.x)); x < static_cast<int>(std::max(a.x, b.x)); ++x) {
        n += match(frame.ColorAt(x, frame.height - 1 - y));
      }
    }
    return n;
  }
  // What each heart's place shows: 'h' a heart in hand (red), 'l' a lost one (black), 'e' an
  // empty place (its grey outline shows, nothing covers it).
  std::string Plate(const PixelImage& frame) const {
    std::string plate;
    for (const char* heart : {"Heart1", "Heart2", "Heart3"}) {
      const std::string path = std::string("Canvas/PLAY/HUD/Hearts/") + heart;
      const int red = CountPixels(frame, path, [](Color c) { return c.r > 0.7f && c.g < 0.45f; });
      const int black = CountPixels(frame, path, [](Color c) { return c.r < 0.15f && c.g < 0.15f && c.b < 0.15f; });
      const int outline = CountPixels(frame, path, [](Color c) {
        return std::abs(c.r - c.g) < 0.08f && c.g > 0.35f && c.g < 0.65f && c.b > c.r;
      });
      plate += red > 400 ? 'h' : black > 400 ? 'l' : outline > 40 ? 'e' : '?';
    }
    return plate;
  }

  std::filesystem::path outDir;
  SpawnNode* field = nullptr;
};

TEST_P(Hud, TheHeartPlateShowsTheHeartsAPlayHasAndThePlacesOfThoseItHasNot) {
  EXPECT_EQ(field->_iHeart, 1);
  EXPECT_EQ(Plate(Shot("1_heart")), "hee");

  // The extra-hearts tile: two more, one of them lost to a missed tile.
  Click("Canvas/PLAY/Field/ButtonADSLive");
  Run(0.5);
  ASSERT_EQ(field->_iHeart, 3);
  EXPECT_EQ(Plate(Shot("3_hearts")), "hhh");
  EXPECT_FALSE(field->isLoseCheckHeart());
  Run(0.3);
  EXPECT_EQ(Plate(Shot("2_hearts")), "hhl");
}

TEST_P(Hud, TheScoreReadsZeroBeforeTheFirstHit) {
  OnGameEffect* game = OnGameEffect::_instance;
  const Text* score = game->txtScore;
  EXPECT_EQ(score->text, "0");
  // Drawn: the plate's middle shows the white digit.
  const int white = CountPixels(Shot("score_0"), "Canvas/PLAY/HUD/OnGameEffect/ScorePlate/Score",
                          [](Color c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; });
  EXPECT_GT(white, 150);

  Autoplayer::Install(Autoplayer::Style::Perfect);
  ASSERT_TRUE(RunUntil([&] { return !Events("judge").empty(); }, 20));
  EXPECT_EQ(score->text, std::to_string(game->ReturnScore()));
  EXPECT_NE(score->text, "0");
}

// The gold lap's block slides under the score: a row of gold tiles over the score plate
// leaves its digit white.
TEST_P(Hud, TheScoreShowsOverTheGoldLapsBlock) {
  NodeGoldController* gold = NodeGoldController::instance;
  ASSERT_NE(gold, nullptr);
  gold->gameObject()->SetActive(true);
  for (InfoNodeGold* node : gold->lstNodeGold) node->gameObject()->SetActive(true);
  // The first row waits 3.5 S up; lowered so it stands across the score plate.
  const Vec3 at = gold->transform()->LocalPosition();
  gold->transform()->SetLocalPosition(Vec3{at.x, at.y - 700, at.z});
  const int white = CountPixels(Shot("score_over_gold"), "Canvas/PLAY/HUD/OnGameEffect/ScorePlate/Score",
                                [](Color c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; });
  EXPECT_GT(white, 150);
  gold->RandomPosGold();
}

TEST_P(Hud, TheLaneKeysShowUnderTheLanesOnADesktopUntilTheStart) {
  GameObject* hint = root->Find("Canvas/PLAY/Field/KeyHint");
  ASSERT_NE(hint, nullptr);
  const bool desktop = !Screen::IsTouchDevice();
  EXPECT_EQ(hint->activeInHierarchy(), desktop);
  const PixelImage before = Shot("keys");
  // The key caps' light plates under the four lanes, with their dark letters.
  for (const char* key : {"D", "F", "J", "K"}) {
    const std::string path = std::string("Canvas/PLAY/Field/KeyHint/") + key + "/Label";
    const int ink = CountPixels(before, path, [](Color c) { return c.r < 0.25f && c.g < 0.25f && c.b < 0.3f; });
    const int cap = CountPixels(before, path, [](Color c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.88f; });
    EXPECT_EQ(ink > 60 && cap > 600, desktop) << key << ": " << ink << " dark and " << cap << " light pixels";
  }
  EXPECT_EQ(root->Find("Canvas/PLAY/Field/KeyHint/F/Label")->GetComponent<Text>()->text, "F");

  Click("Canvas/PLAY/Field/ButtonStart");
  EXPECT_TRUE(field->isGameRuning);
  EXPECT_FALSE(hint->activeInHierarchy()) << "gone once the play starts";
  Run(0.2);
  Shot("keys_after_start");
}

const HudCase kCases[] = {
    {"desktop", 1, "classic"}, {"desktop", 17, "neon"}, {"phone", 1, "classic"},
    {"phone", 17, "neon"},     {"tablet", 1, "classic"},
};
INSTANTIATE_TEST_SUITE_P(Screens, Hud, ::testing::ValuesIn(kCases), Name);

}  // namespace
}  // namespace tiles::testing
