// Headless runs draw only the frames something captures: the same play, with and without
// skipping, writes the same event log and the same screenshots, its own and its script's.
// The plays run the built game as a scripted run would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "support/Sanitized.h"

namespace tiles {
namespace {

using testing::kSanitized;

// Level 1 played whole by the autoplayer (its first seconds in the slow sanitizer build),
// with screenshots at game times and from a script in the middle.
struct PlayRecord {
  std::vector<std::string> events;  // without the run's timings
  nlohmann::json stats;
};

PlayRecord Play(const testing::TempDir& dir, const std::string& name, bool drawAll) {
  const std::string prefix = dir / name;
  {
    std::ofstream script(prefix + "_script.txt");
    script << "wait " << (kSanitized ? 4.0 : 20.0) << "\nscreenshot " << prefix << "_s1.png\n"
           << "frames 7\ntap 0 -400\nscreenshot " << prefix << "_s2.png\n";
  }
  const double end = kSanitized ? 9.0 : 90.0;  // level 1 is won at 77 s, its end screen up at 83 s
  // The simulated ads load on the wall clock, which frame skipping speeds up: none here.
  std::vector<std::string> args = {"--headless", "--fixed-step", "--audio", "virtual", "--ads", "none", "--seed", "11",
                                   "--storage", dir / (name + "_store"), "--play", "1:1", "--autoplay",
                                   "--script", prefix + "_script.txt", "--events", prefix + "_events.jsonl",
                                   "--screenshot", (kSanitized ? "2.5:" : "10.5:") + prefix + "_t1.png",
                                   "--screenshot", (kSanitized ? "6:" : "60:") + prefix + "_t2.png",
                                   "--quit-after", std::to_string(end), "--stats"};
  if (drawAll) args.push_back("--draw-all-frames");
  // Its own process: a run leaves nothing behind for the next one to find.
  std::string command = TILES_BINARY_DIR "/tiles";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>" + prefix + "_stderr.txt";
  PlayRecord run;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(prefix + "_events.jsonl");
  for (std::string line; std::getline(in, line);) {
    auto e = nlohmann::json::parse(line);
    if (e.value("ev", "") == "stats") {
      run.stats = e;
      continue;
    }
    // Both runs write the same shots, each into files of its own name.
    if (e.contains("file")) e["file"] = e["file"].get<std::string>().substr(prefix.size());
    run.events.push_back(e.dump());
  }
  return run;
}

// "" when the pictures are equal, else how many pixels differ and where.
std::string Differing(const PixelImage& a, const PixelImage& b) {
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  int count = 0, x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      ++count;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  if (count == 0) return "";
  return std::to_string(count) + " pixels differ in (" + std::to_string(x0) + ", " + std::to_string(y0) + ")-(" +
         std::to_string(x1) + ", " + std::to_string(y1) + ")";
}

TEST(FrameSkipping, AHeadlessPlayLogsAndCapturesTheSameWhetherItDrawsEveryFrameOrNot) {
  testing::TempDir dir;
  const PlayRecord all = Play(dir, "all", true);
  const PlayRecord skipped = Play(dir, "skip", false);
  ASSERT_FALSE(all.events.empty());
  EXPECT_EQ(skipped.events, all.events);
  int judged = 0;
  for (const auto& e : all.events) judged += e.find("\"judge\"") != std::string::npos;
  EXPECT_GT(judged, kSanitized ? 5 : 50) << "the play went on past the shots";

  // Four shots, each with a few frames drawn before it; every other frame skipped.
  EXPECT_EQ(all.stats.value("skipped", -1), 0);
  EXPECT_GT(skipped.stats.value("drawn", 0), 4);
  EXPECT_LE(skipped.stats.value("drawn", 1000), 4 * 8);
  EXPECT_EQ(skipped.stats.value("drawn", 0) + skipped.stats.value("skipped", 0), all.stats.value("drawn", 0));
  for (const char* shot : {"_t1.png", "_t2.png", "_s1.png", "_s2.png"}) {
    PixelImage a, b;
    ASSERT_TRUE(Screenshot::Load(dir / (std::string("all") + shot), a)) << shot;
    ASSERT_TRUE(Screenshot::Load(dir / (std::string("skip") + shot), b)) << shot;
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(Differing(a, b), "") << shot;
  }
}

}  // namespace
}  // namespace tiles
