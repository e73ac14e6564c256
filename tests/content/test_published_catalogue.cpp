// The content server's signed catalogue on the road a player takes, against a static host on
// 127.0.0.1 that serves a content dir as a deployment would (bundles, catalogue, signature,
// covers, with ETags): a new level appears in the menu with its cover and plays; a catalogue
// with a bad signature, an older one or none at all leaves the last good one (else the
// built-in one); bundles are checked against the catalogue's sizes and digests.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/Publishing.h"
#include "menus/RoadWorld.h"
#include "platform/io/ContentPackage.h"
#include "platform/io/Signing.h"
#include "platform/io/ZipWriter.h"
#include "platform/render/SpriteCache.h"
#include "support/StaticHost.h"

namespace tiles::testing {
namespace {

const char* kCover21 =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160" viewBox="0 0 160 160">)"
    R"(<rect x="0" y="0" width="160" height="160" fill="#336699"/></svg>)";

class PublishedCatalogues : public RoadWorld {
 protected:
  void SetUp() override {
    Signing::MakeKeyPair(publicKey, secretKey);
    GameManager::keyContent = publicKey;
    for (const auto& entry : std::filesystem::directory_iterator(ContentDir())) {
      if (entry.path().filename().string().rfind("datalevel_", 0) == 0) std::filesystem::copy(entry.path(), content / entry.path().filename().string());
    }
    std::string error;
    ASSERT_TRUE(Files::ReadTextFile(DataDir() + "/levels.json", builtIn));
    contentUrl = host.Url();
    RoadWorld::SetUp();
    paced = true;
    UntilMenu();
  }
  ~PublishedCatalogues() override { GameManager::keyContent = applinks::kContentKey; }

  // The built-in catalogue at `version`, with level 21 (level 2's chart and song) when asked.
  std::string Catalogue(int version, bool with21) {
    std::string text = builtIn;
    text.replace(text.find("\"version\":1"), 11, "\"version\":" + std::to_string(version));
    if (with21) {
      text.replace(text.rfind("}\n]}"), 4,
                   "},\n{\"id\":21,\"name\":\"Level Twenty-One\",\"singer\":\"The Server\",\"speed\":106.111115,"
                   "\"status\":1,\"istartedm\":0,\"price1\":0,\"price2\":10,\"price3\":20,\"price4\":30}\n]}");
      WriteLevel21();
    }
    return text;
  }
  void WriteLevel21() {
    ContentPackage two;
    std::string chart;
    std::vector<uint8_t> song;
    ASSERT_TRUE(two.Open(ContentDir() + "/datalevel_2"));
    ASSERT_TRUE(two.LoadText("level_2", chart));
    ASSERT_TRUE(two.LoadAudio("song_2", song));
    std::string error;
    ASSERT_TRUE(ZipWriter::WriteFile(content / "datalevel_21",
                                     {{"level_21", std::vector<uint8_t>(chart.begin(), chart.end()), true},
                                      {"song_21", song, false}},
                                     error))
        << error;
  }
  // Publishes `catalogue` for the content dir as the tools do and puts the dir on the host.
  void Publish(const std::string& catalogue) {
    std::string error;
    ASSERT_TRUE(Publishing::Publish(catalogue, content.path(), secretKey, error)) << error;
    host.PutDir(content.path());
  }
  void Restart() { RestartKeeping(host.Url()); }
  // A fresh run on the same storage (its saved catalogue kept), asking `url`.
  void RestartKeeping(const std::string& url) {
    RoadWorld::TearDown();
    contentUrl = url;
    Load("desktop");
    paced = true;
    UntilMenu();
  }
  size_t Levels() const { return DataManager::listLevels.size(); }
  bool Logged(const std::string& words) const {
    for (const auto& line : Log::Recent()) {
      if (line.find(words) != std::string::npos) return true;
    }
    return false;
  }
  bool UntilPlayOrNotice() {
    return RunUntil([this] { return (ScreenShown("play") && !OverlayOn()) || At("LOADER/ABError")->activeSelf(); });
  }
  void StartLevel(int level) {
    OpenPopup(level);
    Click(Entry(1) + "/ButtonPlay");
  }
  void Home() {
    Click("LOADER/ABError/Card/ButtonHome");
    Run(0.4);
  }

  StaticHost host;
  TempDir content;
  std::string builtIn, publicKey, secretKey;
};

// Level 21, published with a cover: a row in the menu with that cover, downloaded and played
// like any other; without a cover of its own the game draws one.
TEST_F(PublishedCatalogues, ANewLevel21AppearsInTheMenuWithItsCoverAndPlays) {
  WriteFile(content / "cover_21.svg", kCover21);
  Publish(Catalogue(2, true));
  Restart();
  ASSERT_EQ(Levels(), 21u);
  EXPECT_EQ(DataManager::listLevels[20].nameLevel, "Level Twenty-One");
  const InfoLevel* row = LevelManager::instance->lstLevel[20];
  ASSERT_NE(row->HEADLEVEL->sprite, nullptr);
  EXPECT_EQ(row->HEADLEVEL->sprite->name, "published_cover_21.svg");
  EXPECT_EQ(row->HEADLEVEL->sprite->size.x, 160);
  EXPECT_TRUE(At(Row(21))->activeSelf());
  EXPECT_EQ(host.Requests("cover_21.svg").size(), 1u);

  StartLevel(21);
  ASSERT_TRUE(UntilPlayOrNotice());
  ASSERT_FALSE(At("LOADER/ABError")->activeSelf()) << AssetBundles::instance->failure;
  EXPECT_EQ(SpawnNode::instance->_idLevel, 21);
  EXPECT_EQ(MusicManager::instance->SongPlay->name(), "song_21");
  Autoplayer::Install(Autoplayer::Style::Perfect);
  EXPECT_TRUE(RunUntil([&] { return Events("judge").size() >= 5; }, 15));
  Autoplayer::Reset();

  // The next start has the cover saved: not asked for again.
  Restart();
  EXPECT_EQ(LevelManager::instance->lstLevel[20]->HEADLEVEL->sprite->name, "published_cover_21.svg");
  EXPECT_EQ(host.Requests("cover_21.svg").size(), 1u);

  // No cover published: a drawn one.
  std::filesystem::remove(content / "cover_21.svg");
  host.Remove("cover_21.svg");
  Publish(Catalogue(3, true));
  Restart();
  EXPECT_EQ(LevelManager::instance->lstLevel[20]->HEADLEVEL->sprite->name, "made_cover_21");
}

// The catalogue is asked for with the ETag of the saved copy: an unchanged one costs a 304.
TEST_F(PublishedCatalogues, AnUnchangedCatalogueIsAskedForConditionally) {
  Publish(Catalogue(2, true));
  Restart();
  Restart();
  const auto asked = host.Requests(Publishing::kCatalogue);
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked.back().ifNoneMatch, host.ETagOf(Publishing::kCatalogue));
  EXPECT_EQ(asked.back().status, 304);
  EXPECT_EQ(Levels(), 21u);
}

// What the server has is refused (one line) and the last good catalogue holds; with none
// saved, the built-in one.
TEST_F(PublishedCatalogues, ABadSignatureAStaleCatalogueOrNoneKeepTheLastGoodOne) {
  Publish(Catalogue(3, true));
  Restart();
  ASSERT_EQ(Levels(), 21u);

  struct Case {
    const char* what;
    std::function<void()> serve;
    const char* says;  // "": no line
  };
  const Case cases[] = {
      {"a bad signature",
       [&] {
         Publish(Catalogue(4, false));
         host.Put(Publishing::kSignature, std::string(128, 'a'));
       },
       "has a bad signature"},
      {"another key's signature",
       [&] {
         std::string otherPublic, otherSecret;
         Signing::MakeKeyPair(otherPublic, otherSecret);
         Publish(Catalogue(4, false));
         host.Put(Publishing::kSignature, Signing::Sign(Catalogue(4, false), otherSecret));
       },
       "has a bad signature"},
      {"an older catalogue", [&] { Publish(Catalogue(2, false)); }, "is older"},
      {"no catalogue at all",
       [&] {
         host.Remove(Publishing::kCatalogue);
         host.Remove(Publishing::kSignature);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.serve();
    Restart();
    EXPECT_EQ(Levels(), 21u);
    if (*c.says) {
      EXPECT_TRUE(Logged(c.says));
    }
  }
  // Offline, from a storage that never had one: the built-in catalogue.
  RestartWith("http://127.0.0.1:1/");
  UntilMenu();
  EXPECT_EQ(Levels(), 20u);
  // Offline with the saved one: it holds.
  Publish(Catalogue(5, true));
  Restart();
  EXPECT_EQ(Levels(), 21u);
  host.Stop();
  Restart();
  EXPECT_EQ(Levels(), 21u);
}

// A bundle is taken only as published: one whose digest differs is refused and never saved;
// a saved one the server has since changed is fetched again, an unchanged one not, and the
// saved copy still plays when the new one cannot be had.
TEST_F(PublishedCatalogues, BundlesAreCheckedAgainstTheCatalogue) {
  Publish(Catalogue(2, false));
  // Level 7 as published, but other bytes served: a larger file passes the published size
  // and is cut off there, a smaller one has another digest. Refused, nothing saved.
  struct Case {
    const char* what;
    const char* served;
    const char* says;
  };
  const Case cases[] = {{"larger", "datalevel_8", "larger than the cap of"},
                        {"smaller", "datalevel_13", "level 7: the downloaded bundle is not the published one"}};
  Restart();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.Put("datalevel_7", ReadFile(content / c.served));
    StartLevel(7);
    ASSERT_TRUE(UntilPlayOrNotice());
    EXPECT_TRUE(At("LOADER/ABError")->activeSelf());
    EXPECT_TRUE(Logged(c.says));
    EXPECT_FALSE(Saved(7));
    EXPECT_FALSE(Files::Exists("datalevel_7.part"));
    Home();
  }

  StartLevel(5);
  ASSERT_TRUE(UntilPlayOrNotice());
  ASSERT_FALSE(At("LOADER/ABError")->activeSelf());
  Restart();
  StartLevel(5);
  ASSERT_TRUE(UntilPlayOrNotice());
  EXPECT_EQ(host.Requests("datalevel_5").size(), 1u) << "an unchanged bundle is not fetched again";

  // Level 5 republished with a changed chart: fetched again at its next play.
  ContentPackage five;
  std::string chart;
  std::vector<uint8_t> song;
  ASSERT_TRUE(five.Open(content / "datalevel_5"));
  ASSERT_TRUE(five.LoadText("level_5", chart) && five.LoadAudio("song_5", song));
  five.Close();
  chart += "\n";
  std::string error;
  ASSERT_TRUE(ZipWriter::WriteFile(content / "datalevel_5",
                                   {{"level_5", std::vector<uint8_t>(chart.begin(), chart.end()), true}, {"song_5", song, false}},
                                   error));
  Publish(Catalogue(3, false));
  Restart();
  // The server cannot give it now: the saved copy plays.
  host.Remove("datalevel_5");
  StartLevel(5);
  ASSERT_TRUE(UntilPlayOrNotice());
  EXPECT_FALSE(At("LOADER/ABError")->activeSelf());
  EXPECT_TRUE(Logged("the saved copy plays"));
  EXPECT_EQ(host.Requests("datalevel_5").size(), 2u);
  // It can again: fetched, and the saved file is the new one.
  host.PutDir(content.path());
  Restart();
  StartLevel(5);
  ASSERT_TRUE(UntilPlayOrNotice());
  EXPECT_FALSE(At("LOADER/ABError")->activeSelf());
  EXPECT_EQ(host.Requests("datalevel_5").size(), 3u);
  EXPECT_TRUE(ReadFile(Files::PathOf("datalevel_5")) == ReadFile(content / "datalevel_5"));
}

}  // namespace
}  // namespace tiles::testing
