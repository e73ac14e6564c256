#include "content/RecordingImportChart.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioAnalyser.h"

namespace tiles {

namespace {

using Tile = RecordingImport::Tile;
using Difficulty = RecordingImport::Difficulty;

constexpr double kMinRowSeconds = 1.0 / 6;  // at most six rows a second scroll past
constexpr double kMaxRowSeconds = 0.5;
constexpr double kGridSlack = 0.025;        // seconds: an onset this near a grid point is on it
constexpr double kSteadyBeat = 0.08;        // a beat this near the usual length keeps the grid
constexpr double kPitchChange = 0.6;        // semitones
constexpr double kMinSalience = 1.5;        // dB of rise (or its worth in pitch change)
constexpr double kHeldBeats = 1.5;          // a note held this long (and two rows) is a long tile
constexpr double kHeldDrop = 18;            // dB under its attack a held note may fade
constexpr double kPitchedConfidence = 0.7;
constexpr size_t kTilesPerDouble = 10;      // at most one double tile in this many
constexpr double kDoubleShare = 0.08;       // of the strongest tiles, the ones that may be doubled

struct Candidate {
  double time = 0;
  double salience = 0;
  bool onBeat = false;
  int pitch = 0;
};

// The analyser's frames looked up by time.
class Frames {
 public:
  explicit Frames(const AudioAnalyser& heard)
      : frames_(heard.frames()), hop_(static_cast<double>(AudioAnalyser::kFrameHop) / heard.sampleRate()) {}

  float MaxLoudness(double from, double to) const { return Fold(from, to, -120.0f, [](float a, float b) { return std::max(a, b); }); }
  float MinLoudness(double from, double to) const { return Fold(from, to, 0.0f, [](float a, float b) { return std::min(a, b); }); }

  // The median pitch of the clearly pitched frames between the times; 0 when none is.
  float Pitch(double from, double to) const {
    std::vector<float> pitches;
    for (size_t k = Index(from); k < Index(to) + 1 && k < frames_.size(); ++k) {
      if (frames_[k].pitch > 0 && frames_[k].confidence >= kPitchedConfidence) pitches.push_back(frames_[k].pitch);
    }
    if (pitches.empty()) return 0;
    std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
    return pitches[pitches.size() / 2];
  }

  // How long after `time` the pitch `pitch` goes on sounding, no quieter than `floor` dB.
  double HeldFor(double time, float pitch, float floor) const {
    double held = 0;
    int unclear = 0;
    for (size_t k = Index(time) + 2; k < frames_.size(); ++k) {
      const AudioAnalyser::Frame& f = frames_[k];
      if (f.loudness < floor) break;
      const bool same = f.confidence >= kPitchedConfidence && std::fabs(f.pitch - pitch) < 0.7f;
      if (!same && ++unclear > 4) break;
      if (same) unclear = 0, held = f.time - time;
    }
    return held;
  }

 private:
  size_t Index(double time) const { return static_cast<size_t>(std::max(0.0, time / hop_)); }

  template <typename F>
  float Fold(double from, double to, float start, F f) const {
    float value = start;
    for (size_t k = Index(from); k <= Index(to) && k < frames_.size(); ++k) value = f(value, frames_[k].loudness);
    return value;
  }

  const std::vector<AudioAnalyser::Frame>& frames_;
  double hop_;
};

// The beats between the times, and the tempo they keep most (the median of their steps).
std::vector<double> Beats(const AudioAnalyser& heard, double begin, double end, double& tempo) {
  std::vector<double> beats, steps;
  for (const AudioAnalyser::Beat& b : heard.beats()) {
    if (b.time >= begin && b.time <= end) beats.push_back(b.time);
  }
  for (size_t k = 1; k < beats.size(); ++k) steps.push_back(beats[k] - beats[k - 1]);
  tempo = 0;
  if (steps.size() < 4) return {};
  std::vector<double> sorted = steps;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  tempo = 60 / sorted[sorted.size() / 2];
  return beats;
}

// The grid: every beat and the half-way point between two beats, where the two keep a steady
// step (near the usual one); the music is free elsewhere.
std::vector<double> Grid(const std::vector<double>& beats, double tempo) {
  std::vector<double> grid;
  const double usual = tempo > 0 ? 60 / tempo : 0;
  for (size_t k = 1; k < beats.size(); ++k) {
    const double step = beats[k] - beats[k - 1];
    if (std::fabs(step - usual) > kSteadyBeat * usual) continue;
    grid.push_back(beats[k - 1]);
    grid.push_back(beats[k - 1] + step / 2);
  }
  std::sort(grid.begin(), grid.end());
  return grid;
}

bool Near(const std::vector<double>& points, double time, double slack) {
  const auto after = std::lower_bound(points.begin(), points.end(), time);
  return (after != points.end() && *after - time <= slack) || (after != points.begin() && time - *(after - 1) <= slack);
}

// One node height: a beat for an easy level, half a beat else, kept between six rows a
// second and two (a grid step doubled or halved until it fits).
double RowSeconds(double tempo, Difficulty difficulty) {
  const double beat = tempo > 0 ? 60 / tempo : 0.5;
  double row = difficulty == Difficulty::Easy ? beat : beat / 2;
  while (row < kMinRowSeconds) row *= 2;
  while (row > kMaxRowSeconds) row /= 2;
  return row;
}

std::vector<Candidate> Candidates(const AudioAnalyser& heard, const Frames& frames, const std::vector<double>& grid,
                                  double begin, double end) {
  std::vector<Candidate> candidates;
  for (double t : heard.onsets()) {
    if (t < begin || t > end) continue;
    Candidate c;
    c.time = t;
    const float rise = frames.MaxLoudness(t, t + 0.04) - frames.MinLoudness(t - 0.06, t - 0.005);
    const float before = frames.Pitch(t - 0.08, t - 0.01), after = frames.Pitch(t + 0.015, t + 0.08);
    const bool changed = after > 0 && (before == 0 || std::fabs(after - before) >= kPitchChange);
    c.onBeat = Near(grid, t, kGridSlack);
    c.salience = std::max(0.0f, rise) + (changed ? 6.0 : 0.0) + (c.onBeat ? 2.0 : 0.0);
    c.pitch = static_cast<int>(std::lround(after));
    if (c.salience >= kMinSalience) candidates.push_back(c);
  }
  return candidates;
}

// The touches already taken in any window of the density's length that would hold `time`,
// at most: the busiest such window.
class Density {
 public:
  explicit Density(Difficulty difficulty)
      : cap_(ChartDensity::MaxTouchesPerSecond(difficulty) * ChartDensity::kWindow) {}

  bool HasRoom(const std::vector<Tile>& taken, double time, int touches) const {
    const double w = ChartDensity::kWindow;
    const auto from = std::lower_bound(taken.begin(), taken.end(), time - w, ByTime);
    for (auto start = from; start != taken.end() && start->time <= time; ++start) {
      if (Touches(taken, start->time, start->time + w) + touches > cap_) return false;
    }
    return Touches(taken, time, time + w) + touches <= cap_;
  }

  static bool ByTime(const Tile& tile, double time) { return tile.time < time; }

 private:
  static double Touches(const std::vector<Tile>& taken, double from, double to) {
    double n = 0;
    for (auto it = std::lower_bound(taken.begin(), taken.end(), from, ByTime); it != taken.end() && it->time < to; ++it) {
      n += it->isDouble ? 2 : 1;
    }
    return n;
  }

  double cap_;
};

// The strongest candidates first, each a row clear of the tiles taken and within the density.
std::vector<Tile> Take(std::vector<Candidate> candidates, double row, const Density& density,
                       std::vector<Candidate>& takenCandidates) {
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.salience > b.salience; });
  std::vector<Tile> tiles;
  for (const Candidate& c : candidates) {
    const auto at = std::lower_bound(tiles.begin(), tiles.end(), c.time, Density::ByTime);
    const bool clear = (at == tiles.end() || at->time - c.time >= row * 0.999) &&
                       (at == tiles.begin() || c.time - (at - 1)->time >= row * 0.999);
    if (!clear || !density.HasRoom(tiles, c.time, 1)) continue;
    Tile tile;
    tile.time = c.time;
    tile.pitch = c.pitch;
    const auto index = at - tiles.begin();
    tiles.insert(at, tile);
    takenCandidates.insert(takenCandidates.begin() + index, c);
  }
  return tiles;
}

// A note whose pitch and sound hold on past a beat and a half (and two rows), up to the next tile.
void HoldLongNotes(std::vector<Tile>& tiles, const Frames& frames, double tempo, double row) {
  const double beat = tempo > 0 ? 60 / tempo : 0.5;
  const double shortest = std::max(kHeldBeats * beat, 2 * row);
  for (size_t k = 0; k + 1 < tiles.size(); ++k) {
    Tile& tile = tiles[k];
    const double gap = tiles[k + 1].time - tile.time;
    if (tile.pitch == 0 || gap < shortest) continue;
    const float attack = frames.MaxLoudness(tile.time, tile.time + 0.05);
    const double held = frames.HeldFor(tile.time, static_cast<float>(tile.pitch), attack - static_cast<float>(kHeldDrop));
    if (held >= shortest) tile.length = std::min(held, gap);
  }
}

// The strongest accents on the beat become double tiles, never two close together.
void DoubleAccents(std::vector<Tile>& tiles, const std::vector<Candidate>& taken, const Density& density) {
  std::vector<double> saliences;
  for (const Candidate& c : taken) saliences.push_back(c.salience);
  if (saliences.empty()) return;
  std::sort(saliences.begin(), saliences.end(), std::greater<>());
  const double strong = saliences[static_cast<size_t>(kDoubleShare * static_cast<double>(saliences.size() - 1))];
  size_t lastDouble = 0;
  bool any = false;
  for (size_t k = 0; k < tiles.size(); ++k) {
    if (!taken[k].onBeat || taken[k].salience < strong || tiles[k].length > 0) continue;
    if (any && k - lastDouble < kTilesPerDouble) continue;
    if (!density.HasRoom(tiles, tiles[k].time, 1)) continue;
    tiles[k].isDouble = true;
    lastDouble = k;
    any = true;
  }
}

}  // namespace

RecordingImportChart::Plan RecordingImportChart::Make(const AudioAnalyser& heard, double begin, double end,
                                                      Difficulty difficulty) {
  Plan plan;
  const Frames frames(heard);
  const std::vector<double> beats = Beats(heard, begin, end, plan.tempo);
  const std::vector<double> grid = Grid(beats, plan.tempo);
  plan.row = RowSeconds(plan.tempo, difficulty);
  const Density density(difficulty);
  std::vector<Candidate> taken;
  plan.tiles = Take(Candidates(heard, frames, grid, begin, end), plan.row, density, taken);
  HoldLongNotes(plan.tiles, frames, plan.tempo, plan.row);
  DoubleAccents(plan.tiles, taken, density);
  return plan;
}

}  // namespace tiles
