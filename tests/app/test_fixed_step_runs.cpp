// Fixed-step runs with the default options, as the README's examples make them: the simulated
// ad network answers on the frames' time and a download is waited for within its frame, so the
// same seed and content give the same event log byte for byte, a perfect autoplay reaches the
// end screen, and --quit-after never stops a run in the middle of a download.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "menus/RoadWorld.h"

namespace tiles::testing {
namespace {

int RunTiles(const std::vector<std::string>& args) {
  Log::SetEcho(false);
  std::string error;
  const auto options = ParseCommandLine(args, error);
  EXPECT_TRUE(options) << error;
  const int code = options ? RunGame(*options) : -1;
  KeyValueStore::Default().Close();  // the next run opens its own storage
  return code;
}

std::string ReadAll(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<nlohmann::json> EventsNamed(const std::string& file, const std::string& ev) {
  std::vector<nlohmann::json> out;
  std::istringstream in(ReadAll(file));
  for (std::string line; std::getline(in, line);) {
    auto e = nlohmann::json::parse(line);
    if (e.value("ev", "") == ev) out.push_back(std::move(e));
  }
  return out;
}

std::vector<std::string> Ops(const std::vector<nlohmann::json>& events) {
  std::vector<std::string> ops;
  for (const auto& e : events) ops.push_back(e.value("op", ""));
  return ops;
}

TEST(FixedStepRun, APerfectAutoplayWithTheDefaultAdsReachesTheEndScreen) {
  TempDir dir;
  const std::string events = dir / "events.jsonl";
  ASSERT_EQ(RunTiles({"--headless", "--fixed-step", "--audio", "virtual", "--play", "1:1", "--autoplay=perfect",
                      "--storage", dir / "store", "--events", events, "--quit-after", "100"}),
            0);
  const auto ends = EventsNamed(events, "end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].value("stars", 0), 3);
  // The start-up ad and the interstitial before the end screen were shown, not skipped.
  std::vector<std::string> shown;
  for (const auto& e : EventsNamed(events, "ad")) {
    if (e.value("op", "") == "presented") shown.push_back(e.value("format", ""));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"app_open", "interstitial"}));
}

// Two runs of one seed on the same storage path (emptied between them), with a level that
// downloads from a server on 127.0.0.1 in pieces.
TEST(FixedStepRun, TheSameSeedGivesTheSameEventLogWithAdsAndADownload) {
  BundleServer server;
  server.Set(Serve::Slowly);
  TempDir dir;
  const std::string store = dir / "store";
  auto run = [&](const std::string& events) {
    std::filesystem::remove_all(store);
    EXPECT_EQ(RunTiles({"--headless", "--fixed-step", "--audio", "virtual", "--seed", "3", "--play", "3:1",
                        "--autoplay=human", "--content-url", server.Url(), "--storage", store, "--events", events,
                        "--quit-after", "25"}),
              0);
    return ReadAll(events);
  };
  const std::string first = run(dir / "first.jsonl"), second = run(dir / "second.jsonl");
  EXPECT_EQ(server.Requests("datalevel_3"), 2);
  EXPECT_EQ(Ops(EventsNamed(dir / "first.jsonl", "download")), (std::vector<std::string>{"start", "done"}));
  EXPECT_FALSE(EventsNamed(dir / "first.jsonl", "judge").empty());
  EXPECT_TRUE(first == second) << "the event logs differ";
}

// A run told to stop soon after a download starts stops after it: no game time passes while
// the transfer runs.
TEST(FixedStepRun, QuitAfterNeverStopsARunInTheMiddleOfADownload) {
  BundleServer server;
  server.Set(Serve::Slowly);
  TempDir dir;
  const std::string events = dir / "events.jsonl";
  ASSERT_EQ(RunTiles({"--headless", "--fixed-step", "--audio", "virtual", "--ads", "none", "--play", "3:1",
                      "--content-url", server.Url(), "--storage", dir / "store", "--events", events,
                      "--quit-after", "1.5"}),
            0);
  const auto downloads = EventsNamed(events, "download");
  ASSERT_EQ(Ops(downloads), (std::vector<std::string>{"start", "done"}));
  EXPECT_EQ(downloads[0].value("t", -1.0), downloads[1].value("t", -2.0));
  EXPECT_TRUE(std::filesystem::exists(dir / "store/datalevel_3"));
}

}  // namespace
}  // namespace tiles::testing
