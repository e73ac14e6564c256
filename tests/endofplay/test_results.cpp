// The results under the end screen's card: the play's perfect and cool touches, its longest
// combo, the best score of the level and mode (stored) and the strip of how early or late the
// touches came, all read from the play itself; a lost play shows its figures too.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "gameplay/PlayScreen.h"
#include "platform/scene/Image.h"
#include "platform/scene/RectTransform.h"
#include "platform/scene/Text.h"
#include "scoring/OnGameEffect.h"

namespace tiles::testing {
namespace {

class Results : public PlayScreen {
 protected:
  std::string Shown(const std::string& what) const {
    return root->Find("Canvas/GAMEPLAY/ENDGAME/Results/" + what + "/Value")->GetComponent<Text>()->text;
  }
  // The judgements since event `from`: perfect, cool and the longest run of perfect touches.
  struct Figures {
    int perfect = 0, cool = 0, combo = 0;
  };
  Figures Judged(size_t from) const {
    Figures f;
    const auto judged = Events("judge");
    for (size_t i = from; i < judged.size(); ++i) {
      ++(judged[i].value("result", "") == "perfect" ? f.perfect : f.cool);
      f.combo = std::max(f.combo, judged[i].value("combo", 0));
    }
    return f;
  }
  std::vector<float> BarHeights() const {
    std::vector<float> heights;
    for (const Image* bar : GamePlayManager::instance->lstTimingBar) heights.push_back(bar->gameObject()->rect().Size().y);
    return heights;
  }
};

TEST_F(Results, APlaysFiguresAreItsJudgementsAndTheBestIsKept) {
  Play(1, 1, Autoplayer::Style::Human, 300);
  ASSERT_TRUE(EndGameShown());
  const Figures f = Judged(0);
  ASSERT_GT(f.cool, 0) << "a human play touches early and late";
  const auto end = Events("end").at(0);
  const int score = end.value("score", -1);
  EXPECT_EQ(score, 3 * f.perfect + f.cool);
  EXPECT_EQ(end.value("perfect", -1), f.perfect);
  EXPECT_EQ(end.value("cool", -1), f.cool);
  EXPECT_EQ(end.value("combo", -1), f.combo);
  EXPECT_EQ(end.value("best", -1), score) << "the first play is the best";
  EXPECT_EQ(Shown("Perfect"), std::to_string(f.perfect));
  EXPECT_EQ(Shown("Cool"), std::to_string(f.cool));
  EXPECT_EQ(Shown("Combo"), std::to_string(f.combo));
  EXPECT_EQ(Shown("Best"), std::to_string(score));
  EXPECT_EQ(DataManager::instance->GetLevel_BestScore_Mode(1, 1), score);
  // The strip: as many bars as bins, the fullest at full height, every touch in a bin; a
  // human's touches spread over several.
  const std::vector<float> heights = BarHeights();
  ASSERT_EQ(heights.size(), static_cast<size_t>(OnGameEffect::kTimingBins));
  EXPECT_FLOAT_EQ(*std::max_element(heights.begin(), heights.end()), GamePlayManager::instance->heightTimingBar);
  EXPECT_GE(std::count_if(heights.begin(), heights.end(), [](float h) { return h > 10; }), 3);
}

// A perfect play's touches all fall in the middle bin; then a replay lost on purpose shows its
// own figures, and the best stays the perfect play's.
TEST_F(Results, APerfectPlayIsOnTimeAndALostReplayShowsItsOwnFigures) {
  Play(1, 1, Autoplayer::Style::Keys, 300);
  ASSERT_TRUE(EndGameShown());
  const int best = Events("end").at(0).value("score", -1);
  std::vector<float> heights = BarHeights();
  EXPECT_FLOAT_EQ(heights[OnGameEffect::kTimingBins / 2], GamePlayManager::instance->heightTimingBar);
  for (int i = 0; i < OnGameEffect::kTimingBins; ++i) {
    if (i != OnGameEffect::kTimingBins / 2) {
      EXPECT_FLOAT_EQ(heights[i], 3) << "bin " << i;
    }
  }
  const size_t judgedBefore = Events("judge").size();
  GamePlayManager::instance->Replay_Click();
  const double until = Time::time() + 8;
  while (Time::time() < until) Frame();  // the player plays a little, then stops
  Autoplayer::Reset();
  while (Events("continue").empty() && Time::time() < until + 60) Frame();
  ASSERT_FALSE(Events("continue").empty());
  GamePlayManager::instance->Button_X();  // declined: the end screen of a lost play
  while (Events("end").size() < 2 && Time::time() < until + 90) Frame();
  ASSERT_EQ(Events("end").size(), 2u);
  const Figures f = Judged(judgedBefore);
  ASSERT_GT(f.perfect, 0);
  EXPECT_EQ(Shown("Perfect"), std::to_string(f.perfect));
  EXPECT_EQ(Shown("Cool"), std::to_string(f.cool));
  EXPECT_EQ(Shown("Combo"), std::to_string(f.combo));
  EXPECT_EQ(Shown("Best"), std::to_string(best));
  EXPECT_LT(Events("end")[1].value("score", -1), best);
  EXPECT_EQ(DataManager::instance->GetLevel_BestScore_Mode(1, 1), best);
}

}  // namespace
}  // namespace tiles::testing
