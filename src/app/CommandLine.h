// CommandLine: the `tiles` program's options, a stable contract for scripts and tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tiles {

struct ScreenshotRequest {
  double time = 0;  // game seconds
  std::string file;
};

struct Options {
  bool headless = false;
  std::string device = "desktop";  // desktop | phone | phone-cutout | tablet
  std::string dataDir;             // empty: the build's data dir
  std::string storageDir;          // empty: the per-user app data dir
  std::string contentUrl;          // empty: the build's content dir as a file:// URL
  std::optional<unsigned long long> seed;
  bool fixedStep = false;
  std::string audio = "device";    // device | virtual | none
  std::string ads = "simulated";   // simulated | none | bypass | script:FILE
  std::string renderer = "auto";   // auto | gl | software: what a window draws with
  std::optional<int> playLevel;    // --play LEVEL:MODE
  int playMode = 1;
  std::string importFile;          // --import FILE: a recording made into a level of the player's own
  std::string autoplay;            // "" (off) | perfect | human | keys
  std::optional<int> audioOffset;  // --audio-offset MS, for this run
  std::string scriptFile;
  std::string eventsFile;
  std::vector<ScreenshotRequest> screenshots;
  std::optional<double> quitAfter;
  bool stats = false;          // frame-time statistics at exit
  bool drawAllFrames = false;  // headless: draw every frame, even those nothing captures
  bool verbose = false;        // debug log lines on the terminal too
  bool help = false;
  // The developer switches are taken (--ads bypass, --ads script:FILE, --autoplay, --play of
  // a locked mode). False in the player's build (`make package`): they would mint gold and
  // unlock modes in the player's real progress.
  bool developerSwitches = true;
  std::vector<std::string> warnings;  // one line each (an option given twice...), said as the run starts
};

// Parses argv. On a bad command line returns nullopt and sets `error` to a one-line reason,
// with a hint where one helps (the option meant, the form it takes).
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

const char* UsageText();

// The first developer switch the options give ("--ads bypass", "--ads script:FILE",
// "--autoplay"), or "" for none. `--play` of a locked mode is found once the store is read.
std::string DeveloperSwitchIn(const Options& options);
// Takes the developer switches out of the options, each said in a warning line, and turns the
// rest of them off (a locked mode's --play): the player's build on a web page, whose address
// is its command line and can come in any link, plays on as if they were not given.
void DropDeveloperSwitches(Options& options);

}  // namespace tiles
