// Level bundles on the road to a play, against a real content server on 127.0.0.1: the first
// play downloads and saves, the second opens the saved file; every server fault ends in the
// failure notice with nothing saved; a bad saved file is fetched again once; level 1 never
// touches the network or the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <ostream>
#include <vector>

#include "menus/RoadWorld.h"
#include "platform/io/ContentPackage.h"
#include "platform/io/ZipWriter.h"
#include "support/StaticHost.h"
#include "support/TestNames.h"

namespace tiles::testing {
namespace {

class LevelDownloads : public RoadWorld {
 protected:
  void SetUp() override {
    RoadWorld::SetUp();
    UseServer();
  }
  // From the menu: the level's row, then the mode's play button.
  void StartLevel(int level) {
    OpenPopup(level);
    Click(Entry(1) + "/ButtonPlay");
  }
  // Runs until the level is laid out and the overlay gone, or the failure notice shows.
  bool UntilPlayOrNotice(double limit = 20) {
    return RunUntil([this] { return (ScreenShown("play") && !OverlayOn()) || At("LOADER/ABError")->activeSelf(); }, limit);
  }
  bool NoticeShown() { return At("LOADER/ABError")->activeSelf(); }
};

TEST_F(LevelDownloads, FirstPlayDownloadsAndSavesTheSecondOpensTheFile) {
  server.Set(Serve::Slowly);
  UntilMenu();
  StartLevel(5);
  std::vector<std::string> texts;
  ASSERT_TRUE(RunUntil([&] {
    if (texts.empty() || texts.back() != Percent()) texts.push_back(Percent());
    return ScreenShown("play") && !OverlayOn();
  }));
  EXPECT_EQ(server.Requests("datalevel_5"), 1);
  EXPECT_TRUE(Saved(5));
  EXPECT_TRUE(ScreenShown("download"));
  // "Downloading: P%" in whole, rising percentages while it runs, "Complete!" after.
  int last = -1, seen = 0;
  for (const std::string& t : texts) {
    int p = 0;
    if (std::sscanf(t.c_str(), "Downloading: %d%%", &p) != 1) continue;
    EXPECT_EQ(t, "Downloading: " + std::to_string(p) + "%");
    EXPECT_GE(p, last);
    last = p;
    ++seen;
  }
  EXPECT_GE(seen, 3) << "the transfer was seen part-way";
  EXPECT_EQ(texts.back(), "Complete!");
  const auto downloads = Events("download");
  ASSERT_GE(downloads.size(), 3u);
  EXPECT_EQ(downloads.front().value("op", ""), "start");
  EXPECT_EQ(downloads.back().value("op", ""), "done");
  EXPECT_EQ(downloads.back().value("level", 0), 5);
  EXPECT_EQ(MusicManager::instance->SongPlay->name(), "song_5");
  EXPECT_EQ(SpawnNode::instance->_idLevel, 5);

  // A fresh run with the same storage: the saved file, no request, no panel, no percentage.
  TearDown();
  Load("desktop");
  UseServer();
  UntilMenu();
  EXPECT_EQ(MusicManager::instance->SongPlay->name(), "song_1");  // level 5 never reached the end screen
  StartLevel(5);
  ASSERT_TRUE(UntilPlayOrNotice());
  EXPECT_FALSE(NoticeShown());
  EXPECT_EQ(server.Requests("datalevel_5"), 1);
  EXPECT_FALSE(ScreenShown("download"));
  EXPECT_EQ(Percent(), "");
}

// Every fault: the panel stays with its last text, the notice comes 0.5 s later, nothing is
// saved, and the notice's button takes the player home, free to try again.
TEST_F(LevelDownloads, EveryServerFaultEndsInTheNoticeWithNothingSaved) {
  struct Case {
    const char* what;
    Serve how;
    const char* reason;
  };
  const Case cases[] = {
      {"404", Serve::NotFound, "HTTP status 404"},
      {"503", Serve::ServerError, "HTTP status 503"},
      {"a dropped connection", Serve::Drop, "failed"},
      {"a body that is not a bundle", Serve::NotABundle, "not saved"},
  };
  UntilMenu();
  for (const Case& c : cases) {
    server.Set(c.how);
    const double asked = Time::time();
    StartLevel(7);
    ASSERT_TRUE(UntilPlayOrNotice()) << c.what;
    ASSERT_TRUE(NoticeShown()) << c.what;
    const auto fail = EventsSince("download", asked);
    ASSERT_FALSE(fail.empty()) << c.what;
    EXPECT_EQ(fail.back().value("op", ""), "fail") << c.what;
    EXPECT_NE(fail.back().value("reason", "").find(c.reason), std::string::npos) << c.what << ": " << fail.back();
    const auto shown = EventsSince("screen", asked);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().value("name", ""), "download_failed") << c.what;
    EXPECT_NEAR(shown.back().value("t", 0.0) - fail.back().value("t", 0.0), 0.5, 0.02) << c.what;
    EXPECT_FALSE(Saved(7)) << c.what;
    EXPECT_EQ(Files::PrivateDir().empty(), false);
    for (const auto& name : storage.Names()) EXPECT_EQ(name.find("datalevel"), std::string::npos) << c.what << ": " << name;

    Click("LOADER/ABError/Card/ButtonHome");
    Run(0.4);
    EXPECT_FALSE(OverlayOn()) << c.what;
    EXPECT_TRUE(At("GAMEMENU")->activeSelf()) << c.what;
    EXPECT_FALSE(At("PLAY")->activeSelf()) << c.what;
    EXPECT_TRUE(MusicManager::instance->aSource->IsPlaying()) << c.what;  // the menu music is back
  }
  // Free to try again: the next attempt downloads from the start and plays.
  server.Set(Serve::Bundle);
  StartLevel(7);
  ASSERT_TRUE(UntilPlayOrNotice());
  EXPECT_FALSE(NoticeShown());
  EXPECT_TRUE(Saved(7));
  EXPECT_EQ(server.Requests("datalevel_7"), 5);
}

// A server that sends a byte every half second never falls silent, but at that pace the
// bundle would take days: the transfer is given up with the notice, nothing saved.
TEST_F(LevelDownloads, ATricklingServerEndsInTheNotice) {
  server.Set(Serve::Trickle);
  UntilMenu();
  AssetBundles::instance->limits.paceWindowSeconds = 1.5;
  StartLevel(7);
  ASSERT_TRUE(UntilPlayOrNotice(600));
  ASSERT_TRUE(NoticeShown());
  const auto fail = Events("download");
  ASSERT_FALSE(fail.empty());
  EXPECT_EQ(fail.back().value("op", ""), "fail");
  EXPECT_NE(fail.back().value("reason", "").find("too slow"), std::string::npos) << fail.back();
  EXPECT_FALSE(Saved(7));
  Click("LOADER/ABError/Card/ButtonHome");
  Run(0.4);
  EXPECT_TRUE(At("GAMEMENU")->activeSelf());
}

// The panel's close button and Escape both leave a download that is still running: home to
// the menu and its music, the transfer ended, nothing saved; the next try downloads and plays.
TEST_F(LevelDownloads, ThePanelsCloseButtonAndEscapeCancelAndSaveNothing) {
  server.Set(Serve::Trickle);
  UntilMenu();
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "the close button");
    StartLevel(6);
    ASSERT_TRUE(RunUntil([&] { return ScreenShown("download") && Percent().rfind("Downloading", 0) == 0; }));
    Run(1.0);
    if (escape) {
      Input::QueueKey(Input::kKeyEscape, true);
      Frame();
      Input::QueueKey(Input::kKeyEscape, false);
      Frame();
    } else {
      Click("LOADER/LoadAB/ButtonClose");
    }
    Run(0.4);
    EXPECT_FALSE(OverlayOn());
    EXPECT_TRUE(At("GAMEMENU")->activeSelf());
    EXPECT_FALSE(At("PLAY")->activeSelf());
    EXPECT_FALSE(At("LOADER/LoadAB")->activeSelf());
    EXPECT_TRUE(MusicManager::instance->aSource->IsPlaying());
    EXPECT_EQ(Scheduler::RunningCount(AssetBundles::instance), 0) << "the transfer still runs";
    EXPECT_EQ(Events("download").back().value("op", ""), "cancel");
    EXPECT_FALSE(Saved(6));
    Run(2.0);  // no notice comes later
    EXPECT_FALSE(NoticeShown());
    EXPECT_EQ(Screens().back(), "menu");
  }
  server.Set(Serve::Bundle);
  StartLevel(6);
  ASSERT_TRUE(UntilPlayOrNotice());
  EXPECT_FALSE(NoticeShown());
  EXPECT_TRUE(Saved(6));
  // Once the level is handed over the close button does nothing.
  EXPECT_FALSE(AssetBundles::instance->CancelLoad());
}

// A download cut at 90 % keeps its bytes as a partial file (never opened as a bundle); the
// next try asks for the rest with a range and saves exactly the published file.
TEST_F(LevelDownloads, ADownloadCutAt90PercentIsResumedOnTheNextTry) {
  StaticHost host;
  host.PutDir(ContentDir());
  host.Set({.cutAt = 0.9});
  GameManager::urlABN = host.Url();
  paced = true;
  UntilMenu();
  StartLevel(9);
  ASSERT_TRUE(UntilPlayOrNotice());
  ASSERT_TRUE(NoticeShown());
  EXPECT_FALSE(Saved(9));
  EXPECT_TRUE(Files::Exists("datalevel_9.part"));
  Click("LOADER/ABError/Card/ButtonHome");
  Run(0.4);

  host.Set({});
  StartLevel(9);
  ASSERT_TRUE(UntilPlayOrNotice());
  ASSERT_FALSE(NoticeShown());
  const auto seen = host.Requests("datalevel_9");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen.back().status, 206);
  EXPECT_EQ(seen.back().ifRange, host.ETagOf("datalevel_9"));
  EXPECT_EQ(seen.back().range.rfind("bytes=", 0), 0u);
  EXPECT_TRUE(ReadFile(Files::PathOf("datalevel_9")) == ReadFile(ContentDir() + "/datalevel_9"));
  EXPECT_FALSE(Files::Exists("datalevel_9.part"));
  EXPECT_FALSE(Files::Exists("datalevel_9.part-version"));
  EXPECT_EQ(SpawnNode::instance->_idLevel, 9);
}

TEST_F(LevelDownloads, NoServerAtAllEndsInTheNotice) {
  server.Stop();
  UntilMenu();
  StartLevel(3);
  ASSERT_TRUE(UntilPlayOrNotice());
  EXPECT_TRUE(NoticeShown());
  EXPECT_FALSE(Saved(3));
}

// A saved file that cannot be opened, or lacks an asset, is deleted (logged) and fetched again
// once; a good copy then plays and is saved in its place.
struct BadSavedCase {
  const char* name;
  std::vector<ZipWriter::Entry> entries;  // none: 300 bytes that are no zip
};

void PrintTo(const BadSavedCase& c, std::ostream* out) { *out << c.name; }

class BadSavedBundle : public LevelDownloads, public ::testing::WithParamInterface<BadSavedCase> {};

TEST_P(BadSavedBundle, ABadSavedBundleIsFetchedAgainOnce) {
  RestartWith(server.Url());
  UntilMenu();
  std::string error;
  if (GetParam().entries.empty()) {
    WriteFile(Files::PathOf("datalevel_4"), std::string(300, 'P'));
  } else {
    ASSERT_TRUE(ZipWriter::WriteFile(Files::PathOf("datalevel_4"), GetParam().entries, error)) << error;
  }
  StartLevel(4);
  ASSERT_TRUE(UntilPlayOrNotice());
  EXPECT_FALSE(NoticeShown());
  EXPECT_EQ(server.Requests("datalevel_4"), 1);
  EXPECT_TRUE(Saved(4));
  bool logged = false;
  for (const auto& line : Log::Recent()) logged |= line.find("the saved bundle is deleted") != std::string::npos;
  EXPECT_TRUE(logged);
}

INSTANTIATE_TEST_SUITE_P(Saved, BadSavedBundle,
                         ::testing::Values(BadSavedCase{"Truncated", {}},
                                           BadSavedCase{"NoSong", {{"level_4", {'{', '}'}, true}}}),
                         CaseName());

// The fetched copy is bad too: the notice, and nothing saved.
TEST_F(LevelDownloads, ABadSavedBundleWhoseFetchedCopyIsBadTooEndsInTheNotice) {
  UntilMenu();
  WriteFile(Files::PathOf("datalevel_4"), std::string(300, 'P'));
  server.Set(Serve::NotABundle);
  StartLevel(4);
  ASSERT_TRUE(UntilPlayOrNotice());
  EXPECT_TRUE(NoticeShown());
  EXPECT_FALSE(Saved(4));
}

// A saved bundle that is no plain file is never followed or opened: one line says what it was,
// it is removed (a link alone, not what it points to), and the level is fetched again and
// saved as a file.
TEST_F(LevelDownloads, ASavedBundleThatIsNoFileIsRemovedAndFetchedAgain) {
  const std::string elsewhere = storage / "elsewhere";
  WriteFile(elsewhere, "not ours");
  const std::string path = Files::PathOf("datalevel_4");
  struct Case {
    const char* what;
    void (*make)(const std::string& path, const std::string& elsewhere);
  } cases[] = {
      {"a directory", [](const std::string& p, const std::string&) {
         std::filesystem::create_directory(p);
         WriteFile(p + "/inside", "x");
       }},
      {"a link", [](const std::string& p, const std::string& e) { std::filesystem::create_symlink(e, p); }},
      {"a link", [](const std::string& p, const std::string&) { std::filesystem::create_symlink("/nonexistent-tiles", p); }},
      {"a pipe", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
  };
  UntilMenu();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(path, elsewhere);
    Log::Clear();
    const int before = server.Requests("datalevel_4");
    StartLevel(4);
    ASSERT_TRUE(UntilPlayOrNotice());
    EXPECT_FALSE(NoticeShown());
    EXPECT_EQ(server.Requests("datalevel_4"), before + 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
    int lines = 0;
    for (const auto& line : Log::Recent()) lines += line.find(std::string("was ") + c.what + ", not a file") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(ReadFile(elsewhere), "not ours");
    Files::Delete("datalevel_4");
    TearDown();
    Load("desktop");
    UseServer();
    UntilMenu();
  }
}

// A run with no storage (a file where its dir should be): the storage line says once that it
// plays without saving; a downloaded level then plays from memory, with nothing more said and
// no failure claimed.
TEST_F(LevelDownloads, WithNoStorageADownloadedLevelPlaysFromMemoryUnsaid) {
  const std::string blocked = storage / "a-file";
  WriteFile(blocked, "in the way");
  Files::SetPrivateDir(blocked);
  UntilMenu();
  StartLevel(5);
  ASSERT_TRUE(UntilPlayOrNotice());
  ASSERT_FALSE(NoticeShown());
  EXPECT_EQ(server.Requests("datalevel_5"), 1);
  const auto downloads = Events("download");
  ASSERT_FALSE(downloads.empty());
  EXPECT_EQ(downloads.back().value("op", ""), "done");
  EXPECT_EQ(MusicManager::instance->SongPlay->name(), "song_5");
  Autoplayer::Install(Autoplayer::Style::Perfect);
  EXPECT_TRUE(RunUntil([&] { return Events("judge").size() >= 5; }, 15));
  int storageLines = 0, savedLines = 0;
  for (const auto& line : Log::Recent()) {
    storageLines += line.find("playing without saving") != std::string::npos;
    savedLines += line.find("could not be saved") != std::string::npos;
  }
  EXPECT_EQ(storageLines, 1);
  EXPECT_EQ(savedLines, 0);
  for (const auto& name : storage.Names()) EXPECT_EQ(name.find("datalevel"), std::string::npos) << name;
  EXPECT_EQ(ReadFile(blocked), "in the way");
}

TEST_F(LevelDownloads, LevelOneNeverTouchesTheNetworkOrTheDisk) {
  UntilMenu();
  const auto before = storage.Names();
  StartLevel(1);
  ASSERT_TRUE(UntilPlayOrNotice());
  EXPECT_FALSE(NoticeShown());
  EXPECT_EQ(server.AllRequests(), 0);
  EXPECT_FALSE(ScreenShown("download"));
  EXPECT_TRUE(Events("download").empty());
  EXPECT_EQ(storage.Names().size(), before.size());
  EXPECT_EQ(MusicManager::instance->SongPlay, AssetBundles::instance->Song_1);
}

// The menu song at start-up: the selected level's saved song, else the built-in one.
TEST_F(LevelDownloads, TheMenuSongIsTheSelectedLevelsSavedSong) {
  UntilMenu();
  StartLevel(6);
  ASSERT_TRUE(UntilPlayOrNotice());
  ASSERT_TRUE(Saved(6));
  struct Case {
    int selected;
    const char* song;
  } cases[] = {{6, "song_6"}, {1, "song_1"}, {9, "song_1"}};  // 9 has no saved file
  for (const Case& c : cases) {
    DataManager::instance->SetLevel_Selected(c.selected);
    TearDown();
    Load("desktop");
    UseServer();
    UntilMenu();
    ASSERT_NE(MusicManager::instance->SongPlay, nullptr);
    EXPECT_EQ(MusicManager::instance->SongPlay->name(), c.song) << c.selected;
    EXPECT_TRUE(MusicManager::instance->aSource->IsPlaying()) << c.selected;
  }
  EXPECT_EQ(server.AllRequests(), 1);  // start-up never needs the network
}

// Bundles that open but must not be played, each with the line that names level 8 and the
// cause: the notice and the way home, the line once, and nothing saved.
struct BadBundle {
  const char* name;
  std::string chart;
  bool shippedSong;  // else four bytes that only start like an Ogg file
  const char* says;
};

void PrintTo(const BadBundle& b, std::ostream* out) { *out << b.name; }

class BadBundles : public LevelDownloads, public ::testing::WithParamInterface<BadBundle> {};

TEST_P(BadBundles, ShowTheNoticeAndGoHomeWithNothingSaved) {
  const BadBundle& bundle = GetParam();
  std::vector<uint8_t> song = {'O', 'g', 'g', 'S'};
  if (bundle.shippedSong) {
    ContentPackage shipped;
    ASSERT_TRUE(shipped.Open(ContentDir() + "/datalevel_8"));
    ASSERT_TRUE(shipped.LoadAudio("song_8", song));
  }
  TempDir content;
  std::string error;
  ASSERT_TRUE(ZipWriter::WriteFile(content / "datalevel_8",
                                   {{"level_8", std::vector<uint8_t>(bundle.chart.begin(), bundle.chart.end()), true},
                                    {"song_8", song, false}},
                                   error))
      << error;
  RestartWith("file://" + content.path() + "/");
  UntilMenu();
  StartLevel(8);
  ASSERT_TRUE(UntilPlayOrNotice());
  EXPECT_TRUE(NoticeShown());
  EXPECT_FALSE(Saved(8));
  int named = 0;
  for (const auto& line : Log::Recent()) named += line.find(bundle.says) != std::string::npos;
  EXPECT_EQ(named, 1) << bundle.says;
  Click("LOADER/ABError/Card/ButtonHome");
  Run(0.4);
  EXPECT_TRUE(At("GAMEMENU")->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(
    Level8, BadBundles,
    ::testing::Values(
        // One tile: the chart cannot be played at all.
        BadBundle{"UnplayableChart", R"({"ListNote": [{"typenode": 0, "startpos": 0, "longnode": 0}]})", false,
                  "level 8: the chart cannot be played"},
        // Whole, with the shipped song, but its tiles go back: the level check refuses it.
        BadBundle{"FailsTheLevelCheck", R"({"ListNote": [{"typenode": 0, "startpos": 6, "longnode": 0},
                                                         {"typenode": 0, "startpos": 2, "longnode": 0},
                                                         {"typenode": 0, "startpos": 9, "longnode": 0}]})",
                  true, "level 8 is refused"}),
    CaseName());

}  // namespace
}  // namespace tiles::testing
