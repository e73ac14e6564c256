// The audio offset's calibration screen: the median of the taps, the screen over the settings
// panel with keys and fingers, and whole scripted runs that calibrate and then play.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "audio/AudioOffset.h"
#include "audio/ClickTrack.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/SongClock.h"
#include "platform/input/KeyFocus.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "services/CalibrationManager.h"
#include "services/CalibrationTaps.h"
#include "services/ServicesScreen.h"

namespace tiles::testing {
namespace {

// --- the arithmetic

TEST(CalibrationTaps, ATapsErrorIsItsDistanceFromTheNearestClickLatePositive) {
  struct Case {
    double position, ms;
  } cases[] = {{0.0, 0},     {0.7, 100},   {0.55, -50},   {1.19, -10},  {2.41, 10},
               {0.299, 299}, {0.3, -300},  {-0.05, -50},  {0.6, 0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(CalibrationTaps::ErrorMs(c.position, ClickTrack::kBeat), c.ms, 1e-6) << c.position;
  }
}

TEST(CalibrationTaps, TheMedianOfTheLastTapsClampedToTheOffsetsRange) {
  struct Case {
    const char* what;
    std::vector<double> taps;
    std::optional<int> proposed;
  } cases[] = {
      {"too few", {40, 40, 40}, std::nullopt},
      {"four, even: the middle two's mean", {10, 40, 20, 30}, 25},
      {"five, odd: the middle one", {50, 10, 30, 20, 40}, 30},
      {"rounded half away from zero", {10, 11, 10, 11}, 11},
      {"negative, rounded away from zero", {-10, -11, -10, -11}, -11},
      {"outliers move nothing", {22, 25, -280, 23, 24, 290, 21, 26}, 24},
      {"only the last eight count", {-200, -200, -200, 60, 60, 60, 60, 60, 60, 60, 60}, 60},
      {"beyond the range: clamped", {350, 400, 380, 420}, AudioOffset::kMost},
      {"beyond the range below", {-390, -350, -360, -370}, -AudioOffset::kMost},
  };
  for (const Case& c : cases) {
    CalibrationTaps taps;
    for (double t : c.taps) taps.Add(t);
    EXPECT_EQ(taps.Proposed(), c.proposed) << c.what;
    EXPECT_EQ(taps.count(), std::min<int>(static_cast<int>(c.taps.size()), CalibrationTaps::kKept)) << c.what;
  }
}

TEST(ClickTrack, TicksAtTheStartOfEveryBeatAndLoopsWhole) {
  AudioLibrary::SetDirectory(DataDir());
  const AudioClip* track = ClickTrack::Clip();
  ASSERT_NE(track, nullptr);
  EXPECT_NEAR(track->length(), ClickTrack::kBeat * ClickTrack::kBeats, 1e-4);
  const int rate = track->sampleRate();
  const auto& s = track->samples();
  auto loudness = [&](double from, double to) {
    double most = 0;
    for (auto i = static_cast<size_t>(from * rate); i < static_cast<size_t>(to * rate); ++i) {
      most = std::max(most, std::fabs(static_cast<double>(s[i * static_cast<size_t>(track->channels())])));
    }
    return most;
  };
  for (int beat = 0; beat < ClickTrack::kBeats; ++beat) {
    const double at = beat * ClickTrack::kBeat;
    EXPECT_GT(loudness(at, at + 0.02), 3000) << beat;             // the tick
    EXPECT_LT(loudness(at + 0.4, at + 0.59), 50) << beat;          // quiet until the next
  }
  AudioLibrary::Clear();
}

// --- the screen over the settings panel

class Calibration : public ServicesScreen {
 protected:
  void SetUp() override {
    ServicesScreen::SetUp();
    screen = CalibrationManager::instance;
    ASSERT_NE(screen, nullptr);
    OpenSettings();
    Run(0.3);
  }
  void TearDown() override {
    AudioOffset::SetForRun(std::nullopt);
    ServicesScreen::TearDown();
  }

  void Open() {
    Click("SETTING/Popup/Offset");
    Run(0.3);
  }
  void Key(int key) {
    Input::QueueKey(key, true);
    Frame();
    Input::QueueKey(key, false);
    Frame();
  }
  // Runs to `late` seconds after a coming click of the track (a whole number of frames),
  // then presses `key` on the frame after.
  void RunToLate(double late) {
    const double now = screen->aSource->time();
    double wait = (std::floor(now / ClickTrack::kBeat + 1e-6) + 1) * ClickTrack::kBeat + late - now;
    while (wait < kFrame) wait += ClickTrack::kBeat;
    Run(wait - kFrame);
  }
  void TapLate(double late, int key = Input::kKeySpace) {
    RunToLate(late);
    Key(key);
  }
  std::string Shown(const char* path) const { return At(path)->GetComponent<Text>()->text; }
  int DotsShown() const {
    int shown = 0;
    for (const Image* dot : screen->lstDots) shown += dot->gameObject()->activeSelf();
    return shown;
  }
  int Stored() const { return KeyValueStore::Default().GetInt(AudioOffset::KEY_AUDIO_OFFSET); }

  CalibrationManager* screen = nullptr;
};

TEST_F(Calibration, TheSettingsRowOpensItWithTheClicksAndTheMusicPaused) {
  EXPECT_EQ(Shown("SETTING/Popup/Offset/Value"), "0 ms");
  Open();
  EXPECT_EQ(Events("screen").back()["name"], "CALIBRATION");
  EXPECT_FLOAT_EQ(screen->Popup->LocalPosition().x, 0);
  EXPECT_EQ(KeyFocus::Focused(), screen->gameObject()->GetComponent<KeyFocus>());
  ASSERT_TRUE(screen->aSource->IsPlaying());
  EXPECT_EQ(screen->aSource->clip, ClickTrack::Clip());
  EXPECT_EQ(SongClock::followed(), screen->aSource);
  EXPECT_FALSE(MusicManager::instance->aSource->IsPlaying());
  EXPECT_EQ(Shown("CALIBRATION/Popup/Value"), "0 ms");
  EXPECT_EQ(Shown("CALIBRATION/Popup/Hint"), "Tap along with the clicks");
  EXPECT_EQ(DotsShown(), 0);
}

TEST_F(Calibration, KeysAndTheTapAreaPlotEachTapAndFromTheFourthTheMedianIsShown) {
  Open();
  const double lates[] = {0.05, 0.1, -0.05, 0.1, 0.1};
  const int keys[] = {Input::kKeySpace, 'd', 'f', 'j', 'k'};
  for (int i = 0; i < 5; ++i) {
    TapLate(lates[i], keys[i]);
    EXPECT_EQ(screen->taps().count(), i + 1);
    EXPECT_NEAR(screen->taps().error(i), lates[i] * 1000, 1e-3);
    EXPECT_EQ(DotsShown(), i + 1);
    if (i < 3) {
      EXPECT_EQ(Shown("CALIBRATION/Popup/Value"), "0 ms");
    }
  }
  EXPECT_EQ(Shown("CALIBRATION/Popup/Value"), "+100 ms");
  EXPECT_EQ(Shown("CALIBRATION/Popup/Hint"), "The median of your last 5 taps");
  // Dots around the centre line, in proportion: the late ones right, the early one left.
  const float half = screen->stripHalfWidth;
  EXPECT_NEAR(screen->lstDots[1]->transform()->anchoredPosition.x, half * 100 / screen->stripMs, 0.01);
  EXPECT_NEAR(screen->lstDots[2]->transform()->anchoredPosition.x, -half * 50 / screen->stripMs, 0.01);
  EXPECT_TRUE(screen->Median->gameObject()->activeSelf());

  // A press on the tap area is a tap as well; one on a button is not.
  RunToLate(0.25);
  Click("CALIBRATION/Popup/TapArea");
  EXPECT_EQ(screen->taps().count(), 6);
  EXPECT_NEAR(screen->taps().error(5), 250, 1e-3);
  // Beyond the strip's reach, at its end.
  EXPECT_NEAR(screen->lstDots[5]->transform()->anchoredPosition.x, half, 0.01);
  Click("CALIBRATION/Popup/Strip");  // the strip is no tap area
  EXPECT_EQ(screen->taps().count(), 6);

  Click("CALIBRATION/Popup/Reset");
  EXPECT_EQ(Shown("CALIBRATION/Popup/Value"), "0 ms");
  EXPECT_EQ(DotsShown(), 0);
  EXPECT_FALSE(screen->Median->gameObject()->activeSelf());
  EXPECT_EQ(Stored(), 0);
}

TEST_F(Calibration, SaveStoresTheOffsetShownForTheNextPlayAndTheSettingsRowShowsIt) {
  Open();
  for (int i = 0; i < 6; ++i) TapLate(-0.05);
  EXPECT_EQ(Shown("CALIBRATION/Popup/Value"), "-50 ms");
  Click("CALIBRATION/Popup/Save");
  EXPECT_EQ(Stored(), -50);
  EXPECT_EQ(AudioOffset::Current(), -50);
  EXPECT_DOUBLE_EQ(SongClock::offset(), -0.05);
  ASSERT_EQ(Count("calibration"), 1);
  EXPECT_EQ(Events("calibration")[0]["value"], -50);
  EXPECT_EQ(Shown("SETTING/Popup/Offset/Value"), "-50 ms");
  // Back on the settings panel, with the clicks stopped and the menu music playing on.
  Run(0.25);
  EXPECT_FALSE(screen->gameObject()->activeSelf());
  EXPECT_TRUE(SettingManager::instance->gameObject()->activeSelf());
  EXPECT_FALSE(screen->aSource->IsPlaying());
  EXPECT_NE(SongClock::followed(), screen->aSource);
  EXPECT_TRUE(MusicManager::instance->aSource->IsPlaying());

  // Opened again, it starts from the offset in force, and Reset then Save stores 0.
  Open();
  EXPECT_EQ(Shown("CALIBRATION/Popup/Value"), "-50 ms");
  EXPECT_EQ(Shown("CALIBRATION/Popup/InUse"), "In use: -50 ms");
  Click("CALIBRATION/Popup/Reset");
  Click("CALIBRATION/Popup/Save");
  EXPECT_EQ(Stored(), 0);
  EXPECT_EQ(Shown("SETTING/Popup/Offset/Value"), "0 ms");
}

TEST_F(Calibration, EscapeAndTheCloseButtonGoBackStoringNothing) {
  KeyValueStore::Default().SetInt(AudioOffset::KEY_AUDIO_OFFSET, 15);
  for (const bool escape : {true, false}) {
    Open();
    for (int i = 0; i < 5; ++i) TapLate(0.1);
    EXPECT_EQ(Shown("CALIBRATION/Popup/Value"), "+100 ms");
    if (escape) {
      Key(Input::kKeyEscape);
    } else {
      Click("CALIBRATION/Popup/Close");
    }
    Run(0.25);
    EXPECT_FALSE(screen->gameObject()->activeSelf());
    EXPECT_EQ(Stored(), 15);
    EXPECT_EQ(AudioOffset::Current(), 15);
    EXPECT_EQ(Count("calibration"), 0);
    EXPECT_FALSE(screen->aSource->IsPlaying());
    // The settings panel stays, and takes the keys again: one more Escape closes it.
    EXPECT_TRUE(SettingManager::instance->gameObject()->activeSelf());
    EXPECT_EQ(KeyFocus::Focused(), SettingManager::instance->gameObject()->GetComponent<KeyFocus>());
  }
  Key(Input::kKeyEscape);
  Run(0.25);
  EXPECT_FALSE(SettingManager::instance->gameObject()->activeSelf());
}

// --- whole runs

std::vector<nlohmann::json> Read(const std::string& file, const std::string& ev) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    auto e = nlohmann::json::parse(line);
    if (e["ev"] == ev) out.push_back(std::move(e));
  }
  return out;
}

int RunWith(std::vector<std::string> args) {
  std::string error;
  const auto options = ParseCommandLine(args, error);
  EXPECT_TRUE(options) << error;
  return options ? RunGame(*options) : -1;
}

// A player whose taps land 100 ms after each click, through the menu's buttons on a phone: the
// offset stored is those 100 ms (within a frame's step), and the next play runs the song clock
// that much behind the game clock, which shows the tiles that much later.
TEST(CalibrationRun, AScriptCalibratesFromTheSettingsAndTheNextPlayUsesTheOffset) {
  Log::SetEcho(false);
  TempDir dir;
  const std::string script = dir.path() + "/calibrate.txt";
  const std::string events = dir.path() + "/events.jsonl";
  {
    std::ofstream out(script);
    out << "wait 4\nclick GAMEMENU/Header/Top/ButtonSetting\nwait 0.5\n"
           "click SETTING/Popup/Offset\n"
           // The clicks start as the row's press lifts; the first tap comes a beat and 100 ms
           // later, each next one a beat (36 frames, the tap's own included) after it.
           "wait 0.7\n";
    for (int i = 0; i < 8; ++i) out << "click CALIBRATION/Popup/TapArea\nframes 35\n";
    out << "click CALIBRATION/Popup/Save\nwait 0.5\n";
  }
  ASSERT_EQ(RunWith({"--headless", "--fixed-step", "--audio", "virtual", "--ads", "none", "--device", "phone",
                 "--storage", dir.path(), "--script", script, "--events", events, "--quit-after", "12"}),
            0);
  std::vector<std::string> screens;
  for (const auto& e : Read(events, "screen")) screens.push_back(e["name"]);
  EXPECT_EQ(screens, (std::vector<std::string>{"menu", "SETTING", "CALIBRATION"}));
  const auto saved = Read(events, "calibration");
  ASSERT_EQ(saved.size(), 1u);
  const int kStep = static_cast<int>(std::ceil(Time::kFixedStep * 1000));
  EXPECT_NEAR(saved[0]["value"].get<int>(), 100, kStep);
  KeyValueStore store;
  ASSERT_TRUE(store.Open(dir.path() + "/" + KeyValueStore::kDefaultName));
  EXPECT_EQ(store.GetInt(AudioOffset::KEY_AUDIO_OFFSET), saved[0]["value"].get<int>());
  store.Close();

  // The next run plays level 1 with what was stored: its tiles meet the autoplayer that much
  // later after the song's start than in a run that sets the offset to 0.
  auto judgedAfterSong = [&](std::vector<std::string> more) {
    const std::string played = dir.path() + "/play.jsonl";
    std::vector<std::string> args = {"--headless", "--fixed-step", "--audio", "virtual", "--ads", "none",
                                     "--storage", dir.path(), "--play", "1:1", "--autoplay", "--events", played,
                                     "--quit-after", "12"};
    args.insert(args.end(), more.begin(), more.end());
    EXPECT_EQ(RunWith(args), 0);
    double songAt = -1;
    for (const auto& e : Read(played, "music")) {
      if (e["op"] == "PlayNow") songAt = e["t"];
    }
    std::vector<double> after;
    for (const auto& e : Read(played, "judge")) after.push_back(e["t"].get<double>() - songAt);
    EXPECT_GE(songAt, 0);
    EXPECT_GT(after.size(), 8u);
    return after;
  };
  const std::vector<double> stored = judgedAfterSong({});
  EXPECT_DOUBLE_EQ(SongClock::offset(), saved[0]["value"].get<int>() / 1000.0);
  const std::vector<double> none = judgedAfterSong({"--audio-offset", "0"});
  ASSERT_GT(std::min(stored.size(), none.size()), 8u);
  for (size_t i = 2; i < 8; ++i) {
    EXPECT_NEAR(stored[i] - none[i], saved[0]["value"].get<int>() / 1000.0, Time::kFixedStep + 1e-9) << i;
  }
  KeyValueStore::Default().Close();
  Files::SetPrivateDir("");
}

}  // namespace
}  // namespace tiles::testing
