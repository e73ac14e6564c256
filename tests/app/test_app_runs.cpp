// Runs of the built game as a player starts them: with no display and no --headless it says
// so in one line and stops; in the background (the window minimised or hidden: the script's
// "focus off") it stands still as a suspended phone app does: no game time passes, the field
// does not move, and the play goes on where it was when the app comes back; in a real window
// (under a virtual X server, whose OpenGL is Mesa's software rasteriser) the renderer the
// player asked for, or by default the software path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "platform/render/Screenshot.h"

namespace tiles {
namespace {

TEST(AppRun, APlayStandsStillWhileTheAppIsAwayAndGoesOnAfter) {
  testing::TempDir dir;
  const std::string script = dir / "script.txt", events = dir / "events.jsonl";
  const std::string a = dir / "a.png", b = dir / "b.png", store = dir / "store";
  {
    // The first shot waits a few frames in the background: the frames drawn meanwhile settle
    // the renderer's caches (a text held at one size for three frames gets its exact texture).
    std::ofstream out(script);
    out << "wait 6\nfocus off\nframes 6\nscreenshot " << a << "\nframes 90\nscreenshot " << b
        << "\nfocus on\n";
  }
  std::string command = TILES_BINARY_DIR "/tiles";
  for (const std::string arg : {"--headless", "--fixed-step", "--audio", "virtual", "--ads", "none", "--seed", "4",
                                "--storage", store.c_str(), "--play", "1:1", "--autoplay", "--script",
                                script.c_str(), "--events", events.c_str(), "--quit-after", "12"}) {
    command += " '" + arg + "'";
  }
  command += " 2>" + std::string(dir / "stderr.txt");
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::vector<double> shots, judged;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);) {
    const auto e = nlohmann::json::parse(line);
    if (e.value("ev", "") == "screenshot") shots.push_back(e.value("t", -1.0));
    if (e.value("ev", "") == "judge") judged.push_back(e.value("t", -1.0));
  }
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0], shots[1]);  // 90 frames apart, no time between them
  PixelImage before, after;
  ASSERT_TRUE(Screenshot::Load(a, before));
  ASSERT_TRUE(Screenshot::Load(b, after));
  ASSERT_EQ(before.width, after.width);
  int differing = 0;
  for (int y = 0; y < before.height; ++y) {
    for (int x = 0; x < before.width; ++x) differing += !(before.At(x, y) == after.At(x, y));
  }
  EXPECT_EQ(differing, 0) << "the field moved in the background";
  // Back in the foreground the play goes on: tiles are judged after the return.
  ASSERT_FALSE(judged.empty());
  EXPECT_GT(judged.back(), shots[1] + 1.0);
}

// The script example of docs/menus.md, as it stands there, with the default ads (the
// simulated network, in real time): past the start-up's app-open ad to a play of level 3.
TEST(AppRun, TheMenuDocsScriptExamplePlaysLevelThreeWithTheDefaultAds) {
  std::ifstream doc(TILES_SOURCE_DIR "/docs/menus.md");
  std::string line, example;
  bool inExample = false, found = false;
  while (std::getline(doc, line)) {
    if (line.rfind("Example (`--script`)", 0) == 0) found = true;
    if (found && line == "```") {
      if (inExample) break;
      inExample = true;
      continue;
    }
    if (inExample) example += line + "\n";
  }
  ASSERT_NE(example.find("Level3"), std::string::npos) << example;
  testing::TempDir dir;
  const std::string script = dir / "script.txt", events = dir / "events.jsonl", store = dir / "store";
  std::ofstream(script) << example;
  std::string command = TILES_BINARY_DIR "/tiles";
  for (const std::string arg : {"--headless", "--audio", "virtual", "--storage", store.c_str(), "--script",
                                script.c_str(), "--events", events.c_str(), "--quit-after", "9"}) {
    command += " '" + arg + "'";
  }
  command += " 2>" + std::string(dir / "stderr.txt");
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  bool closed = false, downloaded = false, played = false;
  std::ifstream in(events);
  for (std::string l; std::getline(in, l);) {
    const auto e = nlohmann::json::parse(l);
    const std::string ev = e.value("ev", "");
    closed |= ev == "ad" && e.value("format", "") == "app_open" && e.value("op", "") == "closed";
    downloaded |= ev == "download" && e.value("level", 0) == 3 && e.value("op", "") == "done";
    played |= ev == "screen" && e.value("name", "") == "play";
  }
  EXPECT_TRUE(closed) << "the start-up's app-open ad";
  EXPECT_TRUE(downloaded);
  EXPECT_TRUE(played);
}

TEST(AppRun, WithNoDisplayAndNoHeadlessItSaysSoInOneLineAndStops) {
  testing::TempDir dir;
  const std::string err = dir / "stderr.txt";
  // No XDG_RUNTIME_DIR either, as on a bare server: the Wayland library's own complaint about
  // it, and the sound device's line, were printed before the game's own.
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR " TILES_BINARY_DIR
                        "/tiles --ads none --quit-after 1 --storage '" +
                        std::string(dir / "store") + "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  EXPECT_NE(status, 0);
  std::ifstream in(err);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u) << lines.front();
  EXPECT_NE(lines.back().find("--headless"), std::string::npos) << lines.back();
  int errors = 0;
  for (const auto& l : lines) errors += l.find("no display") != std::string::npos;
  EXPECT_EQ(errors, 1);
}

struct RendererCase {
  const char* option;
  const char* drawsWith;  // the start of what the run's log says the window draws with
};

void PrintTo(const RendererCase& c, std::ostream* out) { *out << c.option; }

class AppRendererChoice : public ::testing::TestWithParam<RendererCase> {};

TEST_P(AppRendererChoice, AWindowDrawsWithTheRendererChosenForTheMachine) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run for a virtual display";
  testing::TempDir dir;
  const std::string log = dir / "log.txt";
  // A window's system libraries (D-Bus, the GL driver) keep a few allocations to the end of the
  // process, which LeakSanitizer reports; the game's own leaks are the headless runs' to find.
  std::string command = "env -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER ASAN_OPTIONS=detect_leaks=0 "
                        "xvfb-run -a -s '-screen 0 1280x1024x24' " TILES_BINARY_DIR
                        "/tiles --fixed-step --audio none --ads none --quit-after 1 --verbose --storage '" +
                        std::string(dir / "store") + "'";
  if (*GetParam().option) command += std::string(" --renderer ") + GetParam().option;
  command += " >'" + log + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(log);
  std::string drawsWith;
  for (std::string line; std::getline(in, line);) {
    const auto at = line.find("renderer: the window draws ");
    if (at != std::string::npos) drawsWith = line.substr(at + 27);
  }
  EXPECT_EQ(drawsWith.rfind(GetParam().drawsWith, 0), 0u) << "the window draws " << drawsWith;
}

// The virtual display's OpenGL is llvmpipe: by default, and when asked, the software path; OpenGL
// only when asked for.
INSTANTIATE_TEST_SUITE_P(Modes, AppRendererChoice,
                         ::testing::Values(RendererCase{"", "in software"}, RendererCase{"auto", "in software"},
                                           RendererCase{"software", "in software"},
                                           RendererCase{"gl", "with opengl (llvmpipe"}),
                         [](const auto& info) { return *info.param.option ? std::string(info.param.option) : "Default"; });

}  // namespace
}  // namespace tiles
