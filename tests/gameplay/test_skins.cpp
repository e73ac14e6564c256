// Skins on the real play field: the level's own style, convert nodes handing the next
// nodes the other skin, and touching a convert node fading the background and switching
// the EDM tap effects.
#include "gameplay/BGManager.h"
#include "gameplay/FieldWorld.h"
#include "gameplay/InfoLineTap.h"
#include "scoring/OnGameEffect.h"

namespace tiles::testing {
namespace {

class Skins : public FieldWorld {
 protected:
  void SetUp() override {}  // each test picks the level's style first

  void Start(int startsEdm, const std::vector<Entry>& entries) {
    istartedm = startsEdm;
    Build();
    GameObject* back = root->AddChild("Background");
    bg = back->AddComponent<BGManager>();
    bg->imgBGTruoc = back->AddChild("Front")->AddComponent<Image>();
    bg->imgBGSau = back->AddChild("Back")->AddComponent<Image>();
    bg->imgBGSau->SetAlpha(0);
    bg->imgBGBlack = back->AddChild("Black")->AddComponent<Image>();
    bg->imgBGBlack->color = Color::Clear();
    bg->EffectBGMain = back->AddChild("EffectBGMain");
    bg->EffBGWind = back->AddChild("EffBGWind");
    bg->sprDefault = &bgDefault;
    bg->sprEDM = &bgEdm;

    GameObject* panel = root->AddChild("OnGameEffect");
    feedback = panel->AddComponent<OnGameEffect>();
    for (int lane = 0; lane < 4; ++lane) {
      GameObject* line = panel->AddChild("Lane" + std::to_string(lane));
      InfoLineTap* tap = line->AddComponent<InfoLineTap>();
      for (int k = 0; k < 3; ++k) tap->lstParLine.push_back(line->AddChild("Par")->AddComponent<ParticleEffect>());
      feedback->lstParLine.push_back(tap);
    }
    StartLevel(entries);
    Seconds(0.3);  // the level's background is in place
  }

  // The sprites of one skin list of the field (0 regular, 1 EDM, 2 convert back, 3 convert in).
  void ExpectSkin(const InfoNode* node, int list) const {
    EXPECT_EQ(node->imgNode->sprite, &sprites[list * 3 + 0]);
    EXPECT_EQ(node->imgLineCenter->sprite, &sprites[list * 3 + 1]);
    EXPECT_EQ(node->imgTaplong->sprite, &sprites[list * 3 + 2]);
  }
  static void Touch(InfoNode* node) { node->TouchDownNode(node->transform()->WorldPosition().y); }
  bool LaneBursting(int lane) const { return feedback->lstParLine[lane]->lstParLine[0]->IsPlaying(); }

  Sprite bgDefault{"bg_default", "", {720, 1280}, {}};
  Sprite bgEdm{"bg_edm", "", {720, 1280}, {}};
  BGManager* bg = nullptr;
  OnGameEffect* feedback = nullptr;
};

enum { kRegular = 0, kEdm = 1, kConvertBack = 2, kConvertIn = 3 };

class LevelStyle : public Skins, public ::testing::WithParamInterface<int> {};

TEST_P(LevelStyle, LevelStyleDressesEveryPooledNodeTheButtonAndTheBackground) {
  const int startsEdm = GetParam();
  Start(startsEdm, PlainEntries(10));
  const int list = startsEdm ? kEdm : kRegular;
  for (InfoNode* node : field->lstInfoNodePool) ExpectSkin(node, list);
  for (InfoNode* node : field->lstInfoNodePool_Multi) ExpectSkin(node, list);
  EXPECT_EQ(field->lstInfoNodePool.size() + field->lstInfoNodePool_Multi.size(), 17u);
  EXPECT_EQ(Main(0)->imgNode->type, startsEdm ? ImageType::Tiled : ImageType::Sliced);
  EXPECT_EQ(field->imgButtonStart->sprite, &sprites[list * 3]);
  EXPECT_EQ(bg->imgBGTruoc->sprite, startsEdm ? &bgEdm : &bgDefault);
  EXPECT_EQ(bg->EffectBGMain->activeSelf(), startsEdm == 1);
  EXPECT_EQ(bg->EffBGWind->activeSelf(), startsEdm == 1);
  EXPECT_FLOAT_EQ(bg->imgBGBlack->color.a, startsEdm ? 1.0f : 0.0f);
  EXPECT_EQ(field->isTapEDM, startsEdm == 1);
}

INSTANTIATE_TEST_SUITE_P(Styles, LevelStyle, ::testing::Values(1, 0),
                         [](const auto& info) { return info.param ? "Edm" : "Regular"; });

TEST_F(Skins, ConvertNodesHandTheOtherSkinToTheNodesDealtAfterThem) {
  // Entries 4 and 9 are long convert nodes; the first eight entries are dealt at once.
  std::vector<Entry> chart = {{0, 1, 0},  {0, 2, 0},   {0, 3, 0},  {0, 4, 0},  {2, 5, 1.5},
                              {0, 7, 0},  {0, 8, 0},   {0, 9, 0},  {0, 10, 0}, {2, 11, 1.5},
                              {0, 13, 0}, {0, 14, 0},  {0, 15, 0}};
  Start(0, chart);
  ExpectSkin(Main(4), kConvertIn);  // it wears the look of the style it leads into
  EXPECT_EQ(Main(4)->imgNode->type, ImageType::Sliced);
  for (int i : {3, 5, 6, 7}) ExpectSkin(Main(i), kRegular);  // already on the field

  // Holding the convert node fades the background over during the hold.
  Touch(Main(4));
  EXPECT_TRUE(field->isTapEDM);
  const float hold = (Main(4)->longNode - S() / 2) / field->_speedNode;
  ASSERT_GT(hold, 0.2f);
  EXPECT_TRUE(bg->EffectBGMain->activeSelf());
  Seconds(hold / 2);
  EXPECT_NEAR(bg->imgBGSau->color.a, 0.5f, 0.1f);
  EXPECT_EQ(bg->imgBGTruoc->sprite, &bgDefault);
  Seconds(hold / 2 + 0.05);
  EXPECT_EQ(bg->imgBGTruoc->sprite, &bgEdm);

  // From that touch on, touches burst their lane's tap line and flash the background.
  Touch(Main(5));
  EXPECT_TRUE(LaneBursting(Main(5)->idXpos));
  EXPECT_TRUE(bg->sqBlack.IsActive());

  field->SpawnNodeNext(0);  // entry 8, after the convert node
  ExpectSkin(Main(0), kEdm);
  EXPECT_EQ(Main(0)->imgNode->type, ImageType::Tiled);
  EXPECT_TRUE(Main(0)->isShowEDM);

  field->SpawnNodeNext(1);  // entry 9 converts back
  ExpectSkin(Main(1), kConvertBack);
  EXPECT_EQ(Main(1)->imgNode->type, ImageType::Sliced);
  field->SpawnNodeNext(2);  // entry 10 is regular again
  ExpectSkin(Main(2), kRegular);
  EXPECT_EQ(Main(2)->imgNode->type, ImageType::Sliced);
  EXPECT_FALSE(Main(2)->isShowEDM);

  Touch(Main(1));
  EXPECT_FALSE(field->isTapEDM);
  EXPECT_FALSE(bg->EffectBGMain->activeSelf());
  Seconds(2.0);
  EXPECT_EQ(bg->imgBGTruoc->sprite, &bgDefault);
  EXPECT_FLOAT_EQ(bg->imgBGBlack->color.a, 0);
  for (int lane = 0; lane < 4; ++lane) feedback->lstParLine[lane]->lstParLine[0]->Clear();
  Touch(Main(6));
  EXPECT_FALSE(LaneBursting(Main(6)->idXpos));  // the EDM tap effects are off again
}

TEST_F(Skins, APlainNodeOfTheConvertKindConvertsNothing) {
  std::vector<Entry> chart = PlainEntries(10);
  std::get<0>(chart[2]) = 2;
  std::get<2>(chart[2]) = 1.0 / 320;  // exactly one canvas unit long: a plain node
  Start(0, chart);
  ExpectSkin(Main(2), kRegular);
  field->SpawnNodeNext(0);
  ExpectSkin(Main(0), kRegular);
  EXPECT_FALSE(field->isTapEDM);
}

}  // namespace
}  // namespace tiles::testing
