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
constexpr double kRowShort = 0.96;          // of a grid step
constexpr double kRowClear = 1.00001;       // rows between two tiles at least (the source's beats are rounded)
constexpr double kLongGap = 0.1;            // rows between a long tile's end and the next tile
constexpr double kGridSlack = 0.025;        // seconds: an onset this near a grid point is on it
constexpr size_t kTempoBeats = 24;          // beats a tempo must hold to set the row
constexpr double kSteadyBeat = 0.08;        // a beat this near the usual length keeps the grid
constexpr double kMinRise = 3;             // dB: a melody note rises at least this much at its onset
constexpr double kChangeWorth = 6;          // dB of rise a change of the melody's note is worth
constexpr double kBeatWorth = 2;            // and a place on the beat grid
constexpr double kHeldBeats = 1.5;          // a note held this long (and two rows) is a long tile
constexpr float kHeldDrop = 24;             // dB a held note may fade from its sound after the attack
constexpr float kHeldOverBefore = 6;        // dB a held note stays over the sound before it
constexpr double kAttackSeconds = 0.15;     // how long a note's attack lasts
constexpr int kHeldDips = 3;                // frames it may dip under that in a row
constexpr float kPitchedConfidence = 0.6;   // aubio's confidence that a sound has a pitch at all
constexpr int kLowestMelody = 55;           // G3
constexpr int kHighestMelody = 96;          // C7
constexpr size_t kTilesPerDouble = 10;      // at most one double tile in this many
constexpr double kDoubleShare = 0.08;       // of the strongest tiles, the ones that may be doubled

struct Candidate {
  double time = 0;
  double salience = 0;
  bool onBeat = false;
  int pitch = 0;
};

// The analyser's frames looked up by time, and the melody read from their semitone bands: the
// accompaniment under a held melody note raises the sound but not that note, a drum raises every
// band alike, and the pitch tracker hears the bass under a full mix.
class Heard {
 public:
  explicit Heard(const AudioAnalyser& analyser)
      : analyser_(analyser), hop_(static_cast<double>(AudioAnalyser::kFrameHop) / analyser.sampleRate()) {}

  // The melody's note at `time`: the pitch from G3 to C7 whose overtones sound strongest together.
  int Melody(double time) const {
    const size_t frame = Index(time);
    int best = 0;
    double most = 0;
    for (int p = kLowestMelody; p <= kHighestMelody; ++p) {
      double salience = 0, weight = 1;
      for (int overtone : kOvertones) salience += weight * Power(frame, p + overtone), weight *= 0.8;
      // An overtone of a lower note (the bass's octave or twelfth) is not a melody note.
      salience -= Power(frame, p - 12) + Power(frame, p - 19);
      if (salience > most) most = salience, best = p;
    }
    return best;
  }

  // Whether the sound just after `time` has a pitch at all (not a drum or a noise).
  bool IsPitched(double time) const {
    const auto& frames = analyser_.frames();
    for (size_t k = Index(time); k <= Index(time + 0.06) && k < frames.size(); ++k) {
      if (frames[k].confidence >= kPitchedConfidence) return true;
    }
    return false;
  }

  // How much note `midi` rises at `time`: its loudest just after over its quietest just before, dB.
  float NoteRise(double time, int midi) const {
    float after = -120, before = 0;
    for (size_t k = Index(time); k <= Index(time + 0.06); ++k) after = std::max(after, Note(k, midi));
    for (size_t k = Index(time - 0.08); k <= Index(time - 0.01); ++k) before = std::min(before, Note(k, midi));
    return after - before;
  }

  // How long after `time` note `midi` goes on sounding: no more than kHeldDrop dB under how it
  // sounds once its attack has passed, and clearly over how it sounded before (a few frames' dip
  // let through: a vibrato, a chord struck under it).
  double HeldFor(double time, int midi) const {
    float before = 0;
    for (size_t k = Index(time - 0.08); k <= Index(time - 0.01); ++k) before = std::min(before, Note(k, midi));
    const float floor = std::max(Note(Index(time + kAttackSeconds), midi) - kHeldDrop, before + kHeldOverBefore);
    double held = 0;
    int dips = 0;
    for (size_t k = Index(time + kAttackSeconds); k < analyser_.frames().size() && dips <= kHeldDips; ++k) {
      if (Note(k, midi) < floor) {
        ++dips;
      } else {
        dips = 0;
        held = (static_cast<double>(k) + 0.5) * hop_ - time;
      }
    }
    return held;
  }

 private:
  static constexpr int kOvertones[] = {0, 12, 19, 24};

  size_t Index(double time) const { return static_cast<size_t>(std::max(0.0, time / hop_)); }
  double Power(size_t frame, int midi) const { return std::pow(10.0, analyser_.Band(frame, midi) / 10); }
  float Note(size_t frame, int midi) const {
    double power = 0;
    for (int overtone : kOvertones) power += Power(frame, midi + overtone);
    return static_cast<float>(10 * std::log10(std::max(power, 1e-12)));
  }

  const AudioAnalyser& analyser_;
  double hop_;
};

// The beats between the times, the tempo they keep most (the mean of the steps near their
// median, to a hundredth of a beat a minute: the tracker's beats fall on its 512-sample frames,
// so one step is 12 ms coarse) and the shortest beat they keep (seconds).
std::vector<double> Beats(const AudioAnalyser& heard, double begin, double end, double& tempo, double& shortest) {
  std::vector<double> beats, steps;
  for (const AudioAnalyser::Beat& b : heard.beats()) {
    if (b.time >= begin && b.time <= end) beats.push_back(b.time);
  }
  for (size_t k = 1; k < beats.size(); ++k) steps.push_back(beats[k] - beats[k - 1]);
  tempo = shortest = 0;
  if (steps.size() < 4) return {};
  std::vector<double> sorted = steps;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const double median = sorted[sorted.size() / 2];
  double sum = 0;
  int count = 0;
  for (double step : steps) {
    if (std::fabs(step - median) <= kSteadyBeat * median) sum += step, ++count;
  }
  tempo = std::round(6000 * count / sum) / 100;
  // Where the tempo changes, the faster part's beat sets the row: the shortest median step of
  // any kTempoBeats beats running (a few beats of double time as the tracker finds its feet do
  // not count).
  shortest = median;
  for (size_t k = 0; k + kTempoBeats <= steps.size(); ++k) {
    std::vector<double> run(steps.begin() + static_cast<std::ptrdiff_t>(k), steps.begin() + static_cast<std::ptrdiff_t>(k + kTempoBeats));
    std::nth_element(run.begin(), run.begin() + kTempoBeats / 2, run.end());
    shortest = std::min(shortest, run[kTempoBeats / 2]);
  }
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
// second and two (a grid step doubled or halved until it fits), and a little short of it, so
// notes a grid step apart stay apart where the music drifts a little slower.
double RowSeconds(double shortestBeat, Difficulty difficulty) {
  const double beat = shortestBeat > 0 ? shortestBeat : 0.5;
  double row = difficulty == Difficulty::Easy ? beat : beat / 2;
  while (row < kMinRowSeconds) row *= 2;
  while (row > kMaxRowSeconds) row /= 2;
  return row * kRowShort;
}

// The onsets where the melody's note rises: the more it rises the stronger, and stronger still
// where the melody moves to another note or the onset is on the beat grid.
std::vector<Candidate> Candidates(const AudioAnalyser& analyser, const Heard& heard, const std::vector<double>& grid,
                                  double begin, double end) {
  std::vector<Candidate> candidates;
  for (double t : analyser.onsets()) {
    if (t < begin || t > end) continue;
    const int note = heard.Melody(t + 0.03);
    const float rise = heard.NoteRise(t, note);
    if (rise < kMinRise) continue;
    Candidate c;
    c.time = t;
    c.onBeat = Near(grid, t, kGridSlack);
    c.salience = rise + (note != heard.Melody(t - 0.04) ? kChangeWorth : 0) + (c.onBeat ? kBeatWorth : 0);
    c.pitch = heard.IsPitched(t) ? note : 0;
    candidates.push_back(c);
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
    const bool clear = (at == tiles.end() || at->time - c.time >= row * kRowClear) &&
                       (at == tiles.begin() || c.time - (at - 1)->time >= row * kRowClear);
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

// A note the melody holds on past a beat and a half (and two rows) is a long tile, up to the next.
void HoldLongNotes(std::vector<Tile>& tiles, const Heard& heard, double tempo, double row) {
  const double beat = tempo > 0 ? 60 / tempo : 0.5;
  const double shortest = std::max(kHeldBeats * beat, 2 * row);
  for (size_t k = 0; k + 1 < tiles.size(); ++k) {
    Tile& tile = tiles[k];
    const double gap = tiles[k + 1].time - tile.time;
    if (tile.pitch == 0 || gap < shortest) continue;
    const double held = heard.HeldFor(tile.time, tile.pitch);
    if (held >= shortest) tile.length = std::min(held, gap - kLongGap * row);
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
  const Heard listened(heard);
  double shortestBeat = 0;
  const std::vector<double> beats = Beats(heard, begin, end, plan.tempo, shortestBeat);
  const std::vector<double> grid = Grid(beats, plan.tempo);
  plan.row = RowSeconds(shortestBeat, difficulty);
  const Density density(difficulty);
  std::vector<Candidate> taken;
  plan.tiles = Take(Candidates(heard, listened, grid, begin, end), plan.row, density, taken);
  HoldLongNotes(plan.tiles, listened, plan.tempo, plan.row);
  DoubleAccents(plan.tiles, taken, density);
  return plan;
}

}  // namespace tiles
