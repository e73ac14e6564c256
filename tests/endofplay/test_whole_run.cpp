// Whole runs of the game from its command line, as a player would make them: a perfect
// autoplay of level 1 mode 1 from the start tap to the end screen and its gold flight, then a
// second run on the same storage; and a human play that loses, takes the continue, loses
// again and declines.
#include <gtest/gtest.h>

#include <fstream>

#include "EndOfPlayScreen.h"
#include "app/CommandLine.h"
#include "app/Game.h"

namespace tiles::testing {
namespace {

std::vector<nlohmann::json> ReadEvents(const std::string& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

std::vector<nlohmann::json> Only(const std::vector<nlohmann::json>& events, const std::string& ev) {
  std::vector<nlohmann::json> out;
  for (const auto& e : events) {
    if (e.value("ev", "") == ev) out.push_back(e);
  }
  return out;
}

int RunTiles(std::vector<std::string> args) {
  Log::SetEcho(false);
  std::string error;
  const auto options = ParseCommandLine(args, error);
  EXPECT_TRUE(options) << error;
  const int code = options ? RunGame(*options) : -1;
  KeyValueStore::Default().Close();  // the next run (or test) opens its own storage
  return code;
}

TEST(WholeRun, APerfectPlayIsPaidOnceAndTheNextRunStartsFromThatBalance) {
  TempDir storage, out;
  const std::string first = out / "first.jsonl", second = out / "second.jsonl";
  ASSERT_EQ(RunTiles({"--headless", "--fixed-step", "--audio", "virtual", "--ads", "bypass", "--seed", "1", "--play", "1:1",
                 "--autoplay", "--storage", storage.path(), "--events", first, "--quit-after", "88"}),
            0);
  const auto events = ReadEvents(first);
  const auto laps = Only(events, "gold_lap"), ends = Only(events, "end"), balances = Only(events, "balance");
  ASSERT_EQ(laps.size(), 1u);
  ASSERT_EQ(ends.size(), 1u);
  const int lap = laps[0].value("taken", -1), score = ends[0].value("score", -1), gold = ends[0].value("gold", -1);
  EXPECT_GT(lap, 30);
  EXPECT_EQ(ends[0].value("stars", 0), 3);
  EXPECT_EQ(gold, lap + 21 + score / 7);
  // The store's opening balance, then one change: up by exactly the play's gold.
  ASSERT_EQ(balances.size(), 2u);
  EXPECT_EQ(balances[0].value("gold", -1), 0);
  EXPECT_EQ(balances[1].value("gold", -1), gold);
  EXPECT_GT(balances[1].value("t", 0.0), ends[0].value("t", 0.0) + 2);

  ASSERT_EQ(RunTiles({"--headless", "--fixed-step", "--audio", "virtual", "--ads", "bypass", "--storage", storage.path(),
                 "--events", second, "--quit-after", "0.5"}),
            0);
  const auto reopened = Only(ReadEvents(second), "balance");
  ASSERT_FALSE(reopened.empty());
  EXPECT_EQ(reopened[0].value("gold", -1), gold);
}

class HumanRun : public EndOfPlayScreen {};

TEST_F(HumanRun, LosesContinuesLosesAgainAndDeclines) {
  int offers = 0;
  Play(1, 1, Autoplayer::Style::Human, 300, [&] {
    const int now = Count("continue", "op", "offer");
    if (now == offers) return false;
    offers = now;
    Run(0.5);
    Click(offers == 1 ? kContinueNow : kDecline);
    return false;
  });
  ASSERT_TRUE(EndGameShown());
  EXPECT_EQ(Count("continue", "op", "offer"), 2);
  EXPECT_EQ(Count("continue", "op", "now"), 1);
  EXPECT_EQ(Count("continue", "op", "paid"), 1);
  EXPECT_EQ(Count("continue", "op", "declined"), 1);
  EXPECT_TRUE(Events("gold_lap").empty());
  const auto end = Events("end")[0];
  const int gold = end.value("gold", -1);
  EXPECT_EQ(gold, 7 * end.value("stars", 0) + end.value("score", 0) / 7);
  ASSERT_TRUE(RunUntil([&] { return Manager().MenuEndGame->gameObject()->activeSelf(); }, 5));
  EXPECT_EQ(DataManager::instance->Get_Money_Gold(), gold);
  EXPECT_EQ(Events("balance").back().value("gold", -1), gold);
}

}  // namespace
}  // namespace tiles::testing
