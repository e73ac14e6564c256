// Whole plays of the built-in level on the play screen set, by the autoplayer through the
// input layer: perfect plays of the finite modes, three endless passes, a loss, and the
// refusal of a chart that cannot be played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>

#include "PlayScreen.h"
#include "audio/AudioOffset.h"
#include "audio/MusicManager.h"
#include "gameplay/InfoNode.h"
#include "gameplay/PlayManager.h"
#include "scoring/InfoNodeGold.h"
#include "scoring/NodeGoldController.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Image.h"
#include "platform/io/ZipWriter.h"
#include "scoring/OnGameEffect.h"
#include "support/TestNames.h"

namespace tiles::testing {
namespace {

class WholePlay : public PlayScreen {
 protected:
  // How far the song is from the scroll: its time against the song time of the field's
  // position (the song leads the scroll by 0.1 s, then runs with the chart), in seconds.
  static double SongAgainstScroll() {
    const SpawnNode& field = *SpawnNode::instance;
    const float scrolled = field._yDownSpawn - field.transform()->LocalPosition().y;
    const double timesong = DataManager::listLevels[field._idLevel - 1].timesong;
    return MusicManager::instance->aSource->time() - (0.1 + timesong * scrolled / field._QuangDuong);
  }
  // The worst of SongAgainstScroll over the frames where a main node reaches the tap line.
  struct Sync {
    std::vector<float> arrived = std::vector<float>(8, -1);
    double worst = 0;
    int tiles = 0;
    void Check() {
      const SpawnNode& field = *SpawnNode::instance;
      for (size_t i = 0; i < field.lstInfoNodePool.size(); ++i) {
        const InfoNode* node = field.lstInfoNodePool[i];
        const float dealt = node->transform()->LocalPosition().y;
        if (!node->gameObject()->activeSelf() || arrived[i] == dealt ||
            node->LowerEdge() > field._posLineTap - 0.5f * field._sizeNode) {
          continue;
        }
        arrived[i] = dealt;
        worst = std::max(worst, std::fabs(SongAgainstScroll()));
        ++tiles;
      }
    }
  };

  // A perfect play of level 1 in `mode`: every node judged perfect, 3 points each, the win.
  void ExpectPerfectWin(int mode, Autoplayer::Style style = Autoplayer::Style::Perfect,
                        const std::function<void()>& eachFrame = [] {}) {
    const int nodes = NodesOf(BuiltInChart());
    ASSERT_GT(nodes, 0);
    Sync sync;
    Play(1, mode, style, 200, [&] {
      if (SpawnNode::instance->isGameRuning) sync.Check();
      eachFrame();
      return false;
    });
    // Every tile reaches the tap line as its note sounds (virtual audio: an exact clock).
    EXPECT_GT(sync.tiles, nodes / 2);
    EXPECT_LT(sync.worst, 0.002) << "mode " << mode;
    ASSERT_EQ(Events("end").size(), 1u) << "mode " << mode;
    const auto judged = Events("judge");
    EXPECT_EQ(static_cast<int>(judged.size()), nodes);
    int perfect = 0;
    for (const auto& j : judged) perfect += j.value("result", "") == "perfect";
    EXPECT_EQ(perfect, nodes);
    ASSERT_NE(OnGameEffect::_instance, nullptr);
    EXPECT_EQ(Events("end")[0].value("score", -1), 3 * nodes);
    EXPECT_EQ(Events("end")[0].value("stars", -1), 3);
    EXPECT_EQ(Events("win").size(), 1u);
    EXPECT_TRUE(Events("lost").empty());
    EXPECT_TRUE(Events("heart").empty());
    int plays = 0;
    for (const auto& e : Events("screen")) plays += e.value("name", "") == "play";
    EXPECT_EQ(plays, 1);
  }
};

TEST_F(WholePlay, PerfectPlayOfModeOne) { ExpectPerfectWin(1); }
TEST_F(WholePlay, PerfectPlayOfModeTwo) { ExpectPerfectWin(2); }
TEST_F(WholePlay, PerfectPlayOfModeThree) { ExpectPerfectWin(3); }

// The desktop's lane keys D F J K, the start tile with F, and the gold lap by the same keys:
// each takes the gold tile of its lane as it meets the tap line, so every gold tile is taken.
TEST_F(WholePlay, PerfectPlayWithTheLaneKeys) {
  int goldShown = -1;
  const auto lapStart = [&] {
    const NodeGoldController* gold = NodeGoldController::instance;
    if (goldShown >= 0 || !gold->IsLapRunning()) return;
    goldShown = 0;
    for (const InfoNodeGold* node : gold->lstNodeGold) goldShown += node->gameObject()->activeSelf();
  };
  ExpectPerfectWin(1, Autoplayer::Style::Keys, lapStart);
  ASSERT_GT(goldShown, 30);
  ASSERT_EQ(Events("gold_lap").size(), 1u);
  EXPECT_EQ(Events("gold_lap")[0].value("taken", -1), goldShown);
}

// Mashing the four keys ten times a second takes tiles only as they meet the line, mostly
// early (cool): far below the score of the same level played.
TEST_F(WholePlay, AMashOfTheFourKeysScoresFarBelowAPlayedRun) {
  std::string error;
  ASSERT_TRUE(PlayLauncher::Begin(2, 1, error)) << error;
  Input::AddSource([] {
    const int64_t phase = Time::frameCount() % 6;
    if (phase > 1) return;
    for (char key : PlayManager::kLaneKeys) Input::QueueKey(key, phase == 0);
  });
  while (!PlayLauncher::isRunOver() && !EndGameShown() && Time::time() < 300) Frame();
  ASSERT_EQ(Events("end").size(), 1u);
  const int mashed = Events("end")[0].value("score", -1);
  PlayLauncher::LevelData data;
  ASSERT_TRUE(PlayLauncher::LoadLevel(2, DataDir(), ContentDir(), data, error)) << error;
  const int played = 3 * NodesOf(data.chart);
  EXPECT_LT(mashed, played / 2) << "mashed " << mashed << " of a played " << played;
}

TEST_F(WholePlay, PerfectPlayWithFingersOnAPhone) {
  Load("phone");
  ExpectPerfectWin(1);
}

TEST_F(WholePlay, EndlessRunsThreePassesWithThePitchRising) {
  Sync sync;
  Play(1, 4, Autoplayer::Style::Perfect, 400, [&] {
    const SpawnNode* field = SpawnNode::instance;
    if (field->isGameRuning) sync.Check();
    return field->_pitch > 1.339f && field->_countEL == 1;  // the third pass's run-out done
  });
  // The song and the scroll stay in step across the legs and the passes.
  EXPECT_LT(sync.worst, 0.003);
  for (int i = 0; i < 30; ++i) Frame();  // the third star lights as the third pass ends
  EXPECT_EQ(PlayLauncher::outcome(), PlayLauncher::Outcome::Running);
  std::vector<double> pitches;
  for (const auto& e : Events("pitch")) {
    const double value = e.value("value", 0.0);
    if (pitches.empty() || value != pitches.back()) pitches.push_back(value);
  }
  ASSERT_EQ(pitches.size(), 18u);
  for (size_t leg = 0; leg < pitches.size(); ++leg) EXPECT_NEAR(pitches[leg], 1.0 + 0.02 * leg, 1e-4) << leg;
  EXPECT_TRUE(Events("lost").empty());
  EXPECT_TRUE(Events("win").empty());
  for (const auto& j : Events("judge")) EXPECT_EQ(j.value("result", ""), "perfect");
  EXPECT_EQ(OnGameEffect::_instance->ReturnStar(), 3);
}

TEST_F(WholePlay, AMissWithOneHeartLoses) {
  // The player stops touching a few seconds in; the next node to pass costs the only heart.
  Play(1, 1, Autoplayer::Style::Perfect, 8);
  ASSERT_GT(Autoplayer::stats().presses, 0);
  Autoplayer::Reset();
  while (Events("continue").empty() && Time::time() < 60) Frame();
  ASSERT_EQ(Events("continue").size(), 1u);
  EXPECT_EQ(Events("continue").front().value("op", ""), "offer");
  ASSERT_EQ(Events("lost").size(), 1u);
  const auto hearts = Events("heart");
  ASSERT_FALSE(hearts.empty());
  EXPECT_EQ(hearts.front().value("left", 1), 0);
  EXPECT_TRUE(Events("win").empty());
  // The continue offer is due one second after the loss.
  EXPECT_NEAR(Time::time() - Events("lost").front().value("t", 0.0), 1.0, 0.05);
}

// The player stopped in a frame where it holds a node lets go of it: the mouse button, the
// finger or the lane key comes up in the next frame, as a lifted finger would.
struct HolderCase {
  const char* name;
  const char* device;
  Autoplayer::Style style;
};

void PrintTo(const HolderCase& c, std::ostream* out) { *out << c.name; }

class StoppedPlayer : public WholePlay, public ::testing::WithParamInterface<HolderCase> {
 protected:
  void SetUp() override { Load(GetParam().device); }
};

TEST_P(StoppedPlayer, AStoppedPlayerLetsGoOfWhatItHolds) {
  const double from = Time::time() + 6;
  Play(1, 1, GetParam().style, Time::time() + 30, [&] { return Time::time() > from && AnythingHeld(); });
  ASSERT_TRUE(AnythingHeld());
  Autoplayer::Reset();
  Frame();
  EXPECT_FALSE(AnythingHeld());
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_FALSE(AnythingHeld()) << "and nothing goes down again";
}

INSTANTIATE_TEST_SUITE_P(Holders, StoppedPlayer,
                         ::testing::Values(HolderCase{"TheMouse", "desktop", Autoplayer::Style::Perfect},
                                           HolderCase{"AFinger", "phone", Autoplayer::Style::Perfect},
                                           HolderCase{"ALaneKey", "desktop", Autoplayer::Style::Keys}),
                         CaseName());

// A loss, then a continue: the song and the field pause together and go on together in step,
// and the run-out starts where the song's move ends, never a leap of more than a frame's move.
TEST_F(WholePlay, AContinuedPlayStaysInStepAndIsWon) {
  Play(1, 1, Autoplayer::Style::Perfect, 20);
  Autoplayer::Reset();
  while (Events("lost").empty() && Time::time() < 60) Frame();
  ASSERT_EQ(Events("lost").size(), 1u);
  Scheduler::Cancel(OnGameEffect::_instance, "WaitLose");  // the continue is taken at once
  for (int i = 0; i < 60; ++i) Frame();
  SpawnNode::instance->SetupContinues();
  Autoplayer::Install(Autoplayer::Style::Perfect);
  Sync sync;
  double lastY = SpawnNode::instance->transform()->LocalPosition().y, biggestStep = 0;
  while (!EndGameShown() && Time::time() < 200) {
    Frame();
    if (SpawnNode::instance->isGameRuning) sync.Check();
    const double y = SpawnNode::instance->transform()->LocalPosition().y;
    biggestStep = std::max(biggestStep, lastY - y);
    lastY = y;
  }
  EXPECT_EQ(Events("win").size(), 1u);
  EXPECT_EQ(Events("continue").size(), 1u);
  EXPECT_GT(sync.tiles, 10);
  EXPECT_LT(sync.worst, 0.002);
  // One frame's move at the song's speed, never more.
  EXPECT_LT(biggestStep, 1.01 * SpawnNode::instance->_speedLevel * kFrame);
}

// The star bar goes on with the song after a continue, whatever the music switch says: with
// the music off the song is silent but runs, and so does the bar.
TEST_F(WholePlay, AContinueResumesTheStarBarWithTheMusicOff) {
  Play(1, 1, Autoplayer::Style::Perfect, 20);
  Autoplayer::Reset();
  while (Events("lost").empty() && Time::time() < 60) Frame();
  ASSERT_EQ(Events("lost").size(), 1u);
  Scheduler::Cancel(OnGameEffect::_instance, "WaitLose");
  for (int i = 0; i < 60; ++i) Frame();
  MusicManager::instance->isSetMusic();
  ASSERT_FALSE(MusicManager::instance->isOn);
  const OnGameEffect& game = *OnGameEffect::_instance;
  const float fill = game.ProgressStarOn->fillAmount;
  ASSERT_GT(fill, 0);
  ASSERT_FALSE(game.sqProgressStar.IsPlaying()) << "the loss paused the bar";
  SpawnNode::instance->SetupContinues();
  Autoplayer::Install(Autoplayer::Style::Perfect);
  for (int i = 0; i < 180; ++i) Frame();
  ASSERT_TRUE(SpawnNode::instance->isGameRuning) << "the start tap was taken";
  EXPECT_TRUE(game.sqProgressStar.IsPlaying());
  EXPECT_GT(game.ProgressStarOn->fillAmount, fill);
  MusicManager::instance->isSetMusic();
}

// A loss in a frame of 1/60 s and the continue in a frame of another length: the field stands
// from the start of the one and moves for the whole of the other, and the song keeps to it.
class ContinueFrame : public WholePlay, public ::testing::WithParamInterface<double> {};

TEST_P(ContinueFrame, AContinueInAFrameOfAnotherLengthKeepsTheSongWithTheField) {
  const double step = GetParam() * kFrame;
  Play(1, 1, Autoplayer::Style::Perfect, 20);
  Autoplayer::Reset();
  while (Events("lost").empty() && Time::time() < 60) Frame();
  ASSERT_EQ(Events("lost").size(), 1u);
  Scheduler::Cancel(OnGameEffect::_instance, "WaitLose");
  for (int i = 0; i < 60; ++i) FrameLoop::RunFrame(root.get(), step);
  SpawnNode::instance->SetupContinues();
  Autoplayer::Install(Autoplayer::Style::Perfect);
  Sync sync;
  const double until = Time::time() + 10;
  while (Time::time() < until) {
    FrameLoop::RunFrame(root.get(), step);
    if (SpawnNode::instance->isGameRuning) sync.Check();
  }
  EXPECT_GT(sync.tiles, 5);
  EXPECT_LT(sync.worst, 0.002);
}

// Frames of one and a half and of six tenths of a 1/60 s frame.
INSTANTIATE_TEST_SUITE_P(Lengths, ContinueFrame, ::testing::Values(1.5, 0.6),
                         [](const auto& info) { return info.param > 1 ? "Longer" : "Shorter"; });

// The player's audio offset shows the tiles later against the song: a tap at the same moment
// of the song finds its tile higher by the offset's distance.
TEST_F(WholePlay, TheAudioOffsetMovesTheJudgedDistance) {
  auto judgedAt = [&](int offsetMs) {
    AudioOffset::SetForRun(offsetMs);
    std::string error;
    EXPECT_TRUE(PlayLauncher::Begin(1, 1, error)) << error;
    Autoplayer::Install(Autoplayer::Style::Perfect);  // plays the first tiles
    while (!SpawnNode::instance->isGameRuning && Time::time() < 60) Frame();
    const double tapAt = Time::time() + 3.0;
    while (Time::time() < tapAt) Frame();
    Autoplayer::Reset();
    const size_t before = Events("judge").size();
    // The lowest tile still above the tap line, clicked at its middle.
    const SpawnNode& field = *SpawnNode::instance;
    InfoNode* target = nullptr;
    for (InfoNode* n : field.lstInfoNodePool) {
      if (!n->gameObject()->activeSelf() || n->isTouchDown || n->LowerEdge() < field._posLineTap) continue;
      if (!target || n->LowerEdge() < target->LowerEdge()) target = n;
    }
    EXPECT_NE(target, nullptr);
    if (!target) return 0.0;
    const Vec3 w = target->transform()->WorldPosition();
    const Vec2 pixel = Screen::WorldToScreen({w.x, w.y + 0.5f * target->sizeNodeY * target->scaleX});
    Input::QueueMouseButton(true, pixel);
    Frame();
    Input::QueueMouseButton(false, pixel);
    Frame();
    const auto judged = Events("judge");
    EXPECT_EQ(judged.size(), before + 1);
    const double d = judged.empty() ? 0.0 : judged.back().value("d", 0.0);
    AudioOffset::SetForRun(std::nullopt);
    return d;
  };
  const double onTime = judgedAt(0);
  const float speed = SpawnNode::instance->_speedLevel;
  TearDown();
  Load("desktop");
  const double later = judgedAt(100);
  EXPECT_NEAR(later - onTime, 0.1 * speed, 1.0);
}

// The human style: noisy timing (some taps cool), now and then a node left alone; the same
// seed plays the same game.
TEST_F(WholePlay, AHumanPlayIsNoisyAndReproducible) {
  auto play = [&] {
    Play(1, 1, Autoplayer::Style::Human, 200);
    std::vector<std::string> results;
    for (const auto& j : Events("judge")) results.push_back(j.value("result", "") + std::to_string(j.value("lane", 0)));
    return results;
  };
  const auto first = play();
  const int cool = static_cast<int>(std::count_if(first.begin(), first.end(), [](const std::string& r) { return r.rfind("cool", 0) == 0; }));
  EXPECT_GT(cool, 0);
  EXPECT_LT(cool, static_cast<int>(first.size()) / 2);
  ASSERT_EQ(Events("end").size(), 1u);  // lost, continued, played to its end
  const auto end = Events("end")[0];
  const int skipped = Autoplayer::stats().skipped;
  TearDown();
  Load("desktop");
  EXPECT_EQ(play(), first);
  ASSERT_EQ(Events("end").size(), 1u);
  EXPECT_EQ(Events("end")[0], end);
  EXPECT_EQ(Autoplayer::stats().skipped, skipped);
}

// Levels that cannot be played, as a player could meet them: a broken or missing bundle, a
// bundle without its song or with a garbage chart, an unknown level id. Each is refused by the
// reader with one line naming the level and the fault.
TEST_F(WholePlay, ALevelThatCannotBePlayedIsRefusedBeforeThePlay) {
  const std::string bundle = ReadFile(ContentDir() + "/datalevel_5");
  ASSERT_GT(bundle.size(), 1000u);
  auto Bytes = [](const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); };
  struct Case {
    const char* what;
    int level;
    std::function<void(const TempDir& data, const TempDir& content)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"a built-in chart that cannot be played", 1,
       [](const TempDir& data, const TempDir&) {
         WriteFile(data / "level_1", R"({"ListNote": [{"typenode": 0, "startpos": 0, "longnode": 0}]})");
       },
       "level 1: the chart cannot be played: the last entry's \"startpos\" is not above 0"},
      {"no built-in chart", 1, [](const TempDir&, const TempDir&) {}, "level 1: its built-in chart"},
      {"a truncated bundle", 5,
       [&](const TempDir&, const TempDir& content) { WriteFile(content / "datalevel_5", bundle.substr(0, 300)); },
       "level 5: its bundle"},
      {"no bundle", 5, [](const TempDir&, const TempDir&) {}, "datalevel_5 cannot be read"},
      {"an empty bundle file", 5, [](const TempDir&, const TempDir& content) { WriteFile(content / "datalevel_5", ""); },
       "datalevel_5 cannot be read"},
      {"a bundle with a garbage chart", 5,
       [&](const TempDir&, const TempDir& content) {
         std::string error;
         ASSERT_TRUE(ZipWriter::WriteFile(content / "datalevel_5", {{"level_5", Bytes("{\"ListNote\": [{\"typ"), true}},
                                          error))
             << error;
       },
       "level 5: the chart cannot be played: the chart is not valid JSON"},
      {"a bundle without its song", 5,
       [&](const TempDir&, const TempDir& content) {
         std::string error;
         ASSERT_TRUE(ZipWriter::WriteFile(
             content / "datalevel_5",
             {{"level_5", Bytes(R"({"ListNote": [{"typenode": 0, "startpos": 2, "longnode": 0}]})"), true}}, error))
             << error;
       },
       "level 5: its bundle has no readable song"},
      {"a bundle whose song does not decode", 5,
       [&](const TempDir&, const TempDir& content) {
         std::string error;
         ASSERT_TRUE(ZipWriter::WriteFile(
             content / "datalevel_5",
             {{"level_5", Bytes(R"({"ListNote": [{"typenode": 0, "startpos": 2, "longnode": 0}]})"), true},
              {"song_5", Bytes("OggS not really a song"), false}},
             error))
             << error;
       },
       "level 5: the song of its bundle does not decode"},
      {"a level id past the catalogue", 99, [](const TempDir&, const TempDir&) {}, "datalevel_99"},
      {"level 0", 0, [](const TempDir&, const TempDir&) {}, "level 0 does not exist"},
      {"a negative level", -3, [](const TempDir&, const TempDir&) {}, "level -3 does not exist"},
  };
  for (const Case& c : cases) {
    TempDir data, content;
    c.make(data, content);
    PlayLauncher::LevelData level;
    std::string error;
    EXPECT_FALSE(PlayLauncher::LoadLevel(c.level, data.path(), content.path(), level, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << " gave: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    EXPECT_EQ(level.song, nullptr) << c.what;
    // A level that cannot exist is refused at once; the others show the failure notice on the
    // road (tests/menus/test_road.cpp).
    if (c.level < 1) {
      EXPECT_FALSE(PlayLauncher::Begin(c.level, 1, error)) << c.what;
    }
  }
  // A level from its bundle loads whole.
  PlayLauncher::LevelData level;
  std::string error;
  ASSERT_TRUE(PlayLauncher::LoadLevel(2, DataDir(), ContentDir(), level, error)) << error;
  EXPECT_GT(NodesOf(level.chart), 8);
  EXPECT_NE(level.song, nullptr);
}

}  // namespace
}  // namespace tiles::testing
