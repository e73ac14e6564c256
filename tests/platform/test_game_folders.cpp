// The game's folders call each other along a map: each folder lists the folders it may
// include, each arrow with its reason in a word. A new call between folders fails here until
// someone adds its arrow on purpose; an arrow no file uses any more fails too, so the map
// stays the one docs/architecture.md draws. app/ wires them all and no folder includes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kSrc = fs::path(TILES_SOURCE_DIR) / "src";

// Who may include whom, and why. The screen flow (flow/) drives the screens from above; the
// screens call it back to ask for the next step ("handover", "home", "loaded").
const std::map<std::string, std::map<std::string, std::string>> kMap = {
    {"content", {{"services", "notice"}}},
    {"audio", {}},
    {"gameplay",
     {{"ads", "hearts"}, {"audio", "sound"}, {"content", "catalogue"}, {"flow", "loaded"}, {"scoring", "judgement"}}},
    {"scoring", {{"audio", "sound"}, {"endofplay", "ending"}, {"gameplay", "field"}, {"services", "cutout"}}},
    {"endofplay",
     {{"ads", "rewards"},
      {"audio", "sound"},
      {"content", "progress"},
      {"flow", "home"},
      {"gameplay", "continue"},
      {"scoring", "score"},
      {"services", "cutout"}}},
    {"menus",
     {{"ads", "unlock"}, {"audio", "sound"}, {"content", "progress"}, {"flow", "handover"}, {"services", "cutout"}}},
    {"services", {{"ads", "banner"}, {"audio", "settings"}}},
    {"ads",
     {{"audio", "music"},
      {"endofplay", "rewards"},
      {"flow", "startup"},
      {"gameplay", "hearts"},
      {"menus", "unlock"},
      {"services", "notice"}}},
    {"flow",
     {{"ads", "gold"},
      {"audio", "music"},
      {"content", "progress"},
      {"endofplay", "endscreen"},
      {"gameplay", "play"},
      {"menus", "menu"},
      {"services", "panels"}}},
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every include of another folder of src/ (platform/ aside) from the game folder `from`, with
// the file that makes it: "menus" -> {"src/menus/InfoMode.cpp", ...}.
std::map<std::string, std::set<std::string>> ArrowsFrom(const std::string& from) {
  const std::regex include(R"re(#include "([a-z]+)/[^"]+")re");
  std::map<std::string, std::set<std::string>> arrows;
  for (const auto& entry : fs::directory_iterator(kSrc / from)) {
    const std::string text = ReadAll(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it) {
      const std::string to = (*it)[1];
      if (to != from && to != "platform") arrows[to].insert(fs::relative(entry.path(), kSrc).generic_string());
    }
  }
  return arrows;
}

TEST(GameFolders, EveryGameFolderIsOnTheMap) {
  for (const auto& entry : fs::directory_iterator(kSrc)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory() || name == "platform" || name == "app") continue;
    EXPECT_TRUE(kMap.count(name)) << "src/" << name << "/ is a game folder the map of tests/platform/"
                                  << "test_game_folders.cpp leaves out";
  }
}

TEST(GameFolders, EveryIncludeBetweenGameFoldersIsAnArrowOfTheMap) {
  for (const auto& [from, allowed] : kMap) {
    for (const auto& [to, files] : ArrowsFrom(from)) {
      EXPECT_TRUE(allowed.count(to)) << from << " -> " << to << " is not on the map (" << *files.begin()
                                     << "): add the arrow with its reason if the call is meant";
    }
  }
}

TEST(GameFolders, EveryArrowOfTheMapIsUsed) {
  for (const auto& [from, allowed] : kMap) {
    const auto arrows = ArrowsFrom(from);
    for (const auto& [to, reason] : allowed) {
      EXPECT_TRUE(arrows.count(to)) << from << " -> " << to << " (" << reason
                                    << ") is on the map but no file of " << from << "/ includes " << to << "/";
    }
  }
}

}  // namespace
