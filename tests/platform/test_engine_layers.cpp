// The engine's folders are layers: each includes only the layers below it, only the engine
// includes the system libraries, and its README indexes every public header.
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

// The tests read the source text itself when they run, so the tree at TILES_SOURCE_DIR has to be
// there on the machine that runs them.
const fs::path kSrc = fs::path(TILES_SOURCE_DIR) / "src";

// A file that cannot be opened reads as an empty string, not as an error; an absent README would
// show up as public headers missing from it.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The folder of a path under src/platform ("core", "render"... or "" for the top).
std::string LayerOf(const std::string& relative) {
  // "scene/Text.h" gives "scene"; "FrameLoop.h" has no slash and gives "", the key of the top
  // layer in kMayUse.
  const size_t slash = relative.find('/');
  return slash == std::string::npos ? "" : relative.substr(0, slash);
}

// What each layer may include besides itself.
const std::map<std::string, std::set<std::string>> kMayUse = {
    {"core", {}},
    {"io", {"core"}},
    {"scene", {"core"}},
    {"input", {"core", "scene"}},
    {"audio", {"core", "scene"}},
    {"anim", {"core", "scene", "input"}},
    {"render", {"core", "scene", "input", "io"}},
    {"ads", {"core", "scene", "input", "io", "render"}},
    {"", {"core", "io", "scene", "input", "audio", "anim", "render", "ads"}},
};

template <class Fn>
void ForEachSource(const fs::path& dir, Fn fn) {
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const auto ext = entry.path().extension();
    if (ext == ".h" || ext == ".cpp") fn(entry.path());
  }
}

TEST(EngineLayers, EachLayerIncludesOnlyTheLayersBelowIt) {
  const std::regex include(R"re(#include "platform/([^"]+)")re");
  ForEachSource(kSrc / "platform", [&](const fs::path& file) {
    const std::string from = LayerOf(fs::relative(file, kSrc / "platform").generic_string());
    // A failed assertion leaves just this call of the lambda, so the remaining files are still
    // checked, and kMayUse.at(from) below cannot throw on an unknown folder.
    ASSERT_TRUE(kMayUse.count(from)) << "a folder outside the layer order: " << file;
    const std::string text = ReadAll(file);
    for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it) {
      const std::string to = LayerOf((*it)[1]);
      // No lower layer lists "", so a file in render/ that includes "platform/FrameLoop.h" fails
      // here.
      EXPECT_TRUE(to == from || kMayUse.at(from).count(to))
          << file.generic_string() << " (" << from << ") includes " << (*it)[1];
    }
  });
}

TEST(EngineLayers, OnlyTheEngineIncludesTheSystemLibraries) {
  const std::regex library(R"re(#include\s*<(SDL|AL/|al\.h|alc\.h|curl/|zip\.h|sqlite3|sndfile|sodium|aubio/))re");
  for (const char* game : {"gameplay", "scoring", "endofplay", "content", "flow", "menus", "audio", "ads", "services", "app"}) {
    // recursive_directory_iterator throws on a folder that does not exist.
    if (!fs::exists(kSrc / game)) continue;
    ForEachSource(kSrc / game, [&](const fs::path& file) {
      EXPECT_FALSE(std::regex_search(ReadAll(file), library)) << file.generic_string();
    });
  }
}

TEST(EngineLayers, TheReadmeIndexesEveryPublicHeader) {
  const std::string readme = ReadAll(kSrc / "platform" / "README.md");
  ForEachSource(kSrc / "platform", [&](const fs::path& file) {
    if (file.extension() != ".h") return;
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    // A header opts out of the index with this phrase, which counts on its first line only.
    if (first.find(" (engine internals): ") != std::string::npos) return;
    // The backticks are part of the search, so an entry for UiInput.h does not pass for Input.h.
    EXPECT_NE(readme.find("`" + file.filename().string() + "`"), std::string::npos)
        << file.filename() << " is missing from src/platform/README.md";
  });
}

}  // namespace
