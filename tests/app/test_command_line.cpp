// The command line is a contract scripts rely on: every option parses, bad ones are refused.
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using namespace tiles;

TEST(CommandLine, ParsesEveryOption) {
  std::string error;
  auto o = ParseCommandLine({"--headless", "--device", "phone-cutout", "--data", "d", "--storage", "s",
                             "--content-url", "http://127.0.0.1:8000/", "--seed", "7", "--fixed-step",
                             "--audio", "virtual", "--ads", "script:ads.txt", "--play", "3:4",
                             "--autoplay=human", "--script", "in.txt", "--events", "-",
                             "--screenshot", "2.5:a.png", "--screenshot", "4:b.png", "--quit-after", "10",
                             "--stats", "--draw-all-frames", "--audio-offset", "-120"},
                            error);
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
  EXPECT_EQ(o->playLevel, 3);
  EXPECT_EQ(o->playMode, 4);
  EXPECT_EQ(o->autoplay, "human");
  EXPECT_EQ(o->scriptFile, "in.txt");
  EXPECT_EQ(o->eventsFile, "-");
  ASSERT_EQ(o->screenshots.size(), 2u);
  EXPECT_DOUBLE_EQ(o->screenshots[0].time, 2.5);
  EXPECT_EQ(o->screenshots[1].file, "b.png");
  EXPECT_EQ(o->quitAfter, 10.0);
  EXPECT_TRUE(o->stats);
  EXPECT_TRUE(o->drawAllFrames);
  EXPECT_EQ(o->audioOffset, -120);

  auto plain = ParseCommandLine({"--autoplay", "--device=tablet"}, error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->autoplay, "perfect");
  EXPECT_FALSE(plain->audioOffset);
  EXPECT_EQ(ParseCommandLine({"--autoplay=keys"}, error)->autoplay, "keys");
  EXPECT_EQ(plain->device, "tablet");
  EXPECT_FALSE(plain->stats);
  EXPECT_FALSE(plain->drawAllFrames);
}

TEST(CommandLine, RefusesWhatItCannotUse) {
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
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine(args, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

TEST(CommandLine, UsageTextNamesEveryOptionItParses) {
  const std::string usage = UsageText();
  for (const char* name : {"--headless", "--device", "--data", "--storage", "--content-url", "--seed",
                           "--fixed-step", "--audio", "--ads", "--play", "--autoplay", "--script",
                           "--events", "--screenshot", "--quit-after", "--audio-offset", "--help"}) {
    EXPECT_NE(usage.find(std::string("  ") + name), std::string::npos) << name;
  }
  std::string error;
  EXPECT_TRUE(ParseCommandLine({"-h"}, error)->help);
}
