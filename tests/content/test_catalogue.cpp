// The level catalogue: read into listLevels at start-up, or start-up stops with a reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "content/DataManager.h"
#include "services/GameManager.h"
#include "support/TempDir.h"
#include "platform/io/Files.h"
#include "platform/scene/GameObject.h"
#include "platform/io/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/anim/Scheduler.h"

namespace tiles {
namespace {

// Valid input with some variety: a whole-number speed (75), an unknown key ("extra") that must be
// ignored, and a third level whose first price is not 0. The ids count up from 1 in list order, as
// the reader demands.
constexpr const char* kThreeLevels = R"({"Level": [
  {"id": 1, "name": "Ode to Joy", "singer": "Beethoven", "speed": 120.5, "status": 0,
   "istartedm": 0, "price1": 0, "price2": 300, "price3": 600, "price4": 900},
  {"id": 2, "name": "Greensleeves", "singer": "Traditional", "speed": 75, "status": 1,
   "istartedm": 1, "price1": 0, "price2": 400, "price3": 800, "price4": 1200, "extra": true},
  {"id": 3, "name": "Canon", "singer": "Pachelbel", "speed": 90.25, "status": 2,
   "istartedm": 0, "price1": 150, "price2": 450, "price3": 900, "price4": 1500}
]})";

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    KeyValueStore::Default().Close();
    Files::SetPrivateDir(dir.path());
    ResetEngineState();
    // No content server: the catalogue read is the one given.
    GameManager::urlABN = "file://" + dir.path() + "/no-server/";
  }
  void TearDown() override {
    // The scene goes first, while the asset its store points to and the private directory are
    // still in place.
    root.reset();
    Scheduler::Clear();
    KeyValueStore::Default().Close();
    Files::SetPrivateDir("");
  }

  // Starts the store with `catalogue` as its text asset, as the layout loader does.
  DataManager& StartWith(const std::string& catalogue) {
    // The asset is a fixture member because the store is given its address, so it has to outlive
    // this call.
    asset.name = "levels";
    asset.text = catalogue;
    root = std::make_unique<GameObject>("Canvas");
    // As the layout loader does: fields first, then Created().
    auto* dm = static_cast<DataManager*>(
        root->AddChild("DataManager")->AddComponentUncreated(std::make_unique<DataManager>()));
    dm->AssetData = &asset;
    // AddComponentUncreated leaves this call to the caller. It must follow the AssetData
    // assignment, since a broken catalogue is expected to be reported as soon as the store starts.
    dm->Created();
    return *dm;
  }

  testing::TempDir dir;
  TextAsset asset;
  // Declared after dir and asset, so it is destroyed before them even if TearDown has not reset
  // it.
  std::unique_ptr<GameObject> root;
};

TEST_F(CatalogueTest, RecordsFollowTheListInOrderWithFourPrices) {
  StartWith(kThreeLevels).GetJsonData();
  ASSERT_TRUE(DataManager::isLoadDone);  // read within the call, no frame needed
  EXPECT_EQ(DataManager::strData, kThreeLevels);
  const auto& levels = DataManager::listLevels;
  ASSERT_EQ(levels.size(), 3u);
  for (size_t i = 0; i < levels.size(); ++i) {
    // An id is the entry's position counted from 1, so listLevels[i] holds level i + 1.
    EXPECT_EQ(levels[i].idLevel, static_cast<int>(i) + 1);
    EXPECT_EQ(levels[i].lstPrice.size(), 4u);
  }
  EXPECT_EQ(levels[0].nameLevel, "Ode to Joy");
  EXPECT_EQ(levels[0].singer, "Beethoven");
  EXPECT_FLOAT_EQ(levels[0].timesong, 120.5f);
  EXPECT_EQ(levels[0].lstPrice, (std::vector<int>{0, 300, 600, 900}));
  EXPECT_EQ(levels[1].status, 1);
  EXPECT_EQ(levels[1].istartedm, 1);
  EXPECT_EQ(levels[2].status, 2);
  EXPECT_EQ(levels[2].lstPrice, (std::vector<int>{150, 450, 900, 1500}));
  EXPECT_TRUE(DataManager::startupError.empty());
}

// Builds a list of two entries despite its name: a valid level 1, then an entry made of the given
// fields. The fault therefore sits in entry 2, and a reader that kept the good entry before it
// would be caught.
std::string OneLevel(const std::string& fields) {
  return R"({"Level": [{"id": 1, "name": "A", "singer": "B", "speed": 60, "status": 0,
            "istartedm": 0, "price1": 0, "price2": 1, "price3": 2, "price4": 3},
            {)" + fields + "}]}";
}

// Everything a valid second entry needs except its id, which the cases put in front to try a gap
// (3), a repeat (1) and a string ("2").
const std::string kSecond =
    R"("name": "C", "singer": "D", "speed": 70, "status": 1, "istartedm": 0, "price1": 0,
       "price2": 10, "price3": 20, "price4": 30)";

TEST_F(CatalogueTest, BrokenCatalogueStopsStartUpNamingTheEntry) {
  struct Case {
    std::string text;
    // Every fragment must occur in the message; the rest of its wording is free.
    std::vector<std::string> says;
  };
  // Two numbers are chosen for their size. A speed of 1e300 is a valid JSON number but far beyond
  // what a float holds. A status of 4294967297 is 2^32 + 1, which would pass as 1 if it were cut
  // to 32 bits. Both must be refused, not converted.
  const Case cases[] = {
      {"not json at all", {"not JSON"}},
      {R"({"Level": [ {"id": 1,)", {"not JSON"}},
      {R"({"Levels": []})", {"no \"Level\" list"}},
      {R"([1, 2])", {"no \"Level\" list"}},
      {R"({"Level": []})", {"empty"}},
      {OneLevel(R"("id": 2, "name": "C", "speed": 70, "status": 1, "istartedm": 0,
                   "price1": 0, "price2": 10, "price3": 20, "price4": 30)"),
       {"entry 2", "\"singer\" is missing"}},
      {OneLevel(R"("id": 3, )" + kSecond), {"entry 2", "id is 3"}},
      {OneLevel(R"("id": 1, )" + kSecond), {"entry 2", "id is 1"}},
      {OneLevel(R"("id": "2", )" + kSecond), {"entry 2", "\"id\""}},
      {OneLevel(R"("id": 2, "name": "C", "singer": "D", "speed": 0, "status": 1,
                   "istartedm": 0, "price1": 0, "price2": 10, "price3": 20, "price4": 30)"),
       {"entry 2", "speed"}},
      {OneLevel(R"("id": 2, "name": "C", "singer": "D", "speed": -4.5, "status": 1,
                   "istartedm": 0, "price1": 0, "price2": 10, "price3": 20, "price4": 30)"),
       {"entry 2", "above 0"}},
      {OneLevel(R"("id": 2, "name": "C", "singer": "D", "speed": "70", "status": 1,
                   "istartedm": 0, "price1": 0, "price2": 10, "price3": 20, "price4": 30)"),
       {"entry 2", "speed"}},
      {OneLevel(R"("id": 2, "name": "C", "singer": "D", "speed": 1e300, "status": 1,
                   "istartedm": 0, "price1": 0, "price2": 10, "price3": 20, "price4": 30)"),
       {"entry 2", "speed"}},
      {OneLevel(R"("id": 2, "name": "C", "singer": "D", "speed": 70, "status": 1,
                   "istartedm": 0, "price1": 0, "price2": 10.5, "price3": 20, "price4": 30)"),
       {"entry 2", "price2", "whole number"}},
      {OneLevel(R"("id": 2, "name": "C", "singer": "D", "speed": 70, "status": 1,
                   "istartedm": 0, "price1": 0, "price2": 10, "price3": -20, "price4": 30)"),
       {"entry 2", "price3", "below 0"}},
      {OneLevel(R"("id": 2, "name": "C", "singer": "D", "speed": 70, "status": 1,
                   "istartedm": 0, "price1": 0, "price2": 10, "price3": 20)"),
       {"entry 2", "\"price4\" is missing"}},
      {OneLevel(R"("id": 2, "name": 5, "singer": "D", "speed": 70, "status": 1,
                   "istartedm": 0, "price1": 0, "price2": 10, "price3": 20, "price4": 30)"),
       {"entry 2", "\"name\""}},
      {OneLevel(R"("id": 2, "name": "C", "singer": "D", "speed": 70, "status": 4294967297,
                   "istartedm": 0, "price1": 0, "price2": 10, "price3": 20, "price4": 30)"),
       {"entry 2", "\"status\""}},
      {R"({"Level": [7]})", {"entry 1", "not an object"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The old store goes before the shared catalogue is cleared and before StartWith overwrites
    // the asset it points to.
    root.reset();
    // The catalogue, its error and the done flag are static and outlive the store, so without this
    // a case could pass on what the one before it left.
    DataManager::ForgetCatalogue();
    Log::Clear();
    StartWith(c.text);
    // Checked before GetJsonData is called, so the error can only come from Created().
    EXPECT_FALSE(DataManager::startupError.empty()) << "not named when the store starts";
    DataManager::instance->GetJsonData();
    EXPECT_FALSE(DataManager::isLoadDone);
    // All or nothing: even where entry 1 is valid, no level is kept.
    EXPECT_TRUE(DataManager::listLevels.empty());
    for (const std::string& fragment : c.says) {
      EXPECT_NE(DataManager::startupError.find(fragment), std::string::npos)
          << "message: " << DataManager::startupError << "\nlacks: " << fragment;
    }
    // The log was cleared for this case, so the match cannot be a line from an earlier one.
    EXPECT_TRUE(Log::Contains(DataManager::startupError));
  }
}

TEST_F(CatalogueTest, MissingCatalogueAssetStopsStartUp) {
  // strData is static and may still hold the text of an earlier test, which could be read in place
  // of the missing asset.
  DataManager::strData.clear();
  root = std::make_unique<GameObject>("Canvas");
  // Plain AddComponent, with AssetData never assigned: the store has no text to read.
  DataManager* dm = root->AddChild("DataManager")->AddComponent<DataManager>();
  dm->GetJsonData();
  EXPECT_FALSE(DataManager::isLoadDone);
  // A missing asset is reported in the same words as text that does not parse.
  EXPECT_NE(DataManager::startupError.find("not JSON"), std::string::npos);
}

// The catalogue the game ships is read whole by the same reader.
TEST_F(CatalogueTest, ShippedCatalogueReads) {
  // Built from the source directory set at compile time, so the test does not depend on where it
  // is run from.
  const std::string path = std::string(TILES_SOURCE_DIR) + "/data/levels.json";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no shipped catalogue yet";
  std::string text = testing::ReadFile(path);
  std::vector<InfoDataLevel> levels;
  std::string error;
  // ReadCatalogue is static and fills the list and error it is given, so no store or scene is
  // needed and listLevels is not what is checked here.
  ASSERT_TRUE(DataManager::ReadCatalogue(text, levels, error)) << error;
  EXPECT_GE(levels.size(), 1u);
}

}  // namespace
}  // namespace tiles
