// The input script: every line checked at reading, and the play it drives.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/InputScript.h"
#include "support/TempDir.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/input/Button.h"
#include "platform/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/input/Input.h"
#include "platform/InputStages.h"
#include "platform/input/Physics2D.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/UiInput.h"

namespace tiles {
namespace {

TEST(InputScriptParse, BadLinesAreNamedByNumber) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Besides the form of each line, the parser follows fingers and keys from line to line: a second
  // `down 1`, or an `up` without its `down`, is refused at the later line. Key names match in
  // either case, so `press F` clashes with `press f`, and the message keeps the spelling of its
  // own line.
  const Case cases[] = {
      {"jump 1 2", "s.txt:1: unknown command jump"},
      {"# comment\n\nwait", "s.txt:3: wait needs seconds"},
      {"wait -1", "s.txt:1: wait needs seconds"},
      {"wait 1s", "s.txt:1: wait needs seconds"},
      {"wait nan", "s.txt:1: wait needs seconds"},
      {"frames 2.5", "s.txt:1: frames needs a count"},
      {"tap 1", "s.txt:1: tap needs a position"},
      {"tap 1 2 3", "s.txt:1: tap needs a position"},
      {"tap x 2", "s.txt:1: tap needs a position"},
      {"down 1 2", "s.txt:1: down needs a finger and a position"},
      {"down -1 2 3", "s.txt:1: down needs a finger and a position"},
      {"down 1 0 0\ndown 1 5 5", "s.txt:2: finger 1 is already down"},
      {"down 1 0 0\nup 1\nup 1", "s.txt:3: finger 1 is not down"},
      {"up 2", "s.txt:1: finger 2 is not down"},
      {"click", "s.txt:1: click needs an object path"},
      {"screenshot   ", "s.txt:1: screenshot needs a file"},
      {"drop", "s.txt:1: drop needs a file"},
      {"focus maybe", "s.txt:1: focus needs on or off"},
      {"close-ad now", "s.txt:1: close-ad takes nothing after it"},
      {"key", "s.txt:1: key needs a key"},
      {"key dd", "s.txt:1: key needs a key"},
      {"press shift", "s.txt:1: press needs a key"},
      {"release f", "s.txt:1: key f is not down"},
      {"press f\npress F", "s.txt:2: key F is already down"},
      {"press j\nkey j", "s.txt:2: key j is held down"},
  };
  for (const Case& c : cases) {
    // A new script for each case, so no finger or key held by one text can affect the next.
    InputScript script;
    std::string error;
    EXPECT_FALSE(script.Parse(c.text, "s.txt", error)) << c.text;
    // rfind with position 0 matches only at the start, so `expected` is a prefix and the message
    // may go on after it.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.text << " -> " << error;
  }
  InputScript script;
  std::string error;
  // The accepted forms: an indented line, negative coordinates, and a click path and a file name
  // that keep their inner spaces.
  ASSERT_TRUE(script.Parse("wait 0.5\n  frames 3\ntap -90 -100\ndown 2 10 20\nup 2\nclick Menu/Play Button\n"
                           "screenshot out/a b.png\nfocus off\n",
                           "s.txt", error))
      << error;
  ASSERT_EQ(script.commands().size(), 8u);
  EXPECT_EQ(script.commands()[1].count, 3);
  EXPECT_EQ(script.commands()[1].line, 2);
  EXPECT_EQ(script.commands()[2].position, (Vec2{-90, -100}));
  EXPECT_EQ(script.commands()[5].text, "Menu/Play Button");
  EXPECT_EQ(script.commands()[6].text, "out/a b.png");
  EXPECT_FALSE(script.commands()[7].on);
  // A failed Load reports through the same `error` string as Parse.
  EXPECT_FALSE(script.Load("/nonexistent/script.txt", error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

// A script file is read up to its limit and no further: one at the limit reads, one a byte
// over it (or an endless one, or a dir) is refused with the reason, for the input script as
// for the ad script.
TEST(ScriptFiles, AreReadUpToTheirLimit) {
  testing::TempDir dir;
  // Builds a text of exactly `bytes` bytes that holds nothing but comments, so size alone decides
  // whether it loads. For 25 bytes it writes two lines of 10 and then five '#'.
  const auto comments = [](std::size_t bytes) {
    std::string text;
    while (text.size() + 10 <= bytes) text += "# comment\n";
    return text + std::string(bytes - text.size(), '#');
  };
  // Each reader gets a pair of files one byte apart, which pins the limit as inclusive: kMaxBytes
  // itself still reads.
  testing::WriteFile(dir / "in-limit", comments(InputScript::kMaxBytes));
  testing::WriteFile(dir / "over-limit", comments(InputScript::kMaxBytes + 1));
  testing::WriteFile(dir / "ads-in-limit", comments(ScriptedAdNetwork::kMaxBytes));
  testing::WriteFile(dir / "ads-over-limit", comments(ScriptedAdNetwork::kMaxBytes + 1));
  // `ads` picks the reader. /dev/zero never ends, so those cases finish only if the reader stops
  // by itself at the limit.
  struct Case {
    bool ads;
    std::string file;
    std::string refusal;  // "" when the file reads
  } cases[] = {
      {false, dir / "in-limit", ""},
      {false, dir / "over-limit", "is larger than 4194304 bytes"},
      {false, "/dev/zero", "is larger than 4194304 bytes"},
      {false, dir.path(), "is a directory"},
      {true, dir / "ads-in-limit", ""},
      {true, dir / "ads-over-limit", "is larger than 1048576 bytes"},
      {true, "/dev/zero", "is larger than 1048576 bytes"},
      {true, dir.path(), "is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    InputScript script;
    ScriptedAdNetwork network;
    const bool read = c.ads ? network.Load(c.file, error) : script.Load(c.file, error);
    EXPECT_EQ(read, c.refusal.empty()) << error;
    if (!c.refusal.empty()) {
      // Both readers give the same reason after the file's name; the ad reader alone puts "ad
      // script " before it.
      EXPECT_EQ(error, (c.ads ? "ad script " : "") + c.file + ": " + c.refusal);
    }
  }
}

// Runs the real frame loop with the input stages over a canvas at scale 1.5 (a phone).
class ScriptRun : public ::testing::Test {
 protected:
  // Time, input, physics and screen are static state shared by the whole process, so each test
  // starts by resetting them. The canvas fills the screen exactly: 720 x 1280 at scale 1.5 is 1080
  // x 1920 pixels.
  void SetUp() override {
    Time::Reset();
    Input::Reset();
    UiInput::Reset();
    Physics2D::Reset();
    Screen::SetCustom(1080, 1920, true);
    canvas.rect().localScale = {1.5f, 1.5f, 1};
    canvas.rect().SetSize({720, 1280});
    InstallInputStages(canvas);
  }
  // The stages were installed for this fixture's canvas, which is destroyed after TearDown, so
  // they are cleared while it still exists.
  void TearDown() override {
    FrameLoop::ClearStages();
    Input::Reset();
    UiInput::Reset();
  }
  void Run(int n) {
    for (int i = 0; i < n; ++i) FrameLoop::RunFrame(&canvas, Time::kFixedStep);
  }

  // The name matters to the scripts: a click path may begin with "Canvas" or leave it out.
  GameObject canvas{"Canvas"};
};

TEST_F(ScriptRun, TapPressesThenReleasesOnTheNextFrameInScreenPixels) {
  InputScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("frames 2\ntap -90 100\ndown 4 0 0\nwait 0.05\nup 4\n", "s", error)) << error;
  // The second argument chooses the device the script plays: true for touches, false for the
  // mouse.
  script.Start(canvas, true);
  std::vector<Touch> seen;
  for (int f = 0; f < 12; ++f) {
    // One frame at a time, because a touch's Began or Ended phase has to be caught in the frame it
    // belongs to.
    Run(1);
    for (int i = 0; i < Input::touchCount(); ++i) {
      Touch t = Input::GetTouch(i);
      if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Ended) {
        seen.push_back(t);
        // Frame and finger are packed into one number: 304 is finger 4 in frame 3. The tap shows
        // up as finger 0, hence 200 and 300.
        seen.back().fingerId += 100 * f;  // frame of the edge, for the check below
      }
    }
  }
  ASSERT_EQ(seen.size(), 4u);
  // frame 2: the tap lands at canvas (-90, 100) = pixel (540 - 135, 960 + 150); frame 3: it
  // lifts and finger 4 goes down; 0.05 s later finger 4 lifts.
  EXPECT_EQ(seen[0].fingerId, 200);
  EXPECT_EQ(seen[0].phase, TouchPhase::Began);
  EXPECT_EQ(seen[0].position, (Vec2{405, 1110}));
  EXPECT_EQ(seen[1].fingerId, 300);
  EXPECT_EQ(seen[1].phase, TouchPhase::Ended);
  EXPECT_EQ(seen[2].fingerId, 304);
  // Canvas (0, 0) is the middle of the screen, half of 1080 x 1920.
  EXPECT_EQ(seen[2].position, (Vec2{540, 960}));
  // Finger 4 went down in frame 3 and the 0.05 s wait lasts three frames, so it lifts in frame 6.
  EXPECT_EQ(seen[3].fingerId, 604);
  EXPECT_EQ(seen[3].phase, TouchPhase::Ended);
  EXPECT_TRUE(script.IsFinished());
}

TEST_F(ScriptRun, KeysGoDownAndUpByName) {
  InputScript script;
  std::string error;
  // A `key` takes one frame before the next command runs, while `press` and `release` take none.
  // So D is down in frame 0 and up in frame 1, `frames 2` leads to both presses in frame 3, and
  // `frames 3` to the release in frame 6.
  ASSERT_TRUE(script.Parse("key D\nframes 2\npress escape\npress 7\nframes 3\nrelease escape\nkey space\n"
                           "key enter\nrelease 7\n",
                           "s", error))
      << error;
  script.Start(canvas, false);
  struct Edge {
    int frame, key;
    bool down;
  };
  std::vector<Edge> seen;
  // Letters are looked up by their lower-case character, though the script says `D`. The order
  // here also sets the order of edges seen within one frame: in frame 6 escape's release is
  // recorded before space's press.
  const int keys[] = {'d', Input::kKeyEscape, '7', Input::kKeySpace, Input::kKeyEnter};
  for (int f = 0; f < 12; ++f) {
    Run(1);
    for (int key : keys) {
      if (Input::GetKeyDown(key)) seen.push_back({f, key, true});
      if (Input::GetKeyUp(key)) seen.push_back({f, key, false});
    }
  }
  // `key` is down for one frame; `press` holds until its `release`.
  const std::vector<std::tuple<int, int, bool>> expected = {
      {0, 'd', true}, {1, 'd', false}, {3, Input::kKeyEscape, true}, {3, '7', true},
      {6, Input::kKeyEscape, false}, {6, Input::kKeySpace, true}, {7, Input::kKeySpace, false},
      {7, Input::kKeyEnter, true}, {8, '7', false}, {8, Input::kKeyEnter, false}};
  // Must hold before the loop below, which indexes `expected` by the size of `seen`.
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(std::make_tuple(seen[i].frame, seen[i].key, seen[i].down), expected[i]) << "edge " << i;
  }
  EXPECT_TRUE(script.IsFinished());
}

// Clicks go the whole way through the input stages to the button's onClick, so this also covers
// turning an object's place into a screen position.
TEST_F(ScriptRun, ClickTapsTheObjectThroughTheUiAndScreenshotsReachTheHook) {
  GameObject* play = canvas.AddChild("Menu")->AddChild("Play");
  play->rect().anchoredPosition = {200, -300};
  play->rect().sizeDelta = {100, 60};
  int clicks = 0;
  play->AddComponent<Button>()->onClick = [&clicks] { ++clicks; };
  InputScript script;
  std::string error;
  // The first two clicks name the same button, with and without the root's name. The last two name
  // no object: they press nothing, and the script goes on to the screenshot.
  ASSERT_TRUE(script.Parse("click Canvas/Menu/Play\nclick Menu/Play\nclick Nowhere\nclick Menu/Play/x\n"
                           "screenshot shot.png\nfocus off\n", "s", error));
  std::vector<std::string> shots;
  script.onScreenshot = [&shots](const std::string& file) { shots.push_back(file); };
  script.Start(canvas, false);  // a desktop: the mouse
  Run(8);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(shots, std::vector<std::string>{"shot.png"});
  // The script has finished by now, so `focus off` lasts until something changes it.
  EXPECT_FALSE(Input::HasFocus());
  EXPECT_TRUE(script.IsFinished());
}

// xdotool cannot drop a file on a window: a script can, as the system hands it over.
TEST_F(ScriptRun, DropHandsTheFileOverAsTheWindowWould) {
  InputScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("frames 2\ndrop /music/my song.ogg\n", "s", error)) << error;
  script.Start(canvas, false);
  std::vector<std::string> dropped;
  for (int frame = 0; frame < 5; ++frame) {
    // Gathered over every frame, so a file still listed in a second frame would appear twice and
    // fail the check below. The path keeps its space.
    Run(1);
    dropped.insert(dropped.end(), Input::droppedFiles().begin(), Input::droppedFiles().end());
  }
  EXPECT_EQ(dropped, std::vector<std::string>{"/music/my song.ogg"});
}

TEST_F(ScriptRun, EachScreenshotIsAnnouncedNoLaterThanItRuns) {
  GameObject* play = canvas.AddChild("Menu")->AddChild("Play");
  play->rect().sizeDelta = {100, 60};
  InputScript script;
  std::string error;
  // Mixes commands whose length is known beforehand with clicks, whose length depends on whether
  // the object is found: Menu/Play exists, Nowhere does not.
  ASSERT_TRUE(script.Parse("wait 0.5\nscreenshot a\nframes 3\ntap 0 0\nscreenshot b\nwait 0.1\nclick Menu/Play\n"
                           "down 1 0 0\nup 1\nscreenshot c\nclick Nowhere\nscreenshot d\n",
                           "s", error))
      << error;
  std::vector<double> ran;  // game times the screenshots ran at
  script.onScreenshot = [&ran](const std::string&) { ran.push_back(Time::time()); };
  script.Start(canvas, true);
  std::vector<double> announced;  // at the end of each frame, for the next screenshot
  for (int f = 0; f < 80; ++f) {
    // Taken before frame f runs, so announced[f] is what a caller would know when deciding whether
    // to draw that frame. -1 stands for no screenshot left.
    announced.push_back(script.NextScreenshotTime().value_or(-1));
    Run(1);
  }
  ASSERT_EQ(ran.size(), 4u);
  // The clock already reads one step in the first frame, so a 0.5 s wait begun there ends at 0.5 s
  // plus that step.
  EXPECT_NEAR(ran[0], 0.5 + Time::kFixedStep, 1e-9) << "the wait starts with the first frame";
  EXPECT_EQ(script.NextScreenshotTime(), std::nullopt);
  // Every frame before a screenshot knew its time exactly, or a frame early after a click
  // (which may or may not find its object): never late, so its frames are drawn.
  size_t shot = 0;
  // Before frame f the clock stands at f steps. Shots at or before that time have been taken and
  // are skipped, so each frame is checked against the next one due; 1e-9 absorbs rounding.
  for (int f = 0; f < 80 && shot < ran.size(); ++f) {
    const double frameTime = f * Time::kFixedStep;
    while (shot < ran.size() && frameTime + 1e-9 >= ran[shot]) ++shot;
    // After the last shot nothing is left to compare, and ran[shot] would be out of range.
    if (shot == ran.size()) break;
    // The two bounds allow an announcement from one step early up to the exact time. A late one
    // would let the frame of the screenshot go undrawn.
    EXPECT_LE(announced[f], ran[shot] + 1e-6) << "frame " << f << ", shot " << shot;
    EXPECT_GE(announced[f], ran[shot] - Time::kFixedStep - 1e-6) << "frame " << f << ", shot " << shot;
  }
}

}  // namespace
}  // namespace tiles
