// Chart reading and dealing: which charts are refused, the field's layout from the play UI,
// the lanes of single and double nodes, the double-node pool's round robin.
#include <gtest/gtest.h>

#include "FieldWorld.h"

namespace tiles::testing {
namespace {

// The chart is the text handed to the reader. The reason is only a fragment that must occur
// somewhere in the error message, so the rest of the wording may change freely.
struct Refusal {
  const char* chart;
  const char* reason;
};

TEST(ChartReading, RefusesChartsThatCannotBePlayed) {
  // The bounds are probed closely: 1e39 and -1e300 are finite as doubles but exceed a float's
  // range of about 3.4e38, and -2147483649 is one below the lowest 32-bit integer.
  const Refusal cases[] = {
      {"not json", "not valid JSON"},
      {"[]", "no \"ListNote\" array"},
      {R"({"ListNote": {}})", "no \"ListNote\" array"},
      {R"({"ListNote": []})", "no entry"},
      {R"({"ListNote": [5]})", "entry 0 is not an object"},
      {R"({"ListNote": [{"startpos": 1, "longnode": 0}]})", "entry 0 has no \"typenode\""},
      {R"({"ListNote": [{"typenode": 0, "longnode": 0}]})", "entry 0 has no \"startpos\""},
      {R"({"ListNote": [{"typenode": 0, "startpos": 1}]})", "entry 0 has no \"longnode\""},
      {R"({"ListNote": [{"typenode": "1", "startpos": 1, "longnode": 0}]})", "\"typenode\" is not a number"},
      {R"({"ListNote": [{"typenode": 0, "startpos": true, "longnode": 0}]})", "\"startpos\" is not a number"},
      {R"({"ListNote": [{"typenode": 0, "startpos": 1, "longnode": null}]})", "\"longnode\" is not a number"},
      {R"({"ListNote": [{"typenode": 0, "startpos": 1e39, "longnode": 0}]})", "not a finite value"},
      {R"({"ListNote": [{"typenode": 0, "startpos": 1, "longnode": -1e300}]})", "not a finite value"},
      {R"({"ListNote": [{"typenode": 3e9, "startpos": 1, "longnode": 0}]})", "outside the 32-bit range"},
      {R"({"ListNote": [{"typenode": -2147483649, "startpos": 1, "longnode": 0}]})", "outside the 32-bit range"},
      {R"({"ListNote": [{"typenode": 1.5, "startpos": 1, "longnode": 0}]})", "not a whole number"},
      {R"({"ListNote": [{"typenode": 0, "startpos": 0, "longnode": 0}]})", "last entry's \"startpos\" is not above 0"},
      {R"({"ListNote": [{"typenode": 0, "startpos": 2, "longnode": 0},
                        {"typenode": 0, "startpos": -1, "longnode": 0},
                        {"typenode": 0, "startpos": 3, "longnode": 0}]})", "entry 1: \"startpos\" lies before"},
  };
  for (const Refusal& c : cases) {
    // Starts with one entry in the list, so the emptiness check below shows that a refusal clears
    // what the caller passed in.
    std::vector<InfoDataNode> out{InfoDataNode(0, 1, 0)};
    std::string error;
    EXPECT_FALSE(SpawnNode::ReadChart(c.chart, 320, out, error)) << c.chart;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.chart << " gave: " << error;
    EXPECT_TRUE(out.empty());
  }
}

// Positions 3, 1, 2, 4 are out of order and still accepted as written. Both positions and lengths
// are multiplied by the node height: 3 * 320 = 960 and 2.5 * 320 = 800. An unfamiliar type such as
// -7 passes through unchanged.
TEST(ChartReading, KeepsTheGivenOrderAndScalesByTheNodeHeight) {
  std::vector<InfoDataNode> out;
  std::string error;
  ASSERT_TRUE(SpawnNode::ReadChart(ChartText({{0, 3, 0}, {1, 1, 2.5}, {2, 2, 0}, {-7, 4, 0}}), 320, out, error));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].posnode, 960);
  EXPECT_EQ(out[1].typenode, 1);
  EXPECT_EQ(out[1].posnode, 320);
  EXPECT_EQ(out[1].longnode, 800);
  EXPECT_EQ(out[3].typenode, -7);
}

class Lanes : public FieldWorld {};

// With a height of 1920, S is 480 and the top edge 960. The start button has its pivot at its
// foot, so a foot at -560 plus half of 480 puts its centre on the tap line at -320.
TEST_F(Lanes, FieldIsLaidOutFromThePlayUiHeight) {
  uiHeight = 1920;
  // SetUp has already built a world at the default height, and the new height only takes effect in
  // Build. The old object tree has to go before the engine state is reset and a second tree is
  // made.
  TearDown();
  Build();
  StartLevel(PlainEntries(8));
  EXPECT_EQ(field->_sizeNode, 480);
  EXPECT_EQ(field->_posLineTap, -320);
  EXPECT_EQ(field->_yDownSpawn, -560);
  EXPECT_EQ(field->_posOutTop, 960);
  EXPECT_EQ(FieldY(), -560);
  EXPECT_EQ(field->LineTap->LocalPosition().y, -320);
  // The start button is a tile in lane 1 centred on the tap line.
  const RectTransform& start = field->ButtonStart->gameObject()->rect();
  EXPECT_EQ(start.LocalPosition().x, -90);
  EXPECT_EQ(start.LocalPosition().y, -560);
  EXPECT_EQ(start.Size().y, 480);
  EXPECT_EQ(field->ButtonADSLive->gameObject()->rect().LocalPosition().x, 270);
  // The pools: 8 main nodes named 0..7, 9 double-pool nodes named 0_M..8_M, all carrying S.
  ASSERT_EQ(field->lstInfoNodePool.size(), 8u);
  ASSERT_EQ(field->lstInfoNodePool_Multi.size(), 9u);
  EXPECT_EQ(Main(7)->gameObject()->name, "7");
  EXPECT_EQ(Multi(8)->gameObject()->name, "8_M");
  EXPECT_EQ(Multi(8)->idPool, 999);
  EXPECT_EQ(Main(3)->rectNode->Size().y, 480);
  EXPECT_FALSE(field->UIGAMEPLAY->gameObject()->activeSelf());
}

// Each case: the lane before (oldX), the double node's two lanes, then the single after it.
TEST_F(Lanes, DoubleNodesAndTheSingleNodeAfterThem) {
  // All four values are lane x positions, out of -270, -90, 90 and 270. An oldX of 0 matches none
  // of them.
  struct Case {
    int oldX, first, second, after;
  };
  const Case cases[] = {{90, 270, -90, -270}, {270, 90, -270, 270}, {-90, -270, 90, -90},
                        {-270, -90, 270, 90}, {0, -90, 270, 90}};
  StartLevel(PlainEntries(8));
  for (const Case& c : cases) {
    // Set before each deal, because otherwise the lane left by the previous case would decide the
    // result.
    field->oldX = c.oldX;
    field->SpawnLevel(1, 1, ChartText({{1, 1, 0}, {0, 2, 0}}));
    Frames(1);
    EXPECT_EQ(Main(0)->transform()->LocalPosition().x, c.first) << "after " << c.oldX;
    EXPECT_EQ(Multi(0)->transform()->LocalPosition().x, c.second) << "after " << c.oldX;
    EXPECT_EQ(Main(1)->transform()->LocalPosition().x, c.after) << "after " << c.oldX;
    // The stored lane index must agree with the position the node was actually given.
    EXPECT_EQ(field->lstXPos[Main(1)->idXpos], c.after);
    EXPECT_EQ(field->lstXPos[Multi(0)->idXpos], c.second);
  }
}

TEST_F(Lanes, LanesNeverRepeatAcrossALongMixedChart) {
  std::vector<Entry> entries;
  // This mix yields every kind of neighbour: single after single (3, 4), double after single (1,
  // 2), single after double (2, 3) and double after double (21, 22).
  for (int i = 0; i < 400; ++i) entries.emplace_back(i % 5 == 2 || i % 7 == 0 ? 1 : 0, 1.0 + i, 0.0);
  StartLevel(entries);
  // Each entry's lanes as it is dealt: the main node's, and the second node's of a double.
  struct Lanes {
    int first, second;  // second = 0 for a single node
  };
  std::vector<Lanes> dealt;
  auto read = [&](int pool) {
    const InfoNode* main = Main(pool);
    // The counter names the next double-pool slot, so adding 8 modulo 9 steps back to the one just
    // used: 3 gives 2, and 0 gives 8.
    const int second = main->typeNode == 1 ? static_cast<int>(Multi((field->_idNodeMulti + 8) % 9)->transform()->LocalPosition().x) : 0;
    dealt.push_back({static_cast<int>(main->transform()->LocalPosition().x), second});
  };
  // Reading starts at entry 7, the last one dealt by StartLevel, because the counter only leads
  // back to the latest double node. The first record is therefore entry 7.
  read(7);
  for (int k = 8; k < 400; ++k) {
    field->SpawnNodeNext(k % 8);  // recycled in chart order, as the nodes leave
    read(k % 8);
  }
  for (size_t k = 1; k < dealt.size(); ++k) {
    const Lanes& before = dealt[k - 1];
    const Lanes& now = dealt[k];
    EXPECT_NE(now.first, before.first) << "entry " << k;
    // The halves of a double lie two lanes (360 units) apart. A double need only avoid the
    // previous first lane, while a single must avoid both previous lanes.
    if (now.second != 0) {
      EXPECT_TRUE((now.first == -270 && now.second == 90) || (now.first == 90 && now.second == -270) ||
                  (now.first == -90 && now.second == 270) || (now.first == 270 && now.second == -90))
          << "entry " << k;
    } else {
      EXPECT_NE(now.first, before.second) << "entry " << k;
    }
  }
}

// Eight main nodes take the first eight doubles, using double-pool slots 0 to 7, which leaves the
// counter at 8.
TEST_F(Lanes, TheTenthDoubleNodeReusesTheFirstDoublePoolNode) {
  std::vector<Entry> entries;
  for (int i = 0; i < 12; ++i) entries.emplace_back(1, 1.0 + i, 0.0);
  StartLevel(entries);
  EXPECT_EQ(field->_idNodeMulti, 8);
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(Shown(Multi(k)));
  EXPECT_FALSE(Shown(Multi(8)));
  field->SpawnNodeNext(0);  // the ninth double node takes the last double-pool node
  EXPECT_TRUE(Shown(Multi(8)));
  EXPECT_EQ(field->_idNodeMulti, 0);
  field->SpawnNodeNext(1);  // the tenth wraps round to the first
  EXPECT_EQ(field->_idNodeMulti, 1);
  // The tenth entry has startpos 10, so the reused slot moves from 1 * S up to 10 * S, level with
  // its main node.
  EXPECT_EQ(Multi(0)->transform()->LocalPosition().y, 10 * S());
  EXPECT_EQ(Main(1)->transform()->LocalPosition().y, 10 * S());
}

// Mode 2 is requested along with the bad chart, so a mode still at 1 shows that the refusal comes
// before any level state is replaced.
TEST_F(Lanes, ARefusedChartChangesNothing) {
  StartLevel(PlainEntries(3));
  const std::string kept = field->_strData;
  field->SpawnLevel(1, 2, R"({"ListNote": []})");
  Frames(1);
  EXPECT_TRUE(Log::Contains("the chart is refused: the chart's \"ListNote\" has no entry"));
  EXPECT_EQ(field->_strData, kept);
  EXPECT_EQ(field->_idMode, 1);
  EXPECT_EQ(field->lstInfoDataNode.size(), 3u);
}

// With fewer entries than main nodes, dealing stops at the chart's end and the five spare nodes
// stay hidden.
TEST_F(Lanes, AShortChartIsDealtWhole) {
  StartLevel(PlainEntries(3));
  EXPECT_EQ(field->_idNodeShowed, 3);
  EXPECT_EQ(field->DealtMainNodes(), 3);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Shown(Main(k)), k < 3) << k;
}

}  // namespace
}  // namespace tiles::testing
