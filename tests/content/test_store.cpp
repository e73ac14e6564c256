// The saved progress: the SQLite key-value store and DataManager's rules on top of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "content/DataManager.h"
#include "support/TempDir.h"
#include "platform/io/Files.h"
#include "platform/scene/GameObject.h"
#include "platform/io/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/anim/Scheduler.h"
#include "platform/scene/Text.h"
#include "platform/anim/Tween.h"
#include "support/CrashPoints.h"
#include "support/FaultyDisk.h"
#include "support/SmallDisk.h"

namespace tiles {
namespace {

using testing::TempDir;

int LinesWith(const std::string& fragment) {
  int n = 0;
  for (const std::string& line : Log::Recent()) n += line.find(fragment) != std::string::npos ? 1 : 0;
  return n;
}

// A private data dir of its own, the default store in it, and a way to start the game's
// DataManager as the layout loader does (fields set, then Created()).
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
    KeyValueStore::Default().Close();
    Files::SetPrivateDir(dir.path());
  }
  void TearDown() override {
    root.reset();
    TweenEngine::KillAll();
    Scheduler::Clear();
    KeyValueStore::Default().Close();
    Files::SetPrivateDir("");
  }

  // Starts a DataManager as a fresh run of the game would.
  DataManager& Start(int version = 1, int versionRate = 1) {
    root = std::make_unique<GameObject>("Canvas");
    menuGold = root->AddChild("MenuGold")->AddComponent<Text>();
    endGold = root->AddChild("EndGold")->AddComponent<Text>();
    // As the layout loader does: fields first, then Created().
    auto* dm = static_cast<DataManager*>(
        root->AddChild("DataManager")->AddComponentUncreated(std::make_unique<DataManager>()));
    dm->tmpMoneyGold = menuGold;
    dm->tmpMoneyGold_EG = endGold;
    dm->Version = version;
    dm->VersionRate = versionRate;
    dm->Created();
    return *dm;
  }
  // Ends the run: the manager goes and the store file is closed.
  void Quit() {
    root.reset();
    KeyValueStore::Default().Close();
  }

  KeyValueStore& store() { return KeyValueStore::Default(); }

  TempDir dir;
  std::unique_ptr<GameObject> root;
  Text* menuGold = nullptr;
  Text* endGold = nullptr;
};

TEST_F(StoreTest, KeysAreFormedExactlyAndStayApart) {
  DataManager& dm = Start();
  dm.SetLevel_Mode(11, 2);
  dm.SetLevel_BestStar_Mode(12, 3, 2);
  dm.SetLevel_Fav(10, 1);
  dm.SetLevel(12);

  EXPECT_EQ(store().GetInt("KEY_LEVEL_MODE11_2"), 1);
  EXPECT_EQ(store().GetInt("KEY_LEVEL_STAR_MODE12_3"), 2);
  EXPECT_EQ(store().GetInt("KEY_LEVEL_FAV10"), 1);
  EXPECT_EQ(store().GetInt("KEY_LEVEL12"), 1);
  for (int mode = 1; mode <= 4; ++mode) {
    EXPECT_EQ(dm.GetLevel_Mode(1, mode), 0) << "mode " << mode;
    EXPECT_FALSE(store().HasKey("KEY_LEVEL_MODE1_" + std::to_string(mode)));
  }
  EXPECT_EQ(dm.GetLevel_Mode(11, 2), 1);
  EXPECT_EQ(dm.GetLevel_Fav(1), 0);
  EXPECT_EQ(dm.GetLevel_Fav(10), 1);
  EXPECT_EQ(DataManager::KeyOf(dm.KEY_LEVEL_STAR_MODE, 12, 3), "KEY_LEVEL_STAR_MODE12_3");
}

TEST_F(StoreTest, FreshInstallStartsAtLevelOneWithNoGoldAndTheFirstRatingThreshold) {
  DataManager& dm = Start();
  EXPECT_EQ(DataManager::instance, &dm);
  EXPECT_EQ(dm.GetLevel_Selected(), 1);
  EXPECT_EQ(dm.Get_Money_Gold(), 0);
  EXPECT_EQ(dm.Get_Rate_Show(), 2);
  EXPECT_EQ(dm.Get_Rate_Count(), 0);
  EXPECT_EQ(store().GetInt("KEY_OPENGAME"), 1);
  EXPECT_EQ(store().GetInt("KEY_RATE"), 1);
  EXPECT_EQ(menuGold->text, "0");
  EXPECT_EQ(dm.GetLevel_Mode(1, 1), 0);

  // A second store object never takes the slot, and the slot empties with its owner.
  GameObject other("Other");
  other.AddComponent<DataManager>();
  EXPECT_EQ(DataManager::instance, &dm);
  root.reset();
  EXPECT_EQ(DataManager::instance, nullptr);
}

TEST_F(StoreTest, NewProgressVersionWipesProgressAndRestartsRating) {
  {
    DataManager& dm = Start();
    dm.SetLevel_Mode(3, 2);
    dm.SetLevel_BestStar_Mode(3, 2, 3);
    dm.SetLevel_Fav(3, 1);
    dm.SetGold_Plus(500);
    dm.SetLevel_Selected(3);
    dm.Set_Rate_Count(1);
    Quit();
  }
  DataManager& dm = Start(/*version=*/2);
  EXPECT_EQ(dm.GetLevel_Mode(3, 2), 0);
  EXPECT_EQ(dm.GetLevel_BestStar_Mode(3, 2), 0);
  EXPECT_EQ(dm.GetLevel_Fav(3), 0);
  EXPECT_EQ(dm.Get_Money_Gold(), 0);
  EXPECT_EQ(menuGold->text, "0");
  EXPECT_EQ(dm.GetLevel_Selected(), 1);
  EXPECT_EQ(store().GetInt("KEY_OPENGAME"), 2);
  EXPECT_EQ(dm.Get_Rate_Count(), 0);
  EXPECT_EQ(dm.Get_Rate_Show(), 2);
}

// The wipe on a changed version is the game's rule; it writes its line, whatever stands in
// the version's place: another version, a text, a number no int32 holds.
TEST_F(StoreTest, AWipeForAnotherVersionSaysSo) {
  for (const char* stored : {"7", "'one'", "1.5", "4294967297"}) {
    SCOPED_TRACE(stored);
    {
      DataManager& dm = Start();
      dm.SetGold_Plus(500);
      Quit();
    }
    {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((dir / KeyValueStore::kDefaultName).c_str(), &db), SQLITE_OK);
      const std::string sql = std::string("UPDATE kv SET value = ") + stored + " WHERE key = 'KEY_OPENGAME'";
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    }
    Log::Clear();
    DataManager& dm = Start();
    EXPECT_EQ(dm.Get_Money_Gold(), 0);
    EXPECT_TRUE(Log::Contains("all progress is wiped"));
    Quit();
  }
  Log::Clear();
  KeyValueStore::Default().Close();
  std::filesystem::remove(dir / KeyValueStore::kDefaultName);
  Start();
  EXPECT_FALSE(Log::Contains("wiped")) << "a fresh store has nothing to wipe";
}

// A disk that fails to read the store is no damaged store: the file stays where it is with
// every value, one line says so, and the run plays on without saving.
TEST_F(StoreTest, AStoreTheDiskCannotReadIsLeftAloneAndTheRunPlaysWithoutSaving) {
  {
    DataManager& dm = Start();
    for (int level = 1; level <= 300; ++level) dm.SetLevel_Mode(level, 2);  // pages past the first
    dm.SetGold_Plus(321);
    Quit();
  }
  const std::string path = dir / KeyValueStore::kDefaultName;
  {
    testing::FaultyDisk disk(path, 4096);
    Log::Clear();
    DataManager& dm = Start();
    EXPECT_GT(disk.failedReads(), 0);
    EXPECT_FALSE(store().IsOpen());
    EXPECT_EQ(LinesWith("store:"), 1) << "one line";
    EXPECT_TRUE(Log::Contains("left as it is"));
    EXPECT_FALSE(Log::Contains("moved it to"));
    EXPECT_EQ(dm.Get_Money_Gold(), 0);
    dm.SetGold_Plus(5);
    EXPECT_EQ(LinesWith("store:"), 1) << "the open said already that nothing is kept";
    Quit();
  }
  for (const std::string& name : dir.Names()) EXPECT_EQ(name.find(".damaged-"), std::string::npos) << name;
  DataManager& dm = Start();
  EXPECT_EQ(dm.Get_Money_Gold(), 321);
  EXPECT_EQ(dm.GetLevel_Mode(300, 2), 1);
}

// The start-up's resets of a fresh store, killed at every step of writing them: each reset is
// whole or not yet made, and the next start finds the store as a fresh install leaves it.
TEST_F(StoreTest, AStartKilledWhileItSetsUpTheStoreLeavesEachResetWholeOrUndone) {
  {
    KeyValueStore made;  // a fresh store, as the first start's open leaves it
    ASSERT_TRUE(made.Open(dir / KeyValueStore::kDefaultName));
  }
  const testing::CrashRuns runs = testing::KillAtEachCrashPoint(
      [&] { Start(); },
      [&](KeyValueStore& kv, bool) {
        const bool versioned = kv.HasKey("KEY_OPENGAME");
        EXPECT_EQ(kv.GetInt("KEY_LEVEL_SELECTED"), versioned ? 1 : 0);
        const bool rated = kv.HasKey("KEY_RATE");
        EXPECT_EQ(kv.GetInt("KEY_RATE_SHOW"), rated ? 2 : 0);
        EXPECT_EQ(kv.HasKey("KEY_RATE_COUNT"), rated);
      });
  EXPECT_TRUE(runs.ended);
  EXPECT_EQ(runs.killed, 8) << "a wipe, two values and its commit; three values and their commit";
  DataManager& dm = Start();
  EXPECT_EQ(dm.GetLevel_Selected(), 1);
  EXPECT_EQ(dm.Get_Rate_Show(), 2);
}

TEST_F(StoreTest, UnchangedVersionsKeepEverythingAndNewRatingVersionTouchesOnlyRating) {
  {
    DataManager& dm = Start();
    dm.SetLevel_Mode(4, 3);
    dm.SetGold_Plus(120);
    dm.Set_Rate_Count(1);
    dm.Set_Rate_Show(6);
    Quit();
  }
  {
    DataManager& dm = Start();
    EXPECT_EQ(dm.GetLevel_Mode(4, 3), 1);
    EXPECT_EQ(dm.Get_Money_Gold(), 120);
    EXPECT_EQ(menuGold->text, "120");
    EXPECT_EQ(dm.Get_Rate_Count(), 1);
    EXPECT_EQ(dm.Get_Rate_Show(), 6);
    Quit();
  }
  DataManager& dm = Start(1, /*versionRate=*/2);
  EXPECT_EQ(dm.GetLevel_Mode(4, 3), 1);
  EXPECT_EQ(dm.Get_Money_Gold(), 120);
  EXPECT_EQ(dm.Get_Rate_Count(), 0);
  EXPECT_EQ(dm.Get_Rate_Show(), 2);
  EXPECT_EQ(store().GetInt("KEY_RATE"), 2);
}

TEST_F(StoreTest, RatingPromptComesAfterTwoThenFourThenSixChecks) {
  DataManager& dm = Start();
  std::string answers;
  for (int i = 0; i < 15; ++i) answers += dm.CheckShowRate() ? 'T' : '.';
  EXPECT_EQ(answers, "..T....T......T");
  EXPECT_EQ(dm.Get_Rate_Show(), 8);
  EXPECT_EQ(dm.Get_Rate_Count(), 0);
}

TEST_F(StoreTest, GoldPaysForUnlocksOnlyWhenTheBalanceCoversThePrice) {
  DataManager& dm = Start();
  dm.SetGold_Plus_TextMenu(300);
  EXPECT_EQ(menuGold->text, "300");

  EXPECT_FALSE(dm.isUnlockLevelGold(301));
  EXPECT_EQ(dm.Get_Money_Gold(), 300);
  EXPECT_EQ(menuGold->text, "300");

  EXPECT_TRUE(dm.isUnlockLevelGold(300));
  EXPECT_EQ(dm.Get_Money_Gold(), 0);
  TweenEngine::Update(0.3f);  // the 0.25 s reveal of the new figure
  EXPECT_EQ(menuGold->text, "0");

  EXPECT_FALSE(dm.isUnlockLevelGold(-50));
  EXPECT_EQ(dm.Get_Money_Gold(), 0);
}

TEST_F(StoreTest, FiguresShowTheBalanceWhereTheGoldLanded) {
  DataManager& dm = Start();
  dm.SetGold_Plus(40);  // no figure changes
  EXPECT_EQ(menuGold->text, "0");
  dm.SetGold_Plus_TextEG(60);
  EXPECT_EQ(endGold->text, "100");
  EXPECT_EQ(menuGold->text, "100");  // gold landed on the end screen counts on the menu's figure too
  dm.LoadDataMoney();
  EXPECT_EQ(menuGold->text, "100");

  // A purchase's reveal still running must not end on its older figure over a landing.
  ASSERT_TRUE(dm.isUnlockLevelGold(30));
  dm.SetGold_Plus_TextMenu(5);
  TweenEngine::Update(0.3f);
  EXPECT_EQ(menuGold->text, "75");

  // The balance stops at the top of int32 rather than wrapping to a debt.
  dm.SetGold_Plus(2147483647);
  EXPECT_EQ(dm.Get_Money_Gold(), 2147483647);
}

TEST_F(StoreTest, RankIsEarnedOnceByTheFirstThreeStarPlay) {
  DataManager& dm = Start();
  EXPECT_FALSE(dm.isRankOn(5, 2, 2));
  EXPECT_EQ(dm.GetLevel_BestStar_Mode(5, 2), 0);
  EXPECT_EQ(dm.GetLevel_Selected(), 5);

  EXPECT_TRUE(dm.isRankOn(6, 2, 3));
  EXPECT_EQ(dm.GetLevel_BestStar_Mode(6, 2), 3);
  EXPECT_EQ(dm.GetLevel_Selected(), 6);

  EXPECT_FALSE(dm.isRankOn(6, 2, 3));
  EXPECT_TRUE(dm.isRankOn(6, 3, 3));  // another mode ranks on its own
  EXPECT_FALSE(dm.isRankOn(7, 1, 1));
  EXPECT_EQ(dm.GetLevel_Selected(), 7);
}

TEST_F(StoreTest, DeveloperFillUnlocksEverything) {
  DataManager& dm = Start();
  dm.SetLevel_Fav(2, 1);
  dm.TESTDATA();
  EXPECT_EQ(dm.GetLevel_Fav(2), 0);
  EXPECT_EQ(dm.GetLevel(0), 1);
  EXPECT_EQ(dm.GetLevel_Mode(49, 4), 1);
  EXPECT_EQ(dm.GetLevel_BestStar_Mode(49, 4), 3);
  EXPECT_EQ(dm.GetLevel_Mode(50, 1), 0);
  EXPECT_EQ(dm.GetLevel_Selected(), 1);
  EXPECT_EQ(menuGold->text, "200");
}

TEST_F(StoreTest, PlainStoreReadsZeroForAbsentKeysAndKeepsOddKeysAsData) {
  KeyValueStore kv;
  ASSERT_TRUE(kv.Open(dir / "plain.sqlite"));
  EXPECT_EQ(kv.GetInt("never written"), 0);
  const std::string hostile = "x'); DROP TABLE kv; --";
  kv.SetInt(hostile, -7);
  kv.SetInt("KEY_A", 2147483647);
  EXPECT_EQ(kv.GetInt(hostile), -7);
  EXPECT_EQ(kv.GetInt("KEY_A"), 2147483647);
  kv.DeleteAll();
  EXPECT_FALSE(kv.HasKey("KEY_A"));
  EXPECT_EQ(kv.GetInt(hostile), 0);
}

TEST_F(StoreTest, ValuesSurviveClosingAndReopening) {
  {
    DataManager& dm = Start();
    dm.SetLevel_Mode(2, 4);
    dm.SetGold_Plus(77);
    Quit();
  }
  KeyValueStore kv;
  ASSERT_TRUE(kv.Open(dir / KeyValueStore::kDefaultName));
  EXPECT_EQ(kv.GetInt("KEY_LEVEL_MODE2_4"), 1);
  EXPECT_EQ(kv.GetInt("KEY_MONEY_GOLD"), 77);
}

TEST_F(StoreTest, WriteSurvivesAProcessKilledRightAfterIt) {
  Start();
  Quit();  // the child opens its own connection: none is carried across fork
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    KeyValueStore kv;
    kv.Open(dir / KeyValueStore::kDefaultName);
    kv.SetInt("KEY_MONEY_GOLD", 1234);
    kv.SetInt("KEY_LEVEL_MODE9_3", 1);
    const char done = 'w';
    if (::write(ready[1], &done, 1) != 1) ::_exit(3);
    for (;;) ::pause();  // killed here, store still open
  }
  char got = 0;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_TRUE(WIFSIGNALED(status));

  DataManager& dm = Start();
  EXPECT_EQ(dm.Get_Money_Gold(), 1234);
  EXPECT_EQ(dm.GetLevel_Mode(9, 3), 1);
  EXPECT_EQ(menuGold->text, "1234");
}

// A store file that is not a database, or is damaged, is moved aside and a new one starts.
TEST_F(StoreTest, DamagedStoreIsMovedAsideAndTheGameStartsFresh) {
  struct Case {
    const char* what;
    void (*spoil)(const std::string& path);
  };
  const Case cases[] = {
      {"a text file", [](const std::string& path) {
         testing::WriteFile(path, std::string(5000, 'x') + " not a database");
       }},
      {"a store with scribbled pages", [](const std::string& path) {
         {
           KeyValueStore kv;
           kv.Open(path);
           for (int i = 0; i < 500; ++i) kv.SetInt("KEY_LEVEL_MODE" + std::to_string(i) + "_1", 1);
         }
         std::string bytes = testing::ReadFile(path);
         ASSERT_GT(bytes.size(), 8192u);
         for (size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i * 31);
         testing::WriteFile(path, bytes);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir caseDir;
    Files::SetPrivateDir(caseDir.path());
    KeyValueStore::Default().Close();
    Log::Clear();
    c.spoil(caseDir / KeyValueStore::kDefaultName);

    DataManager& dm = Start();
    EXPECT_TRUE(store().IsOpen());
    EXPECT_TRUE(Log::Contains("moved it to")) << "no log line about the damaged store";
    EXPECT_EQ(dm.GetLevel_Selected(), 1);  // a fresh install's state
    EXPECT_EQ(menuGold->text, "0");
    bool movedAside = false;
    for (const std::string& name : caseDir.Names()) {
      movedAside |= name.rfind(std::string(KeyValueStore::kDefaultName) + ".damaged-", 0) == 0;
    }
    EXPECT_TRUE(movedAside);

    dm.SetGold_Plus(9);
    Quit();
    DataManager& again = Start();
    EXPECT_EQ(again.Get_Money_Gold(), 9);
    Quit();
  }
}

// A disk that fills: the value the player was shown stays the truth for the run, one line
// says why it is not saved, and it is written when the disk takes it again: at the next
// write, or at the end of the run.
TEST_F(StoreTest, AValueTheFullDiskRefusedIsKeptAndSavedWhenTheDiskFrees) {
  for (const bool atTheEnd : {false, true}) {
    SCOPED_TRACE(atTheEnd ? "freed before the end of the run" : "freed before the next write");
    TempDir caseDir;
    Files::SetPrivateDir(caseDir.path());
    KeyValueStore::Default().Close();
    {
      DataManager& dm = Start();
      dm.SetGold_Plus(100);
      Quit();
    }
    {
      testing::FaultyDisk disk(caseDir / KeyValueStore::kDefaultName, INT64_MAX);
      Log::Clear();
      DataManager& dm = Start();
      disk.SetFull(true);
      dm.SetGold_Plus_TextEG(158);
      EXPECT_GT(disk.refusedWrites(), 0);
      EXPECT_EQ(endGold->text, "258");
      EXPECT_EQ(dm.Get_Money_Gold(), 258) << "the value shown is the run's truth";
      EXPECT_FALSE(store().IsSaving());
      dm.SetLevel_Fav(4, 1);
      EXPECT_EQ(dm.GetLevel_Fav(4), 1);
      EXPECT_EQ(LinesWith("progress cannot be saved"), 1) << "one line, with its cause";
      EXPECT_TRUE(Log::Contains("database or disk is full"));
      disk.SetFull(false);
      if (!atTheEnd) {
        dm.SetLevel_Fav(5, 1);
        EXPECT_TRUE(store().IsSaving());
        EXPECT_TRUE(Log::Contains("saved now"));
      }
      Quit();  // the store closes before the disk goes
    }
    DataManager& dm = Start();
    EXPECT_EQ(dm.Get_Money_Gold(), 258);
    EXPECT_EQ(menuGold->text, "258");
    EXPECT_EQ(dm.GetLevel_Fav(4), 1);
    EXPECT_EQ(dm.GetLevel_Fav(5), atTheEnd ? 0 : 1);
    Quit();
  }
}

// Writes that belong together are one transaction: a disk that refuses it keeps none of it,
// and the whole of it lands when the disk frees.
TEST_F(StoreTest, WritesThatBelongTogetherLandTogether) {
  Start();
  Quit();
  const std::string path = dir / KeyValueStore::kDefaultName;
  testing::FaultyDisk disk(path, INT64_MAX);
  DataManager& dm = Start();
  dm.SetGold_Plus(300);
  disk.SetFull(true);
  {
    DataManager::Transaction purchase;
    ASSERT_TRUE(dm.isUnlockLevelGold(200));
    dm.SetLevel_Mode(6, 2);
    EXPECT_TRUE(store().IsInTransaction());
  }
  {
    KeyValueStore onDisk;
    ASSERT_TRUE(onDisk.Open(path));
    EXPECT_EQ(onDisk.GetInt("KEY_MONEY_GOLD"), 300);
    EXPECT_EQ(onDisk.GetInt("KEY_LEVEL_MODE6_2"), 0);
  }
  EXPECT_EQ(dm.Get_Money_Gold(), 100);
  EXPECT_EQ(dm.GetLevel_Mode(6, 2), 1);
  disk.SetFull(false);
  Quit();
  KeyValueStore onDisk;
  ASSERT_TRUE(onDisk.Open(path));
  EXPECT_EQ(onDisk.GetInt("KEY_MONEY_GOLD"), 100);
  EXPECT_EQ(onDisk.GetInt("KEY_LEVEL_MODE6_2"), 1);
}

// A store on a disk that cannot be written is still read: the player's gold and unlocks show,
// one line says the run plays without saving, the run's own writes count for the run, and the
// file stays as it was. Needs a read-only file system of the test's own (skipped elsewhere).
TEST_F(StoreTest, AReadOnlyStoreShowsTheSavedProgress) {
  struct Case {
    const char* what;
    bool killed;  // the last run was killed: its last values are in the journal, not the file
  };
  for (const Case& c : {Case{"closed cleanly", false}, Case{"left by a killed run", true}}) {
    SCOPED_TRACE(c.what);
    TempDir source, view;
    Files::SetPrivateDir(source.path());
    KeyValueStore::Default().Close();
    {
      DataManager& dm = Start();
      dm.SetGold_Plus(321);
      dm.SetLevel_Mode(3, 2);
      Quit();
    }
    if (c.killed) {
      const pid_t child = ::fork();
      if (child == 0) {
        KeyValueStore::Default().SetInt("KEY_MONEY_GOLD", 400);
        ::raise(SIGKILL);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(std::filesystem::exists(source / (std::string(KeyValueStore::kDefaultName) + "-wal")));
    }
    auto disk = testing::SmallDisk::ReadOnlyView(source.path(), view.path());
    if (!disk) GTEST_SKIP() << "no right to mount a read-only file system here";
    Files::SetPrivateDir(view.path());
    Log::Clear();
    DataManager& dm = Start();
    const int saved = c.killed ? 400 : 321;
    EXPECT_EQ(dm.Get_Money_Gold(), saved);
    EXPECT_EQ(menuGold->text, std::to_string(saved));
    EXPECT_EQ(dm.GetLevel_Mode(3, 2), 1);
    EXPECT_TRUE(store().IsReadOnly());
    EXPECT_FALSE(store().IsSaving());
    EXPECT_EQ(LinesWith("playing without saving"), 1);
    dm.SetGold_Plus(9);
    EXPECT_EQ(dm.Get_Money_Gold(), saved + 9);
    EXPECT_EQ(LinesWith("store:"), 1) << "nothing more is said";
    Quit();
    disk.reset();
    Files::SetPrivateDir(source.path());
    EXPECT_EQ(Start().Get_Money_Gold(), saved) << "the file is as it was";
    Quit();
  }
}

// A storage dir whose disk is full has no room for the journal's shared memory: the store
// opens without it, shows the saved gold, and saves again once the disk has room. Needs a
// small file system of the test's own (skipped elsewhere).
TEST_F(StoreTest, AFullStorageDirStillOpensTheStoreAndSavesWhenItFrees) {
  TempDir mountPoint;
  auto disk = testing::SmallDisk::Tmpfs(mountPoint.path(), 256 * 1024);
  if (!disk) GTEST_SKIP() << "no right to mount a small file system here";
  Files::SetPrivateDir(mountPoint.path());
  KeyValueStore::Default().Close();
  {
    DataManager& dm = Start();
    dm.SetGold_Plus(129);
    Quit();
  }
  disk->Fill();
  Log::Clear();
  {
    DataManager& dm = Start();
    EXPECT_TRUE(store().IsOpen());
    EXPECT_FALSE(store().IsReadOnly());
    EXPECT_EQ(menuGold->text, "129");
    for (int level = 1; level <= 200 && store().IsSaving(); ++level) dm.SetLevel_Mode(level, 1);
    dm.SetGold_Plus_TextEG(129);
    EXPECT_FALSE(store().IsSaving()) << "the disk took every write";
    EXPECT_EQ(endGold->text, "258");
    disk->Free();
    dm.SetLevel_Fav(1, 1);
    EXPECT_TRUE(store().IsSaving());
    Quit();
  }
  DataManager& dm = Start();
  EXPECT_EQ(dm.Get_Money_Gold(), 258);
  EXPECT_EQ(dm.GetLevel_Fav(1), 1);
  Quit();
}

TEST_F(StoreTest, StoreThatCannotOpenReadsZeroAndTheGameGoesOn) {
  KeyValueStore kv;
  EXPECT_FALSE(kv.Open(dir / "no-such-dir/progress.sqlite"));
  EXPECT_FALSE(kv.IsOpen());
  kv.SetInt("KEY_MONEY_GOLD", 5);
  EXPECT_EQ(kv.GetInt("KEY_MONEY_GOLD"), 5) << "the run's own write counts for the run";
  EXPECT_FALSE(kv.IsSaving());
  EXPECT_EQ(kv.GetInt("KEY_LEVEL_MODE1_2"), 0);
  // Not moved aside: nothing was there, and nothing was damaged.
  EXPECT_FALSE(Log::Contains("moved it to"));
}

}  // namespace
}  // namespace tiles
