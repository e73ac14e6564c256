// Labels: threads (the analysis runs on a worker thread beside the game's)
// A player's own recording made into a level: named on the command line or dropped on the
// window, listened to behind the panel ("Listening: 42%") on a worker thread, cancelled with
// nothing saved, refused with the game's notice, and kept as a level of the player's own in
// the Mine tab: played, found again after a restart, deleted, and gone after the next.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "content/PlayerLevels.h"
#include "flow/LevelImport.h"
#include "menus/LevelDelete.h"
#include "menus/RoadWorld.h"
#include "platform/scene/RectTransform.h"
#include "support/Recordings.h"
#include "support/TempDir.h"
#include "support/TestNames.h"

namespace tiles::testing {
namespace {

class LevelImportTest : public RoadWorld {
 protected:
  void SetUp() override {
    RoadWorld::SetUp();
    ASSERT_TRUE(WriteRecording(files / "tune.wav", 25));
    UntilMenu();
  }

  // Frames, a couple of milliseconds of wall time apart so the worker keeps pace, until
  // `done` or a minute has passed; true when done.
  template <class Pred>
  bool Listen(Pred done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < end) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  bool Idle() const { return !LevelImport::instance->IsListening() && !PanelShown(); }
  bool PanelShown() const { return At("IMPORT/Panel")->activeSelf(); }
  std::string Title() const { return LevelImport::instance->txtTitle->text; }
  std::string Line() const { return LevelImport::instance->txtLine->text; }
  std::string txtButton() const { return LevelImport::instance->txtButton->text; }
  // The files the player's levels left in the storage dir.
  std::vector<std::string> MineFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(storage.path())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("mine")) names.push_back(name);
    }
    return names;
  }
  std::vector<int> MineRows() const {
    std::vector<int> ids;
    for (const InfoLevel* row : LevelManager::instance->lstLevel) {
      if (PlayerLevels::IsMine(row->idLevel)) ids.push_back(row->idLevel);
    }
    return ids;
  }
  // Imports the tune and waits for its row.
  int ImportTune() {
    LevelImport::Request(files / "tune.wav");
    EXPECT_TRUE(Listen([this] { return Idle() && !MineRows().empty(); })) << Title() << " / " << Line();
    return MineRows().empty() ? 0 : MineRows().back();
  }
  void Restart() {
    TearDown();
    Load("desktop");
    UntilMenu();
  }
  void ShowRow(int level) {
    auto* list = At("GAMEMENU/ListArea/List")->GetComponent<ScrollList>();
    list->SetScroll(-LevelManager::instance->RowOf(level)->transform()->anchoredPosition.y - 20);
    Frame();
  }

  TempDir files;
};

// A player's row shows its delete button where a long title's first line runs: the title's box
// stops short of it, and a catalogue row (its button hidden) keeps the template's width.
TEST_F(LevelImportTest, APlayersRowKeepsItsTitleClearOfTheDeleteButton) {
  const int id = ImportTune();
  const auto left = [&](const std::string& path) {
    const RectTransform& r = At(path)->rect();
    return r.LocalPosition().x + r.RectMin().x;
  };
  const auto right = [&](const std::string& path) { return left(path) + At(path)->rect().Size().x; };
  EXPECT_LT(right(Row(id) + "/Name"), left(Row(id) + "/ButtonDelete"));
  EXPECT_GT(right(Row(1) + "/Name"), left(Row(1) + "/ButtonDelete"));
}

TEST_F(LevelImportTest, ARecordingBecomesALevelOfThePlayersOwnThatSurvivesARestartAndCanBeDeleted) {
  const int id = ImportTune();
  ASSERT_TRUE(PlayerLevels::IsMine(id));
  const std::vector<nlohmann::json> done = Events("import");
  ASSERT_FALSE(done.empty());
  EXPECT_EQ(done.back().value("op", ""), "done");
  EXPECT_EQ(done.back().value("level", 0), id);
  // It is listed under Mine, which now shows, and only it; the catalogue's levels keep theirs.
  EXPECT_TRUE(At("GAMEMENU/Header/Tabs/Tab4/FrameOn")->activeSelf());
  EXPECT_TRUE(LevelManager::instance->RowOf(id)->gameObject()->activeSelf());
  EXPECT_FALSE(LevelManager::instance->lstLevel[0]->gameObject()->activeSelf());
  EXPECT_EQ(LevelManager::instance->lstLevelMine, std::vector<int>{id});
  EXPECT_TRUE(At(Row(id) + "/ButtonDelete")->activeSelf());
  EXPECT_FALSE(At(Row(1) + "/ButtonDelete")->activeSelf());
  EXPECT_EQ(DataManager::listLevels.size(), 20u);

  // Played in mode 1, along the road every level takes.
  ShowRow(id);
  Click(Row(id) + "/ButtonPlay");
  Run(0.2);
  Click(Entry(1) + "/ButtonPlay");
  ASSERT_TRUE(RunUntil([] { return LoaderManager::instance && !LoaderManager::instance->gameObject()->activeSelf() &&
                                   SpawnNode::isLoadDone; }));
  EXPECT_EQ(SpawnNode::instance->_idLevel, id);
  EXPECT_EQ(Events("download").size(), 0u) << "a player's level is never downloaded";
  // Won in mode 2 by the built-in player: its stars and rank are kept as any level's.
  Restart();
  Play(id, 2, Autoplayer::Style::Perfect, Time::time() + 200);
  ASSERT_TRUE(EndGameShown());
  ASSERT_FALSE(Events("end").empty());
  EXPECT_EQ(Events("end").back().value("level", 0), id);
  EXPECT_EQ(Events("end").back().value("stars", 0), 3);

  Restart();
  EXPECT_EQ(MineRows(), std::vector<int>{id});
  EXPECT_EQ(LevelManager::instance->RowOf(id)->nameLevel, PlayerLevels::Find(id)->nameLevel);
  EXPECT_EQ(LevelManager::instance->RowOf(id)->lstRank[1]->color, LevelManager::instance->RowOf(id)->clRankOn);
  // The level last won gives the menu its song, as a downloaded one does.
  ASSERT_NE(MusicManager::instance->SongPlay, nullptr);
  EXPECT_EQ(MusicManager::instance->SongPlay->name(), "song_" + std::to_string(id));

  ShowRow(id);
  Click(Row(id) + "/ButtonDelete");
  ASSERT_TRUE(At("DELETE")->activeSelf());
  EXPECT_NE(LevelDelete::instance->txtQuestion->text.find(PlayerLevels::Find(id)->nameLevel), std::string::npos);
  Click("DELETE/Card/ButtonKeep");
  EXPECT_EQ(MineRows(), std::vector<int>{id}) << "Keep deletes nothing";
  Click(Row(id) + "/ButtonDelete");
  Click("DELETE/Card/ButtonDelete");
  EXPECT_FALSE(At("DELETE")->activeSelf());
  EXPECT_TRUE(MineRows().empty());
  EXPECT_FALSE(Files::Exists(PlayerLevels::FileName(id)));

  Restart();
  EXPECT_TRUE(MineRows().empty());
  EXPECT_TRUE(PlayerLevels::List().empty());
  // A new level never takes the deleted one's id (its stars stay with that id).
  EXPECT_GT(ImportTune(), id);
}

TEST_F(LevelImportTest, ThePanelCountsUpWhileListeningAndACancelSavesNothing) {
  LevelImport::Request(files / "tune.wav");
  ASSERT_TRUE(Listen([this] { return PanelShown() && Title() != "Listening: 0%"; }));
  EXPECT_TRUE(Title().starts_with("Listening: ")) << Title();
  EXPECT_TRUE(Title().ends_with("%"));
  EXPECT_EQ(Line(), "tune.wav");
  Click("IMPORT/Panel/Card/Button");
  EXPECT_FALSE(PanelShown());
  ASSERT_TRUE(Listen([this] { return Idle(); }));
  Run(0.5);
  EXPECT_TRUE(MineFiles().empty());
  EXPECT_TRUE(MineRows().empty());
  int last = -1;
  for (const auto& e : Events("import")) {
    if (e.value("op", "") != "progress") continue;
    EXPECT_GE(e.value("percent", 0), last);
    last = e.value("percent", 0);
  }
  EXPECT_EQ(Events("import").back().value("op", ""), "cancel");
}

// Escape cancels; a stray Space or Enter does not drop the analysis.
TEST_F(LevelImportTest, EscapeCancelsTheListeningAndOtherKeysDoNot) {
  LevelImport::Request(files / "tune.wav");
  ASSERT_TRUE(Listen([this] { return PanelShown(); }));
  for (const int key : {Input::kKeySpace, Input::kKeyEnter, Input::kKeyEscape}) {
    Input::QueueKey(key, true);
    Frame();
    Input::QueueKey(key, false);
    Frame();
    if (key != Input::kKeyEscape) {
      EXPECT_NE(Events("import").back().value("op", ""), "cancel") << key;
    }
  }
  EXPECT_FALSE(PanelShown());
  EXPECT_EQ(Events("import").back().value("op", ""), "cancel");
  ASSERT_TRUE(Listen([this] { return Idle(); }));
  EXPECT_TRUE(MineFiles().empty());
}

TEST_F(LevelImportTest, AGameClosedMidAnalysisLeavesNothingSaved) {
  LevelImport::Request(files / "tune.wav");
  ASSERT_TRUE(Listen([this] { return PanelShown(); }));
  TearDown();  // the window closes: the worker is stopped and waited for
  EXPECT_TRUE(MineFiles().empty());
  Load("desktop");
  UntilMenu();
  EXPECT_TRUE(MineRows().empty());
}

TEST_F(LevelImportTest, AFileDroppedOnTheWindowIsListenedTo) {
  Input::QueueDrop(files / "tune.wav");
  ASSERT_TRUE(Listen([this] { return PanelShown(); }));
  ASSERT_FALSE(Events("import").empty());
  EXPECT_EQ(Events("import").front().value("file", ""), files / "tune.wav");
}

TEST_F(LevelImportTest, AFileDroppedDuringAPlayWaitsForTheMenu) {
  bool dropped = false;
  Play(1, 1, Autoplayer::Style::Perfect, Time::time() + 200, [&] {
    if (!dropped && SpawnNode::instance->isGameRuning) Input::QueueDrop(files / "tune.wav");
    dropped = dropped || SpawnNode::instance->isGameRuning;
    return false;
  });
  ASSERT_TRUE(dropped && EndGameShown());
  EXPECT_TRUE(Events("import").empty());
  EXPECT_FALSE(PanelShown());
  ASSERT_TRUE(RunUntil([this] { return At("GAMEPLAY/ENDGAME/MenuEndGame")->activeInHierarchy(); }, 10));
  Run(0.3);
  Click("GAMEPLAY/ENDGAME/MenuEndGame/Home");
  ASSERT_TRUE(Listen([this] { return PanelShown(); })) << ::testing::PrintToString(Screens());
  EXPECT_EQ(Events("import").front().value("file", ""), files / "tune.wav");
}

// A player's level has no other copy: a bundle gone bad shows the failure notice, whose way
// home works, and stays for the player to delete.
TEST_F(LevelImportTest, ABrokenBundleOfThePlayersShowsTheNoticeAndIsKept) {
  const int id = ImportTune();
  const std::filesystem::path bundle = std::filesystem::path(storage.path()) / PlayerLevels::FileName(id);
  std::filesystem::resize_file(bundle, std::filesystem::file_size(bundle) / 2);
  ShowRow(id);
  Click(Row(id) + "/ButtonPlay");
  Run(0.2);
  Click(Entry(1) + "/ButtonPlay");
  ASSERT_TRUE(RunUntil([this] { return At("LOADER/ABError")->activeInHierarchy(); }, 5));
  EXPECT_TRUE(Log::Contains(PlayerLevels::FileName(id)));
  Click("LOADER/ABError/Card/ButtonHome");
  ASSERT_TRUE(RunUntil([] { return LoaderManager::instance->GAMEMENU->activeInHierarchy(); }, 5));
  EXPECT_TRUE(std::filesystem::exists(bundle));
  EXPECT_EQ(MineRows(), std::vector<int>{id});
}

struct Refused {
  const char* name;
  const char* file;
  void (*write)(const std::string& path);
  const char* because;  // a word of the refusal line
};

void PrintTo(const Refused& r, std::ostream* out) { *out << r.name; }

class RefusedRecording : public LevelImportTest, public ::testing::WithParamInterface<Refused> {};

// The game's notice says why, names the file, and OK goes back to the menu with nothing saved.
TEST_P(RefusedRecording, ShowsTheNoticeWithItsReasonAndSavesNothing) {
  const std::string path = files / GetParam().file;
  GetParam().write(path);
  LevelImport::Request(path);
  ASSERT_TRUE(Listen([this] { return PanelShown() && txtButton() == "OK"; })) << Title();
  EXPECT_NE(Line().find(GetParam().file), std::string::npos) << Line();
  EXPECT_NE(Line().find(GetParam().because), std::string::npos) << Line();
  EXPECT_EQ(Events("import").back().value("op", ""), "refused");
  EXPECT_TRUE(Log::Contains(GetParam().file));
  Click("IMPORT/Panel/Card/Button");
  EXPECT_FALSE(PanelShown());
  EXPECT_TRUE(MineFiles().empty());
  EXPECT_TRUE(MineRows().empty());
  // The menu works on: a tab still switches.
  Click("GAMEMENU/Header/Tabs/Tab1");
  EXPECT_TRUE(At("GAMEMENU/Header/Tabs/Tab1/FrameOn")->activeSelf());
}

const Refused kRefused[] = {
    {"NotAudio", "words.wav", [](const std::string& p) { WriteNotAudio(p); }, "not"},
    {"TooShort", "short.wav", [](const std::string& p) { WriteRecording(p, 5); }, "short"},
    {"Silent", "silence.wav", [](const std::string& p) { WriteRecording(p, 25, 0.5, 0.0f); }, "silent"},
    {"Missing", "nowhere.wav", [](const std::string&) {}, "nowhere"},
};

INSTANTIATE_TEST_SUITE_P(Recordings, RefusedRecording, ::testing::ValuesIn(kRefused), CaseName());

}  // namespace
}  // namespace tiles::testing
