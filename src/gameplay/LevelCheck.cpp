/*
 * Decides whether a level can be played and, if not, puts the reason in one line. CheckForPlay
 * gathers song time, node height and song length, then hands them to Check, which tests the
 * numbers, has the chart read into entries and runs the three helpers over them. Each helper
 * writes its reason to a shared string that Check prefixes with the level.
 */
#include "gameplay/LevelCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "content/DataManager.h"
#include "gameplay/SpawnNode.h"
#include "platform/audio/AudioClip.h"

namespace tiles {
namespace {

std::string SecondsText(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", s);
  return text;
}

// Positions in chart order never go back, and no long tile has a negative length (the
// content tools refuse both).
bool InOrder(const std::vector<InfoDataNode>& entries, std::string& why) {
  for (size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].longnode < 0) {
      why = "entry " + std::to_string(k) + " is a long tile of negative length";
      return false;
    }
    // Equal positions pass, so two tiles may start together.
    if (k > 0 && entries[k].posnode < entries[k - 1].posnode) {
      why = "entry " + std::to_string(k) + " starts before entry " + std::to_string(k - 1);
      return false;
    }
  }
  return true;
}

// The scroll is fast enough to end and slow enough that no tile jumps the tap line, and
// every tile leaves soon after the song's last entry.
bool ScrollSound(const std::vector<InfoDataNode>& entries, float timesong, float sizeNode, std::string& why) {
  const double last = entries.back().posnode;
  // Needs a non-empty list and non-zero divisors. With node height 400, last entry at 120000 and
  // 100 s, this is 120000 / 100 / 400 = 3.
  const double speed = last / timesong / sizeNode;  // node heights a second
  if (!(speed <= LevelCheck::kMaxSpeed)) {
    why = "the tiles would scroll " + std::to_string(speed) + " node heights a second, over the " +
          std::to_string(static_cast<int>(LevelCheck::kMaxSpeed)) + " at which they can be played";
    return false;
  }
  double reach = last;
  for (const InfoDataNode& e : entries) reach = std::max(reach, double(e.posnode) + e.longnode);
  const double runOut = (reach - last) / (speed * sizeNode);
  // Written as a negated <= so that NaN is refused too: if the last position is 0, speed is 0 and
  // the division gives infinity or NaN.
  if (!(runOut <= LevelCheck::kMaxRunOut)) {
    why = "a long tile runs on " + SecondsText(runOut) + " after the song's last entry";
    return false;
  }
  return true;
}

bool SongFits(float timesong, double songSeconds, std::string& why) {
  if (songSeconds < 0) return true;
  // The larger allowance wins: 10 s for a 20 s song, but 30 s for a 120 s one, which accepts 90 to
  // 150 s.
  const double slack = std::max(LevelCheck::kSongSlackSeconds, LevelCheck::kSongSlackShare * timesong);
  if (std::abs(songSeconds - timesong) <= slack) return true;
  why = "its song lasts " + SecondsText(songSeconds) + ", far from the catalogue's song time of " + SecondsText(timesong);
  return false;
}

}  // namespace

bool LevelCheck::Check(int idLevel, const std::string& chart, float timesong, double songSeconds, float sizeNode,
                       std::vector<InfoDataNode>& entries, std::string& error) {
  entries.clear();
  std::string why;
  bool sound = false;
  // Tested first because ScrollSound divides by the song time and the node height; NaN fails both
  // tests.
  if (!(timesong >= kMinSongTime && timesong <= kMaxSongTime)) {
    why = "the catalogue's song time " + SecondsText(timesong) + " is outside 1 s to 1 hour";
  } else if (!(sizeNode > 0)) {
    why = "the play field has no node height";
  } else if (SpawnNode::ReadChart(chart, sizeNode, entries, why)) {
    // The chain stops at the first failure, so why keeps that reason.
    sound = InOrder(entries, why) && ScrollSound(entries, timesong, sizeNode, why) && SongFits(timesong, songSeconds, why);
  } else {
    why = "the chart cannot be played: " + why;
  }
  if (sound) return true;
  // A refused level leaves no partly read chart with the caller.
  entries.clear();
  error = "level " + std::to_string(idLevel) + " is refused: " + why;
  return false;
}

bool LevelCheck::CheckForPlay(int idLevel, const std::string& chart, const AudioClip* song, std::string& error) {
  const InfoDataLevel* level = DataManager::LevelOf(idLevel);
  if (!level) {
    error = "level " + std::to_string(idLevel) + " is not in the level catalogue";
    return false;
  }
  if (!SpawnNode::instance || !SpawnNode::isLoadDone) {
    error = "level " + std::to_string(idLevel) + " cannot be checked: the play field is not built";
    return false;
  }
  std::vector<InfoDataNode> entries;
  // Without a song the length is -1, which SongFits accepts unchecked; the entries read here are
  // dropped.
  return Check(idLevel, chart, level->timesong, song ? song->length() : -1.0,
               SpawnNode::instance->_sizeNode, entries, error);
}

}  // namespace tiles
