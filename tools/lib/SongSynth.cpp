#include "SongSynth.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Instruments.h"
#include "LevelChart.h"
#include "LevelSource.h"

namespace tiles {

namespace {

using Track = Instruments::Track;
constexpr double kRate = Instruments::kSampleRate;

// Song time of a beat on the chart's own scale, so the beat grid and the tiles share one clock.
class Clock {
 public:
  Clock(const LevelSource& source, const LevelChart& chart)
      : lead_(source.lead), row_(source.row), timesong_(chart.timesong),
        lastPos_(chart.entries.empty() ? 1.0 : chart.entries.back().startpos) {}
  double Time(double beat) const {
    return LevelChart::kSongLeadsScroll + timesong_ * (lead_ + beat / row_) / lastPos_;
  }
  double Seconds(double beats) const { return timesong_ * beats / (row_ * lastPos_); }
  double firstBeat() const { return -lead_ * row_; }

 private:
  double lead_, row_, timesong_, lastPos_;
};

// Beat spans in the EDM style: from the start when the level starts in it, toggled at the end
// of every convert tile.
std::vector<std::pair<double, double>> EdmSpans(const LevelSource& source, const Clock& clock) {
  std::vector<std::pair<double, double>> spans;
  bool edm = source.startEdm;
  double from = clock.firstBeat();
  for (const auto& note : source.notes) {
    if (!note.isConvert) continue;
    const double at = note.beat + note.length;
    if (edm) spans.emplace_back(from, at);
    from = at;
    edm = !edm;
  }
  if (edm) spans.emplace_back(from, source.lengthBeats + 8);
  return spans;
}

bool InSpans(const std::vector<std::pair<double, double>>& spans, double beat) {
  for (const auto& [from, to] : spans) {
    if (beat >= from - 1e-9 && beat < to - 1e-9) return true;
  }
  return false;
}

struct Tracks {
  Track lead, accompaniment, pad, bass, kick, clap, hat;
  std::vector<double> kicks;  // seconds, for the side-chain
};

class Arranger {
 public:
  Arranger(const LevelSource& source, const LevelChart& chart)
      : source_(source), chart_(chart), clock_(source, chart), edm_(EdmSpans(source, clock_)) {}

  Tracks Run() {
    for (size_t k = 0; k < source_.notes.size(); ++k) Lead(k);
    for (const auto& chord : source_.chords) {
      if (InSpans(edm_, chord.beat)) EdmChord(chord);
      else ClassicChord(chord);
    }
    Beat();
    return std::move(tracks_);
  }

 private:
  uint32_t Seed(double salt) const {
    return static_cast<uint32_t>(source_.id * 100003 + static_cast<int>(salt * 977.0));
  }

  // A gentle, repeatable variation of loudness: downbeats a little stronger.
  float Velocity(double beat, float base) const {
    const double wobble = std::sin(beat * 12.9898 + source_.id * 78.233) * 0.04;
    const bool downbeat = std::fabs(beat - std::round(beat / 2) * 2) < 1e-6;
    return static_cast<float>(base + (downbeat ? 0.08 : 0.0) + wobble);
  }

  void Lead(size_t k) {
    const auto& note = source_.notes[k];
    const double start = chart_.EntrySongTime(k, chart_.timesong);
    const double hold = clock_.Seconds(note.length) * (note.isLong ? 1.0 : 0.92);
    const bool edm = InSpans(edm_, note.beat);
    const float each = Velocity(note.beat, 0.78f) * (note.pitches.size() > 1 ? 0.8f : 1.0f);
    for (int pitch : note.pitches) {
      if (edm) {
        Instruments::Pluck(tracks_.lead, start, pitch, each, hold, 0.9f, Seed(note.beat + pitch));
        Instruments::Pluck(tracks_.lead, start, pitch + 12, each * 0.3f, hold, 0.7f, Seed(note.beat - pitch));
      } else if (source_.sound == LevelSource::Sound::Piano) {
        Instruments::Piano(tracks_.lead, start, pitch, each, hold);
      } else {
        Instruments::Pluck(tracks_.lead, start, pitch, each, hold, 0.55f, Seed(note.beat + pitch));
      }
      // A held tile sings on under its attack.
      if (note.isLong) Instruments::Pad(tracks_.pad, start, pitch, each * 0.35f, hold);
    }
  }

  // Left hand: the root held low, the upper chord tones broken above it.
  void ClassicChord(const LevelSource::Chord& chord) {
    const int root = chord.pitches.front();
    Voice(tracks_.accompaniment, chord.beat, root - 12, 0.34f, chord.length);
    std::vector<int> upper(chord.pitches.begin() + 1, chord.pitches.end());
    if (upper.size() < 3) upper.push_back(root + 12);
    const int pattern[4] = {1, 0, 1, 2};
    const double step = source_.tempo < 110 ? 0.5 : 1.0;
    int i = 0;
    for (double b = step; b < chord.length - 1e-9; b += step, ++i) {
      const int pitch = upper[std::min<size_t>(pattern[i % 4], upper.size() - 1)];
      Voice(tracks_.accompaniment, chord.beat + b, pitch, 0.2f, step * 1.6);
    }
  }

  void Voice(Track& track, double beat, int midi, float velocity, double beats) {
    const double start = clock_.Time(beat), hold = clock_.Seconds(beats);
    if (source_.sound == LevelSource::Sound::Piano) Instruments::Piano(track, start, midi, velocity, hold);
    else Instruments::Pluck(track, start, midi, velocity * 1.2f, hold, 0.4f, Seed(beat * 3 + midi));
  }

  // EDM: a pad on the chord and a bass that pumps on the off-beats.
  void EdmChord(const LevelSource::Chord& chord) {
    const double start = clock_.Time(chord.beat), hold = clock_.Seconds(chord.length);
    for (int pitch : chord.pitches) Instruments::Pad(tracks_.pad, start, pitch + 12, 0.13f, hold);
    const int root = chord.pitches.front() - 12;
    for (double b = 0; b < chord.length - 1e-9; b += 0.5) {
      const bool offbeat = std::fmod(b, 1.0) > 0.25;
      Instruments::Bass(tracks_.bass, clock_.Time(chord.beat + b), offbeat ? root + 12 : root,
                        offbeat ? 0.75f : 0.45f, clock_.Seconds(0.42));
    }
  }

  void Beat() {
    const double first = std::ceil(clock_.firstBeat());
    for (double b = first; b < source_.lengthBeats + 1e-9; b += 1.0) {
      if (!InSpans(edm_, b)) continue;
      const double t = clock_.Time(b);
      Instruments::Kick(tracks_.kick, t, 0.95f);
      tracks_.kicks.push_back(t);
      const long long n = static_cast<long long>(std::llround(b));
      if (((n % 2) + 2) % 2 == 1) Instruments::Clap(tracks_.clap, t, 0.5f, Seed(b + 0.5));
      Instruments::Hat(tracks_.hat, clock_.Time(b + 0.5), 0.55f, Seed(b + 0.25));
    }
  }

  const LevelSource& source_;
  const LevelChart& chart_;
  Clock clock_;
  std::vector<std::pair<double, double>> edm_;
  Tracks tracks_;
};

// The pad and the bass duck under every kick, the pumping of a dance mix.
void SideChain(Track& track, const std::vector<double>& kicks) {
  for (double t : kicks) {
    const size_t first = static_cast<size_t>(t * kRate);
    const size_t count = static_cast<size_t>(0.25 * kRate);
    for (size_t i = 0; i < count && first + i < track.size(); ++i) {
      const double x = static_cast<double>(i) / count;
      track[first + i] *= static_cast<float>(0.25 + 0.75 * x * x);
    }
  }
}

// A small Schroeder room: four damped combs and two all-passes per side.
class Room {
 public:
  explicit Room(int spread) {
    for (int d : {1557, 1617, 1491, 1422}) combs_.push_back({std::vector<float>(d + spread), 0, 0.0f});
    for (int d : {556, 441}) passes_.push_back({std::vector<float>(d + spread), 0});
  }
  float Process(float in) {
    float out = 0;
    for (Comb& c : combs_) {
      const float y = c.line[c.at];
      c.low = y * 0.7f + c.low * 0.3f;
      c.line[c.at] = in + c.low * 0.8f;
      c.at = (c.at + 1) % c.line.size();
      out += y;
    }
    for (Pass& p : passes_) {
      const float y = p.line[p.at];
      p.line[p.at] = out + y * 0.5f;
      p.at = (p.at + 1) % p.line.size();
      out = y - out * 0.5f;
    }
    return out * 0.25f;
  }

 private:
  struct Comb { std::vector<float> line; size_t at; float low; };
  struct Pass { std::vector<float> line; size_t at; };
  std::vector<Comb> combs_;
  std::vector<Pass> passes_;
};

// Brings every song to about the same loudness (-14 dB RMS); the peaks that rise above -4 dB
// (the kicks of a dance mix) are bent down smoothly so nothing clips.
void Master(std::vector<float>& out) {
  double energy = 0;
  for (float s : out) energy += static_cast<double>(s) * s;
  const double rms = std::sqrt(energy / static_cast<double>(std::max<size_t>(out.size(), 1)));
  if (rms <= 0) return;
  const float gain = static_cast<float>(std::min(0.2 / rms, 8.0));
  constexpr float kKnee = 0.63f, kRoom = 0.96f - kKnee;
  for (float& s : out) {
    const float x = std::fabs(s * gain);
    const float y = x < kKnee ? x : kKnee + kRoom * std::tanh((x - kKnee) / kRoom);
    s = std::copysign(y, s);
  }
}

float At(const Track& track, size_t i) { return i < track.size() ? track[i] : 0.0f; }

std::vector<float> Mix(Tracks& tracks) {
  SideChain(tracks.pad, tracks.kicks);
  SideChain(tracks.bass, tracks.kicks);
  size_t length = 0;
  for (const Track* t : {&tracks.lead, &tracks.accompaniment, &tracks.pad, &tracks.bass, &tracks.kick,
                         &tracks.clap, &tracks.hat}) {
    length = std::max(length, t->size());
  }
  length += static_cast<size_t>(1.5 * kRate);  // the room's tail
  std::vector<float> out(length * 2);
  Room left(0), right(23);
  for (size_t i = 0; i < length; ++i) {
    const float lead = At(tracks.lead, i), acc = At(tracks.accompaniment, i), pad = At(tracks.pad, i);
    const float bass = At(tracks.bass, i), kick = At(tracks.kick, i), clap = At(tracks.clap, i);
    const float hat = At(tracks.hat, i);
    const float send = 0.3f * lead + 0.35f * acc + 0.3f * pad + 0.25f * clap;
    const float dry = lead + 0.4f * bass + 0.55f * kick + 0.3f * clap;
    out[2 * i] = dry + 0.9f * acc + 0.8f * pad + 0.5f * hat + 0.5f * left.Process(send);
    out[2 * i + 1] = dry + 0.75f * acc + 0.9f * pad + 0.7f * hat + 0.5f * right.Process(send);
  }
  Master(out);
  return out;
}

}  // namespace

std::vector<float> SongSynth::Render(const LevelSource& source, const LevelChart& chart) {
  if (chart.entries.size() != source.notes.size() || chart.entries.empty()) return {};
  Tracks tracks = Arranger(source, chart).Run();
  return Mix(tracks);
}

}  // namespace tiles
