// The game's own run: the content server given on the command line replaces the built-in one.
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "content/TempDir.h"
#include "platform/core/Log.h"
#include "services/AppLinks.h"
#include "services/GameManager.h"

namespace tiles {
namespace {

int RunWithContent(const std::string& contentUrl, const std::string& storage) {
  std::string error;
  std::vector<std::string> args = {"--headless", "--fixed-step", "--audio", "none", "--storage", storage,
                                   "--quit-after", "0.1"};
  if (!contentUrl.empty()) args.insert(args.end(), {"--content-url", contentUrl});
  const auto options = ParseCommandLine(args, error);
  EXPECT_TRUE(options) << error;
  return options ? RunGame(*options) : -1;
}

TEST(GameRun, ContentUrlReplacesTheBuiltInServerAndGetsItsClosingSlash) {
  Log::SetEcho(false);
  testing::TempDir storage;
  EXPECT_EQ(std::string(GameManager::urlABN), applinks::kContentServer);
  struct Case {
    const char* given;
    const char* used;
  } cases[] = {{"http://127.0.0.1:8000/", "http://127.0.0.1:8000/"},
               {"https://cdn.example.org/levels", "https://cdn.example.org/levels/"}};
  for (const Case& c : cases) {
    ASSERT_EQ(RunWithContent(c.given, storage.path()), 0);
    EXPECT_EQ(GameManager::urlABN, c.used);
  }
  EXPECT_TRUE(Log::Contains("does not end in"));
}

}  // namespace
}  // namespace tiles
