// Autoplayer: the built-in player (`--autoplay=perfect|human|keys`).
//
// It plays through the input layer, as a finger or the mouse would: once a frame, before the
// input stage delivers the queue, it looks at the play field's pools and queues touches
// (touch devices) or mouse presses (desktop) where the nodes are. It never calls a node.
//
//   perfect  taps each node when its lower edge is half a node height below the tap line,
//            holds a long node until its fill is done, meets a double node with two fingers
//            in the same frame (with the mouse: one node after the other, as fast as a single
//            button allows); taps the start button when a play is ready
//   human    the same with timing noise (up to about half a node height either way, drawn
//            from the game's seeded generator) and an occasional node left alone
//   keys     perfect, with the desktop's lane keys D F J K instead of fingers or the mouse
//            (F on the start tile); the gold lap it taps as perfect does
//
// During the gold lap it taps the gold tiles as they come into view: perfect every tile
// present, human most of them. A full-screen ad it watches to the end, then taps its close
// button.
#pragma once

#include <string>

#include "platform/EngineReset.h"

namespace tiles {

class Autoplayer {
 public:
  enum class Style { Perfect, Human, Keys };

  struct Stats {
    int presses = 0;   // nodes pressed
    int skipped = 0;   // nodes left alone on purpose (human)
    int starts = 0;    // start button taps
    int goldTaps = 0;     // gold tiles tapped in gold laps
    int goldSkipped = 0;  // gold tiles left alone on purpose (human)
  };

  // "perfect", "human" or "keys" (also "" for perfect). False for any other name.
  static bool ParseStyle(const std::string& name, Style& out);

  // Registers the player as an input source for the rest of the run (Input::Reset drops it).
  // A player installed before lets go first, as Reset does.
  static void Install(Style style);
  // The player stops: it lets go of every finger, key and button it holds, through the input
  // layer (the releases reach the game in the next frame, as a lifted finger would), and
  // forgets its fingers and counts. A finger only forgotten would stay down in the input
  // layer for the rest of the run, and the next tap of that finger or the mouse would press
  // nothing.
  static void Reset();
  // A fresh world (its input layer reset too): forgets everything without a release.
  static void Forget();
  static inline const bool resetRegistered = (AddWorldReset(&Autoplayer::Forget), true);
  static const Stats& stats();

  // Chance of leaving a node alone in the human style.
  static constexpr float kHumanMissChance = 0.02f;
  // Chance of leaving a gold tile alone in the human style.
  static constexpr float kHumanGoldMissChance = 0.15f;
};

}  // namespace tiles
