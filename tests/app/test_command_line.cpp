// The command line is a contract scripts rely on: every option parses, bad ones are refused.
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using namespace tiles;

// Hands argument lists to ParseCommandLine in-process and checks the three things that come back:
// the parsed options, the warnings they carry, and the error text. A refused list gives a result
// that tests false and fills the caller's error string; an accepted one is read through the
// pointer-like result. Tables of cases cover refusals, hints, repeated options and address forms,
// and the last test passes a parsed result on to DropDeveloperSwitches, which changes it in place.
// The tests share no state, so their order does not matter.
TEST(CommandLine, ParsesEveryOption) {
  std::string error;
  auto o = ParseCommandLine({"--headless", "--device", "phone-cutout", "--data", "d", "--storage", "s",
                             "--content-url", "http://127.0.0.1:8000/", "--seed", "7", "--fixed-step",
                             "--audio", "virtual", "--ads", "script:ads.txt", "--play", "3:4", "--import", "my song.flac",
                             "--autoplay=human", "--script", "in.txt", "--events", "-",
                             "--screenshot", "2.5:a.png", "--screenshot", "4:b.png", "--quit-after", "10",
                             "--stats", "--draw-all-frames", "--audio-offset", "-120", "--verbose",
                             "--renderer", "software"},
                            error);
  // An assertion that stops the test, because the lines below read through the result, which a
  // refused parse leaves empty.
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->device, "phone-cutout");
  EXPECT_EQ(o->dataDir, "d");
  EXPECT_EQ(o->storageDir, "s");
  EXPECT_EQ(o->contentUrl, "http://127.0.0.1:8000/");
  EXPECT_EQ(o->seed, 7u);
  EXPECT_TRUE(o->fixedStep);
  EXPECT_EQ(o->audio, "virtual");
  EXPECT_EQ(o->ads, "script:ads.txt");
  EXPECT_EQ(o->renderer, "software");
  // One value fills two fields: "3:4" splits at the colon into level 3 and mode 4.
  EXPECT_EQ(o->playLevel, 3);
  EXPECT_EQ(o->playMode, 4);
  EXPECT_EQ(o->importFile, "my song.flac");
  EXPECT_EQ(o->autoplay, "human");
  EXPECT_EQ(o->scriptFile, "in.txt");
  EXPECT_EQ(o->eventsFile, "-");
  // Each --screenshot adds an entry in the order given, so "2.5:a.png" is entry 0 and "4:b.png"
  // entry 1.
  ASSERT_EQ(o->screenshots.size(), 2u);
  EXPECT_DOUBLE_EQ(o->screenshots[0].time, 2.5);
  EXPECT_EQ(o->screenshots[1].file, "b.png");
  EXPECT_EQ(o->quitAfter, 10.0);
  EXPECT_TRUE(o->stats);
  EXPECT_TRUE(o->drawAllFrames);
  EXPECT_EQ(o->audioOffset, -120);
  EXPECT_TRUE(o->verbose);
  // The two --screenshot uses above must not count as a repeated option, or a warning would show
  // up here.
  EXPECT_TRUE(o->warnings.empty());

  // The '=' form of --device must give the same as the two-word form above. The fields not set
  // here show their defaults, and a bare --autoplay stands for perfect.
  auto plain = ParseCommandLine({"--autoplay", "--device=tablet"}, error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->autoplay, "perfect");
  EXPECT_FALSE(plain->audioOffset);
  EXPECT_EQ(ParseCommandLine({"--autoplay=keys"}, error)->autoplay, "keys");
  EXPECT_EQ(plain->device, "tablet");
  EXPECT_FALSE(plain->stats);
  EXPECT_FALSE(plain->drawAllFrames);
  EXPECT_FALSE(plain->verbose);
  EXPECT_EQ(plain->renderer, "auto");
}

TEST(CommandLine, RefusesWhatItCannotUse) {
  // Each list fails for one reason of its own: "1:" has a time but no file, "0:1" a level below
  // the first, "--headless=yes" a value on a plain flag. "nan" is listed because the standard
  // number parsers accept it, so it has to be refused on purpose.
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},
      {"--device", "watch"},
      {"--seed", "-1"},
      {"--seed", "x"},
      {"--audio", "loud"},
      {"--ads", "script:"},
      {"--play", "1"},
      {"--play", "0:1"},
      {"--play", "1:x"},
      {"--autoplay=robot"},
      {"--screenshot", "abc"},
      {"--screenshot", "1:"},
      {"--quit-after", "nan"},
      {"--quit-after"},
      {"--headless=yes"},
      {"--audio-offset", "301"},
      {"--audio-offset", "ten"},
      {"--renderer", "vulkan"},
  };
  for (const auto& args : bad) {
    // Declared inside the loop so that a message left by one case cannot satisfy the check of the
    // next.
    std::string error;
    EXPECT_FALSE(ParseCommandLine(args, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

TEST(CommandLine, UsageTextNamesEveryOptionItParses) {
  const std::string usage = UsageText();
  for (const char* name : {"--headless", "--device", "--data", "--storage", "--content-url", "--seed",
                           "--fixed-step", "--audio", "--ads", "--play", "--autoplay", "--script",
                           "--events", "--screenshot", "--quit-after", "--audio-offset", "--renderer", "--verbose",
                           "--help"}) {
    // The two leading spaces tie the match to an indented entry of the usage text; a name
    // mentioned in a sentence after a single space does not count.
    EXPECT_NE(usage.find(std::string("  ") + name), std::string::npos) << name;
  }
  std::string error;
  EXPECT_TRUE(ParseCommandLine({"-h"}, error)->help);
}

// A refusal says what was meant where it can tell: the option a typo is near, the '=' an
// optional value needs, the value an option is missing.
TEST(CommandLine, RefusalsHintAtWhatWasMeant) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--autoplay", "human"}, "--autoplay takes its value after '=': --autoplay=human"},
      {{"--autoplai"}, "unknown option --autoplai (did you mean --autoplay?)"},
      {{"-headless"}, "unknown option -headless (did you mean --headless?)"},
      {{"--quit-afterr=3"}, "unknown option --quit-afterr=3 (did you mean --quit-after?)"},
      {{"--zzzzzz"}, "unknown option --zzzzzz"},
      {{"replay"}, "unexpected word replay (options start with --)"},
      {{"--seed", "--fixed-step"}, "option --seed needs a value before --fixed-step"},
      {{"--seed"}, "option --seed needs a value"},
      {{"--content-url", "build/content/"}, "--content-url needs an http://, https:// or file:// address, not build/content/"},
      {{"--content-url", "/srv/levels/"},
       "--content-url needs an http://, https:// or file:// address, not /srv/levels/ (for a dir: file:///srv/levels/)"},
      {{"--content-url", "file://srv/levels/"}, "--content-url file://srv/levels/ needs an absolute dir: file:///DIR/"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine(c.args, error)) << c.args[0];
    EXPECT_EQ(error, c.error);
  }
}

// The last use of an option holds; when the uses differ the run says which one, once.
TEST(CommandLine, ARepeatedOptionSaysWhichUseHolds) {
  // Uses are compared by value: --seed 4 given twice is silent, while phone then tablet warns. A
  // bare --autoplay has no value to quote, so its warning names the option itself. Repeated flags
  // and screenshots give no warning.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> warnings;
  } cases[] = {
      {{"--seed", "1", "--seed", "2"}, {"--seed given twice; the last (2) holds"}},
      {{"--audio-offset=10", "--audio-offset", "-20", "--audio-offset=30"},
       {"--audio-offset given 3 times; the last (30) holds"}},
      {{"--autoplay=keys", "--autoplay"}, {"--autoplay given twice; the last (--autoplay) holds"}},
      {{"--seed", "4", "--device", "phone", "--seed", "4", "--device", "tablet"},
       {"--device given twice; the last (tablet) holds"}},
      {{"--headless", "--headless", "--screenshot", "1:a.png", "--screenshot", "2:b.png"}, {}},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto o = ParseCommandLine(c.args, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->warnings, c.warnings) << c.args[0];
  }
  std::string error;
  // The table checks only the warnings; this checks that the values kept really are the last ones.
  const auto o = ParseCommandLine({"--seed", "1", "--seed", "2", "--autoplay=keys", "--autoplay"}, error);
  EXPECT_EQ(o->seed, 2u);
  EXPECT_EQ(o->autoplay, "perfect");
}

// Addresses and dirs are formed so that a name appended after "/" never doubles a slash.
TEST(CommandLine, ContentAddressesAndDirsEndInOneSlash) {
  const struct {
    const char* given;
    const char* used;
    bool warned;  // the closing "/" was added
  } cases[] = {
      {"file:///srv/levels/", "file:///srv/levels/", false},
      {"file:///srv//levels//", "file:///srv/levels/", false},
      {"file:////srv/levels", "file:///srv/levels/", true},
      {"file://localhost/srv/levels/", "file:///srv/levels/", false},
      {"http://127.0.0.1:8000/", "http://127.0.0.1:8000/", false},
      {"http://127.0.0.1:8000//", "http://127.0.0.1:8000/", false},
      {"https://cdn.example.org/levels", "https://cdn.example.org/levels/", true},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto o = ParseCommandLine({"--content-url", c.given}, error);
    ASSERT_TRUE(o) << c.given << ": " << error;
    EXPECT_EQ(o->contentUrl, c.used) << c.given;
    EXPECT_EQ(o->warnings.size(), c.warned ? 1u : 0u) << c.given;
  }
  std::string error;
  // Unlike a content address, a dir loses its closing slashes.
  EXPECT_EQ(ParseCommandLine({"--data", "/opt/tiles/data//"}, error)->dataDir, "/opt/tiles/data");
  // The root keeps its slash, since stripping it would leave an empty path.
  EXPECT_EQ(ParseCommandLine({"--data", "/"}, error)->dataDir, "/");
}

// The player's page drops the developer switches its address carries and plays without them,
// each said in a line; the other options stand.
TEST(CommandLine, ThePlayersPageDropsTheDeveloperSwitches) {
  std::string error;
  auto o = ParseCommandLine({"--play=1:1", "--autoplay", "--ads=bypass", "--seed=3"}, error);
  ASSERT_TRUE(o) << error;
  DropDeveloperSwitches(*o);
  EXPECT_EQ(DeveloperSwitchIn(*o), "");
  EXPECT_EQ(o->ads, "simulated");
  EXPECT_EQ(o->autoplay, "");
  EXPECT_FALSE(o->developerSwitches);
  // The ads line comes first although --autoplay was given earlier, so the order is not that of
  // the command line.
  EXPECT_EQ(o->warnings, (std::vector<std::string>{"--ads bypass is a developer switch; the player's build plays without it",
                                                   "--autoplay is a developer switch; the player's build plays without it"}));
  EXPECT_EQ(o->playLevel, 1);
  EXPECT_EQ(o->seed, 3u);
  // Scripted ads count as a developer switch just as bypass does, and fall back to the same
  // simulated network.
  o = ParseCommandLine({"--ads=script:/dev/null"}, error);
  DropDeveloperSwitches(*o);
  EXPECT_EQ(o->ads, "simulated");
}
