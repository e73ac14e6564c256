// LevelCheck: whether a level can be played, checked once before anything of it is dealt.
//
// A level is its chart, its catalogue entry's song time and its song. The check reads the
// chart with the play field's real node height S (so a position that only overflows at the
// real size is caught) and refuses, each with one line naming the level and the fault:
//   - a chart the play field cannot read (SpawnNode::ReadChart says why);
//   - entries whose positions go back (the play deals them in chart order), and long tiles of
//     negative length (the content tools refuse both);
//   - a song time outside 1 s to 1 hour;
//   - a scroll faster than kMaxSpeed node heights a second, at which a tile can pass the
//     tap line between two frames;
//   - tiles running on more than kMaxRunOut seconds after the song's last entry (a long
//     tile longer than the song);
//   - a song whose length is far from its song time (more than a quarter, and 10 s, off).
// Shipped levels scroll 2 to 5 node heights a second and their songs run about 5 s past the
// catalogue time.
#pragma once

#include <string>
#include <vector>

#include "gameplay/InfoDataNode.h"

namespace tiles {

class AudioClip;

class LevelCheck {
 public:
  static constexpr float kMinSongTime = 1;       // seconds
  static constexpr float kMaxSongTime = 3600;    // seconds
  static constexpr float kMaxSpeed = 20;         // node heights a second, at pitch 1.0
  static constexpr float kMaxRunOut = 60;        // seconds past the last entry
  static constexpr double kSongSlackSeconds = 10;
  static constexpr double kSongSlackShare = 0.25;  // of the song time

  // Level `idLevel`'s chart text, song time (seconds) and song length (seconds; below 0:
  // not known, not checked), with node height `sizeNode`. On success `entries` holds the
  // chart; else false with one line in `error`.
  static bool Check(int idLevel, const std::string& chart, float timesong, double songSeconds, float sizeNode,
                    std::vector<InfoDataNode>& entries, std::string& error);

  // The same for a level about to be played: the song time from the level catalogue, the node
  // height from the play field (whose pool must exist), the length from `song`.
  static bool CheckForPlay(int idLevel, const std::string& chart, const AudioClip* song, std::string& error);
};

}  // namespace tiles
