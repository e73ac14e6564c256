#include "SongSynth.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cmath>
#include <utility>

#include "LevelChart.h"
#include "LevelSource.h"
#include "OnsetDetector.h"
#include "SongFile.h"
#include "SoundFontRenderer.h"
#include "platform/audio/Loudness.h"

namespace tiles {

namespace {

constexpr double kRate = SongSynth::kSampleRate;
constexpr double kHeldLetGo = 0.04;  // seconds before the end of a held tile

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

// The notes of the song, on one channel per instrument of the level's table.
struct Score {
  std::vector<SoundFontRenderer::Note> notes;
  std::vector<int> tileOf;  // per note: the chart entry it sounds, or -1 (accompaniment)
  std::vector<double> kicks;  // seconds, for the side-chain
};

int MidiVelocity(float velocity) { return std::clamp(static_cast<int>(std::lround(velocity * 127.0f)), 1, 127); }

// The General MIDI drums the beat plays.
constexpr int kKick = 36, kClap = 39, kClosedHat = 42;

class Arranger {
 public:
  Arranger(const LevelSource& source, const LevelChart& chart)
      : source_(source), chart_(chart), clock_(source, chart), edm_(EdmSpans(source, clock_)) {}

  Score Run() {
    for (size_t k = 0; k < source_.notes.size(); ++k) Lead(k);
    for (const auto& chord : source_.chords) {
      if (InSpans(edm_, chord.beat)) EdmChord(chord);
      else ClassicChord(chord);
    }
    Beat();
    for (const auto& note : source_.partNotes) {
      for (int pitch : note.pitches) {
        Play(note.part, clock_.Time(note.beat), pitch, 0.75f, clock_.Seconds(note.length));
      }
    }
    return std::move(score_);
  }

 private:
  // A gentle, repeatable variation of loudness: downbeats a little stronger.
  float Velocity(double beat, float base) const {
    const double wobble = std::sin(beat * 12.9898 + source_.id * 78.233) * 0.04;
    const bool downbeat = std::fabs(beat - std::round(beat / 2) * 2) < 1e-6;
    return static_cast<float>(base + (downbeat ? 0.08 : 0.0) + wobble);
  }

  // Every note is heard at `start`: what is written on one beat sounds together.
  void Play(const std::string& part, double start, int key, float velocity, double hold) {
    if (key < 0 || key > 127) return;
    score_.notes.push_back({Sample(start), Sample(start + hold), Channel(part), key, MidiVelocity(velocity), true});
    score_.tileOf.push_back(tile_);
  }

  int Channel(const std::string& part) const {
    for (size_t i = 0; i < source_.instruments.size(); ++i) {
      if (source_.instruments[i].part == part) return static_cast<int>(i);
    }
    assert(!"every part of the arrangement has an instrument");
    return 0;
  }

  static int64_t Sample(double seconds) { return static_cast<int64_t>(std::llround(seconds * kRate)); }

  void Lead(size_t k) {
    tile_ = static_cast<int>(k);
    const auto& note = source_.notes[k];
    const double start = chart_.EntrySongTime(k, chart_.timesong);
    // A held tile lets go just before the next tile: its fading sound (or the beat leaving with
    // a convert tile) would cover the next note's attack.
    const double hold = note.isLong ? clock_.Seconds(note.length) - kHeldLetGo : clock_.Seconds(note.length) * 0.92;
    const bool edm = InSpans(edm_, note.beat);
    const float each = Velocity(note.beat, 0.78f) * (note.pitches.size() > 1 ? 0.85f : 1.0f);
    for (int pitch : note.pitches) {
      if (edm) {
        Play("edm-lead", start, pitch, each, hold);
        Play("edm-lead", start, pitch + 12, each * 0.45f, hold);
      } else {
        Play("lead", start, pitch, each, hold);
      }
      // A held tile sings on under its attack.
      if (note.isLong) Play("hold", start, pitch, each * 0.6f, hold);
    }
    tile_ = -1;
  }

  // Left hand: the root held low, the upper chord tones broken above it.
  void ClassicChord(const LevelSource::Chord& chord) {
    const int root = chord.pitches.front();
    Play("hand", clock_.Time(chord.beat), root - 12, 0.55f, clock_.Seconds(chord.length));
    std::vector<int> upper(chord.pitches.begin() + 1, chord.pitches.end());
    if (upper.size() < 3) upper.push_back(root + 12);
    const int pattern[4] = {1, 0, 1, 2};
    const double step = source_.tempo < 110 ? 0.5 : 1.0;
    int i = 0;
    for (double b = step; b < chord.length - 1e-9; b += step, ++i) {
      const int pitch = upper[std::min<size_t>(pattern[i % 4], upper.size() - 1)];
      Play("hand", clock_.Time(chord.beat + b), pitch, 0.42f, clock_.Seconds(step * 1.6));
    }
  }

  // EDM: a pad on the chord and a bass that pumps on the off-beats.
  void EdmChord(const LevelSource::Chord& chord) {
    const double start = clock_.Time(chord.beat), hold = clock_.Seconds(chord.length);
    for (int pitch : chord.pitches) Play("edm-pad", start, pitch + 12, 0.6f, hold);
    const int root = chord.pitches.front() - 12;
    for (double b = 0; b < chord.length - 1e-9; b += 0.5) {
      const bool offbeat = std::fmod(b, 1.0) > 0.25;
      Play("edm-bass", clock_.Time(chord.beat + b), offbeat ? root + 12 : root, offbeat ? 0.85f : 0.6f,
           clock_.Seconds(0.42));
    }
  }

  // Kick on every beat, clap on 2 and 4, closed hat on the off-beats.
  void Beat() {
    const double first = std::ceil(clock_.firstBeat());
    for (double b = first; b < source_.lengthBeats + 1e-9; b += 1.0) {
      if (!InSpans(edm_, b)) continue;
      const double t = clock_.Time(b);
      Play("drums", t, kKick, 0.9f, 0.2);
      score_.kicks.push_back(t);
      const long long n = static_cast<long long>(std::llround(b));
      if (((n % 2) + 2) % 2 == 1) Play("drums", t, kClap, 0.65f, 0.2);
      Play("drums", clock_.Time(b + 0.5), kClosedHat, 0.55f, 0.1);
    }
  }

  const LevelSource& source_;
  const LevelChart& chart_;
  Clock clock_;
  std::vector<std::pair<double, double>> edm_;
  Score score_;
  int tile_ = -1;  // the chart entry whose notes are being played
};

// The pad and the bass duck under every kick, the pumping of a dance mix (interleaved stereo).
void SideChain(std::vector<float>& stem, const std::vector<double>& kicks) {
  for (double t : kicks) {
    const size_t first = static_cast<size_t>(t * kRate);
    const size_t count = static_cast<size_t>(0.25 * kRate);
    for (size_t i = 0; i < count && 2 * (first + i) + 1 < stem.size(); ++i) {
      const double x = static_cast<double>(i) / count;
      const float gain = static_cast<float>(0.25 + 0.75 * x * x);
      stem[2 * (first + i)] *= gain;
      stem[2 * (first + i) + 1] *= gain;
    }
  }
}

// Where each part stands in the room: the lead and the chords a little wet, the held notes and
// the pad wetter, the bass and the drums drier.
SoundFontRenderer::Channel ChannelOf(const LevelSource::Instrument& instrument) {
  SoundFontRenderer::Channel channel{instrument.program, instrument.pan, instrument.volume, 0.3, false};
  if (instrument.part == "edm-pad" || instrument.part == "edm-bass") channel.ducked = true;
  if (instrument.part == "edm-bass" || instrument.program.drums()) channel.reverb = 0.1;
  if (instrument.part == "hold" || instrument.part == "edm-pad") channel.reverb = 0.45;
  return channel;
}

// The score played and mixed into `song`, mastered.
bool Mix(const std::vector<SoundFontRenderer::Channel>& channels, const Score& score, int64_t end,
         const std::string& soundFont, std::vector<float>& song, std::string& error) {
  SoundFontRenderer::Stems stems;
  if (!SoundFontRenderer::Render(soundFont, channels, score.notes, end, stems, error)) return false;
  SideChain(stems.ducked, score.kicks);
  song = std::move(stems.plain);
  for (size_t i = 0; i < song.size(); ++i) song[i] += stems.ducked[i];
  Loudness::Master(song);
  return true;
}

constexpr int kCorrections = 3;
constexpr double kReach = 0.012;   // seconds: an onset further from its tile is another note's
constexpr double kClose = 0.0007;  // seconds: within the synthesiser's block rounding

// How much earlier than the arrangement each tile's notes are struck (samples): in the song
// last mixed, and where each tile was heard closest to its time so far.
struct Placement {
  std::vector<int64_t> mixed, best;
  std::vector<double> bestOffset;  // seconds, absolute

  explicit Placement(size_t tiles) : mixed(tiles, 0), best(tiles, 0), bestOffset(tiles, 1e9) {}
};

// Hears the song mixed with `placement.mixed` (`mono`, as the player hears it), keeps each
// tile's best place and returns the worst tile's offset (seconds, absolute). `next` becomes the
// placement to try: each tile heard best just now but not yet within kClose moved by how late
// (or early) it was heard, the others at their best.
double Correct(const std::vector<float>& mono, const std::vector<double>& times, Placement& placement,
               std::vector<int64_t>& next) {
  const std::vector<int64_t> onsets = OnsetDetector::Find(mono, SongSynth::kSampleRate);
  double worst = 0;
  next.assign(times.size(), 0);
  for (size_t k = 0; k < times.size(); ++k) {
    const double offset = OnsetDetector::Offset(onsets, SongSynth::kSampleRate, times[k]);
    worst = std::max(worst, std::fabs(offset));
    const bool better = std::fabs(offset) < placement.bestOffset[k];
    if (better) {
      placement.bestOffset[k] = std::fabs(offset);
      placement.best[k] = placement.mixed[k];
    }
    next[k] = placement.best[k];
    if (better && std::fabs(offset) > kClose && std::fabs(offset) <= kReach) next[k] += std::llround(offset * kRate);
  }
  return worst;
}

// The arranged score with each tile's notes struck `earlier` (the accompaniment as arranged).
void Place(const Score& arranged, const std::vector<int64_t>& earlier, Score& score) {
  for (size_t i = 0; i < score.notes.size(); ++i) {
    const int tile = arranged.tileOf[i];
    score.notes[i].on = arranged.notes[i].on - (tile >= 0 ? earlier[static_cast<size_t>(tile)] : 0);
  }
}

}  // namespace

bool SongSynth::Render(const LevelSource& source, const LevelChart& chart, const std::string& soundFont,
                       std::vector<float>& song, std::string& error) {
  if (chart.entries.size() != source.notes.size() || chart.entries.empty()) {
    error = source.path + ": the chart does not belong to the source";
    return false;
  }
  Score score = Arranger(source, chart).Run();
  std::vector<SoundFontRenderer::Channel> channels;
  for (const auto& instrument : source.instruments) channels.push_back(ChannelOf(instrument));
  int64_t end = 0;
  for (const auto& note : score.notes) end = std::max(end, note.off);
  end += static_cast<int64_t>(2.0 * kRate);  // the release and the room's tail
  std::vector<double> times;
  for (size_t k = 0; k < chart.entries.size(); ++k) times.push_back(chart.EntrySongTime(k, chart.timesong));
  // Each note alone is started early by the time the onset detector takes to hear it; in the
  // mix, under the notes still ringing and the chords struck with it, it can be heard a few
  // milliseconds later still. So the song is heard as a listener would, and every tile's notes
  // moved by what is left, up to three times.
  const Score arranged = score;
  Placement placement(times.size());
  std::vector<float> kept;
  double keptWorst = 1e9;
  for (int pass = 0; pass <= kCorrections; ++pass) {
    std::vector<float> heard;
    if (!Mix(channels, score, end, soundFont, song, error) || !SongFile::Hear(song, heard, error)) return false;
    std::vector<int64_t> next;
    const double worst = Correct(heard, times, placement, next);
    // The detector's threshold follows the music around each tile, so moving some tiles can
    // lose another: the song kept is the mix whose worst tile was heard closest.
    if (worst < keptWorst) {
      keptWorst = worst;
      kept = song;
    }
    if (next == placement.mixed) break;
    placement.mixed = std::move(next);
    Place(arranged, placement.mixed, score);
  }
  song = std::move(kept);
  return true;
}

}  // namespace tiles
