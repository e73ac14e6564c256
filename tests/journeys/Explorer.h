// The journey explorer: whole runs of the game from boot along random roads, as a player of
// many minds would take them, checking after every step what a player relies on.
//
// A journey boots the "GamePlay" screen set on a fresh private dir (fixed step, virtual audio,
// a seeded generator) and then, step by step, does one thing a player does: a tab, a
// favourite, a level's row (built in, or downloaded from a real server on 127.0.0.1 that
// sometimes fails, stalls or trickles), a mode bought with gold or an ad, a play won by the
// built-in player, lost by random taps, continued by an ad or declined, Replay and Home, the
// gift box, the settings and rate panels, Escape and Enter, the window minimised and brought
// back, a recording dropped on the window and made into a level of the player's own (listened
// to, cancelled, refused, played, deleted), and now and then the app killed and started again
// on the same storage. The ads are a
// scripted network whose every outcome (loaded, failed to load, failed to show, closed before
// the reward, earned, earned twice) the seed draws, or the default simulated network.
//
// The invariants (Explorer.cpp, "checks"):
//   stranded   from any screen some input leads back to the menu within a bounded time
//   plays      every play ends at most once (one end screen, or the pause panel's Home or
//              Restart), a won play is never lost, and a won play's stars and gold are never
//              lost: it has its end screen, or, left from its gold lap by the pause, is kept
//              (its `end` by the pause) once
//   gold       the balance is its start plus every credited reward minus every purchase, each
//              reward paid at most once per ask and none lost once the menu settles, never
//              negative, the store's figure, and the same after a restart
//   progress   three-star results and unlocked modes in the store are never lost, and the
//              menu's rank markers, favourites and balance show what the store holds
//   bundles    nothing is saved from a failed download; a saved bundle is the one served, and
//              a level whose bundle is saved plays without a download
//   mine       the player's own levels on disk, in their list and in the menu are the same
//              ones: an import cancelled, refused or killed mid-analysis leaves nothing behind
//   replay     the same seed gives the same event log (JourneySettings::checkReplay), where
//              the journey's downloads wait within their frames (a quarter of the journeys
//              let them run on the wall clock instead, so the player can leave one mid-way;
//              and those that import a recording, whose analysis runs on its own thread)
//
// A broken invariant ends the journey; the report names the seed and the road, so
// `explore --seed N` plays it again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tiles::testing {
class BundleServer;
}

namespace tiles::journeys {


struct JourneyReport {
  uint64_t seed = 0;
  bool ok = true;
  bool deterministic = true;      // false: its downloads ran on the wall clock
  std::string failure;            // the invariant broken, and how
  std::vector<std::string> road;  // the steps taken, "t=GAME-SECONDS what"
  std::string eventLog;           // the run's events, one JSON object a line
  int plays = 0;                  // plays that reached their end screen
  std::map<std::string, int> seen;  // what the roads met: "end", "download fail", "screen pause"...
  int downloads = 0;              // downloads asked of the server
  double gameSeconds = 0;

  // The seed, the failure and the road (of a journey that held too, when asked), for a person.
  std::string Describe(bool withRoad = false) const;
};

struct JourneySettings {
  int steps = 60;                 // the player's steps, before the way home at the end
  double maxGameSeconds = 900;    // a journey stops taking steps after this much game time
  bool checkReplay = false;       // run it twice and compare the event logs
};

// Runs journeys one after another in this process, on one content server and one scratch dir.
class Explorer {
 public:
  Explorer();
  ~Explorer();
  Explorer(const Explorer&) = delete;
  Explorer& operator=(const Explorer&) = delete;

  JourneyReport Run(uint64_t seed, const JourneySettings& settings);

 private:
  std::unique_ptr<testing::BundleServer> server_;
  std::string scratch_;
  std::string recordings_;  // the files the journeys drop on the window
};

}  // namespace tiles::journeys
