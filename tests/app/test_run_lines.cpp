// What the built game says on the terminal, run as a player runs it: a refused command line or
// a start-up error (a failed level download too) is one line and nothing after it; warnings (an
// option given twice, a content address without its closing "/") are one line each and the run
// goes on; the sound libraries' own lines never reach the terminal raw; a --storage that cannot
// be a dir is said once and the run plays without saving; debug lines reach the terminal only
// with --verbose.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace tiles {
namespace {

struct Ran {
  int exitCode = -1;
  std::vector<std::string> lines;  // standard error
  std::vector<nlohmann::json> events;
};

std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (const char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// `env` goes before the binary ("VAR=value", "-u VAR"); the events land in dir/events.jsonl.
Ran RunTiles(const testing::TempDir& dir, const std::vector<std::string>& args, const std::string& env = "") {
  const std::string err = dir / "stderr.txt", events = dir / "events.jsonl";
  std::filesystem::remove(events);
  std::string command = "env " + env + " " TILES_BINARY_DIR "/tiles";
  for (const std::string& arg : args) command += " " + Quoted(arg);
  command += " 2>" + Quoted(err) + " >/dev/null";
  const int status = std::system(command.c_str());
  Ran ran;
  ran.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(err);
  for (std::string line; std::getline(in, line);) ran.lines.push_back(line);
  std::ifstream ev(events);
  for (std::string line; std::getline(ev, line);) ran.events.push_back(nlohmann::json::parse(line));
  return ran;
}

// A short silent run of its own dir, with the case's words (which replace the run's own).
std::vector<std::string> Quiet(const testing::TempDir& dir, std::vector<std::string> extra) {
  const std::vector<std::pair<std::string, std::string>> base = {
      {"--headless", ""}, {"--fixed-step", ""}, {"--audio", "virtual"}, {"--ads", "none"},
      {"--seed", "3"},    {"--storage", dir / "store"}, {"--quit-after", "3"}};
  std::vector<std::string> args;
  for (const auto& [name, value] : base) {
    if (std::find(extra.begin(), extra.end(), name) != extra.end()) continue;
    args.push_back(name);
    if (!value.empty()) args.push_back(value);
  }
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

int Count(const std::vector<std::string>& lines, const std::string& fragment) {
  int n = 0;
  for (const auto& l : lines) n += l.find(fragment) != std::string::npos;
  return n;
}

TEST(RunLines, EachRefusalOrWarningIsOneLineWithItsExitCode) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string line;  // the one line on the terminal contains this (paths formed without "//")
  } cases[] = {
      {{"--bogus"}, 2, "unknown option --bogus"},
      {{"--autoplai"}, 2, "(did you mean --autoplay?)"},
      {{"--autoplay", "human"}, 2, "--autoplay takes its value after '=': --autoplay=human"},
      {{"--seed", "--fixed-step"}, 2, "--seed needs a value before --fixed-step"},
      {{"human"}, 2, "unexpected word human"},
      {{"--content-url", "/srv/levels/"}, 2, "(for a dir: file:///srv/levels/)"},
      {{"--content-url", "file://srv/levels/"}, 2, "needs an absolute dir"},
      {{"--data", "/nonexistent-tiles-data/"}, 1, "start-up error: missing font file /nonexistent-tiles-data/fonts/"},
      {{"--play", "99:1"}, 1, "start-up error: level 99 is not in the level catalogue"},
      {{"--play", "1:9"}, 1, "start-up error: mode 9 does not exist"},
      {{"--play", "2:1", "--content-url", "file:///nonexistent-tiles/"}, 1,
       "start-up error: level 2: the download of datalevel_2 failed: "},
      {{"--ads", "script:/nonexistent-tiles/ads.txt"}, 1, "start-up error: ad script /nonexistent-tiles/ads.txt"},
      {{"--script", "/nonexistent-tiles/in.txt"}, 1, "start-up error: /nonexistent-tiles/in.txt"},
      // Files named here are read up to a limit, and never a dir: an endless one is refused.
      {{"--script", "/dev/zero"}, 1, "start-up error: /dev/zero: is larger than 4194304 bytes"},
      {{"--script", "/"}, 1, "start-up error: /: is a directory"},
      {{"--ads", "script:/dev/zero"}, 1, "start-up error: ad script /dev/zero: is larger than 1048576 bytes"},
      {{"--ads", "script:/"}, 1, "start-up error: ad script /: is a directory"},
      {{"--events", "/nonexistent-tiles/events.jsonl"}, 1, "cannot open the event log"},
      {{"--events", "/dev/full"}, 0, "event log /dev/full: a write failed (No space left on device)"},
      {{"--seed", "1", "--seed", "5"}, 0, "--seed given twice; the last (5) holds"},
      {{"--device", "phone", "--device=tablet", "--device", "tablet"}, 0, "--device given 3 times; the last (tablet) holds"},
      {{"--content-url", "file:///srv//levels"}, 0,
       "--content-url file:///srv//levels does not end in \"/\"; using file:///srv/levels/"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const Ran ran = RunTiles(dir, Quiet(dir, c.args));
    const std::string what = c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(ran.exitCode, c.exitCode) << what << "\n" << Joined(ran.lines);
    ASSERT_EQ(ran.lines.size(), 1u) << what << "\n" << Joined(ran.lines);
    EXPECT_NE(ran.lines[0].find(c.line), std::string::npos) << ran.lines[0];
  }
}

// A data dir with its font but no screen sets is no game's data: a start-up error, not an empty
// window.
TEST(RunLines, ADataDirWithoutScreenSetsIsAStartUpError) {
  testing::TempDir dir;
  const std::string data = dir / "data";
  std::filesystem::create_directories(data + "/layout");
  std::filesystem::create_directory_symlink(TILES_BINARY_DIR "/data/fonts", data + "/fonts");
  const Ran ran = RunTiles(dir, Quiet(dir, {"--data", data}));
  EXPECT_EQ(ran.exitCode, 1);
  ASSERT_EQ(ran.lines.size(), 1u) << Joined(ran.lines);
  EXPECT_NE(ran.lines[0].find("start-up error: no screen sets (Boot or Demo) in " + data + "/layout"), std::string::npos)
      << ran.lines[0];
}

// Without a sound device ALSA and OpenAL Soft write lines of their own; the game says one.
// OpenAL Soft is pointed at an ALSA device that does not exist, so every machine fails alike.
TEST(RunLines, TheSoundLibrariesLinesBecomeTheGamesOneLine) {
  testing::TempDir dir;
  const std::string conf = dir / "alsoft.conf";
  std::ofstream(conf) << "[alsa]\ndevice = tiles_no_such_pcm\n";
  const std::string env = "-u ALSOFT_LOGLEVEL -u ALSOFT_LOGFILE ALSOFT_DRIVERS=alsa ALSOFT_CONF=" + Quoted(conf);
  for (const bool verbose : {false, true}) {
    std::vector<std::string> args = {"--headless", "--fixed-step", "--audio", "device", "--ads", "none",
                                     "--storage", dir / "store", "--events", dir / "events.jsonl", "--quit-after", "0.2"};
    if (verbose) args.push_back("--verbose");
    const Ran ran = RunTiles(dir, args, env);
    EXPECT_EQ(ran.exitCode, 0);
    EXPECT_EQ(Count(ran.lines, "ALSA lib"), 0) << Joined(ran.lines);
    EXPECT_EQ(Count(ran.lines, "AL lib"), 0) << Joined(ran.lines);
    ASSERT_EQ(Count(ran.lines, "audio: no sound device"), 1) << Joined(ran.lines);
    EXPECT_EQ(Count(ran.lines, "audio: no sound device (ALSA: Unknown PCM tiles_no_such_pcm); playing silent"), 1)
        << Joined(ran.lines);
    if (verbose) {
      EXPECT_GT(Count(ran.lines, "tiles: alsa: "), 0) << Joined(ran.lines);
    } else {
      EXPECT_EQ(ran.lines.size(), 1u) << Joined(ran.lines);
    }
    // The detail is in the event log either way, as debug lines.
    int alsa = 0, openAl = 0;
    for (const auto& e : ran.events) {
      if (e["ev"] != "log" || e["level"] != "debug") continue;
      const std::string line = e["line"];
      alsa += line.rfind("alsa: ", 0) == 0;
      openAl += line.rfind("openal: ", 0) == 0 && line.find("tiles_no_such_pcm") != std::string::npos;
    }
    EXPECT_GT(alsa, 0);
    EXPECT_GT(openAl, 0);
  }
}

// A --storage that cannot be a dir: one line, then the whole play without saving, exit 0.
TEST(RunLines, AStorageThatCannotBeADirIsSaidOnceAndThePlayGoesOnUnsaved) {
  testing::TempDir dir;
  const std::string file = dir / "a-file";
  testing::WriteFile(file, "in the way");
  const std::string locked = dir / "locked";
  std::filesystem::create_directory(locked);
  ::chmod(locked.c_str(), 0500);
  struct Case {
    std::string storage;
    std::string why;
  } cases[] = {{file, "Not a directory"},
               {file + "/store", "Not a directory"},
               // No permission: root writes anywhere but in the kernel's own dirs.
               ::geteuid() == 0 ? Case{"/sys/tiles-store", "Operation not permitted"}
                                : Case{locked + "/store", "Permission denied"}};
  for (const Case& c : cases) {
    const Ran ran = RunTiles(dir, {"--headless", "--fixed-step", "--audio", "virtual", "--ads", "none", "--seed", "2",
                                   "--storage", c.storage, "--play", "1:1", "--autoplay", "--events",
                                   dir / "events.jsonl", "--quit-after", "20"});
    EXPECT_EQ(ran.exitCode, 0) << c.storage << "\n" << Joined(ran.lines);
    ASSERT_EQ(ran.lines.size(), 1u) << c.storage << "\n" << Joined(ran.lines);
    EXPECT_EQ(ran.lines[0], "tiles: storage: " + c.storage + " cannot be a directory (" + c.why +
                                "); playing without saving");
    int judged = 0;
    for (const auto& e : ran.events) judged += e["ev"] == "judge";
    EXPECT_GT(judged, 20) << c.storage;  // the play went on
  }
  ::chmod(locked.c_str(), 0700);
  EXPECT_TRUE(std::filesystem::is_empty(locked));
  EXPECT_EQ(testing::ReadFile(file), "in the way");
  std::vector<std::string> names = dir.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a-file", "events.jsonl", "locked", "stderr.txt"}));
}

// Debug lines are in the event log always, on the terminal with --verbose only; warnings
// reach the terminal either way.
TEST(RunLines, DebugLinesReachTheTerminalOnlyWhenVerbose) {
  for (const bool verbose : {false, true}) {
    testing::TempDir dir;
    std::vector<std::string> args = Quiet(dir, {"--events", dir / "events.jsonl", "--seed", "1", "--seed", "9"});
    if (verbose) args.push_back("--verbose");
    const Ran ran = RunTiles(dir, args);
    EXPECT_EQ(ran.exitCode, 0);
    EXPECT_EQ(Count(ran.lines, "tiles: --seed given twice; the last (9) holds"), 1) << Joined(ran.lines);
    EXPECT_EQ(Count(ran.lines, "tiles: layout: screen set Boot loaded"), verbose ? 1 : 0) << Joined(ran.lines);
    EXPECT_EQ(Count(ran.lines, "tiles: done after"), verbose ? 1 : 0) << Joined(ran.lines);
    if (!verbose) {
      EXPECT_EQ(ran.lines.size(), 1u) << Joined(ran.lines);
    }
    std::vector<std::string> levels;
    for (const auto& e : ran.events) {
      if (e["ev"] == "log" && e["line"] == "layout: screen set Boot loaded") levels.push_back(e["level"]);
      if (e["ev"] == "log" && e["line"] == "--seed given twice; the last (9) holds") levels.push_back(e["level"]);
    }
    EXPECT_EQ(levels, (std::vector<std::string>{"warning", "debug"}));
  }
}

}  // namespace
}  // namespace tiles
