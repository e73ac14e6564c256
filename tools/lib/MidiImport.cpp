#include "MidiImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <tuple>

#include "GeneralMidi.h"
#include "LevelSource.h"
#include "MidiFile.h"
#include "TextEncoding.h"
#include "TouchRate.h"
#include "content/ChartDensity.h"

namespace tiles {

namespace {

// Steps a beat of the level's tempo: quarters, triplets and sixteenths land on it, and a step
// is at most 3 ms at the slowest tempo a level has (20 bpm), so a note played off the beat, or
// under a tempo that changes every beat, keeps its time within half of that.
constexpr int kGrid = 960;
constexpr int kSectionSteps = 16 * kGrid;  // a section of about four bars
constexpr int kMaxRowsPerSecond = 6;      // faster than this no player can follow
constexpr int64_t kLongestWord = 64 * kGrid;  // a level source's longest note or rest: 64 beats
constexpr double kChordSeconds = 0.03;    // notes struck this close together are one chord
// A note held this long becomes a long tile: the shortest hold the shipped levels ask (0.71 s).
// A shorter hold is over as the finger lands, a tap that must not let go early.
constexpr double kLongSeconds = 0.7;
// Below this share of the melody's usual step (its median) a note is an ornament: a grace
// note, a trill, a run of sixteenths in a melody of quarters; it sounds without a tile of its
// own. Eighths and triplets in a melody of quarters keep theirs.
constexpr double kOrnamentStep = 0.3;
constexpr double kLongestIntro = 8;  // seconds of song before the melody's first note

// One track (a channel of it, in a format-0 file) with notes.
struct Part {
  int track = 0, channel = 0;
  std::vector<const MidiFile::Note*> notes;
  GeneralMidi::Program program;
  MidiFile::ChannelSetup setup;
  std::string trackName;
  double meanKey() const {
    double sum = 0;
    for (const auto* n : notes) sum += n->key;
    return notes.empty() ? 0 : sum / static_cast<double>(notes.size());
  }
};

std::vector<Part> Parts(const MidiFile& midi) {
  std::map<std::pair<int, int>, Part> byKey;
  for (const auto& note : midi.notes) {
    Part& part = byKey[{note.track, note.channel}];
    part.track = note.track;
    part.channel = note.channel;
    part.notes.push_back(&note);
  }
  std::vector<Part> parts;
  for (auto& [key, part] : byKey) {
    // A channel's program may be set on another track (a format-1 file's first, often).
    part.setup = midi.setups.count(key) ? midi.setups.at(key) : MidiFile::ChannelSetup{};
    for (const auto& [other, setup] : midi.setups) {
      if (part.setup.program < 0 && other.second == part.channel) part.setup.program = setup.program;
    }
    const bool drums = part.channel == GeneralMidi::kDrumChannel;
    part.program = drums ? GeneralMidi::Program{GeneralMidi::kDrumBank, 0}
                         : GeneralMidi::Program{0, std::max(0, part.setup.program)};
    part.trackName = static_cast<size_t>(part.track) < midi.trackNames.size() ? midi.trackNames[part.track] : "";
    parts.push_back(std::move(part));
  }
  return parts;
}

// The highest-pitched of the busy melodic parts: those with at least a quarter of the notes of
// the busiest (and eight, the tiles a level needs at least).
int DefaultMelody(const std::vector<Part>& parts) {
  size_t most = 0;
  for (const auto& p : parts) {
    if (!p.program.drums()) most = std::max(most, p.notes.size());
  }
  int best = -1;
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    if (p.program.drums() || p.notes.size() < 8 || 4 * p.notes.size() < most) continue;
    if (best < 0 || p.meanKey() > parts[best].meanKey()) best = static_cast<int>(i);
  }
  return best;
}

std::string PitchName(int key) {
  static const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  return std::string(kNames[key % 12]) + std::to_string(key / 12 - 1);
}

// Steps as beats: "2", "1/2", "5/12".
std::string Beats(int64_t steps) {
  const int64_t d = std::gcd(steps, static_cast<int64_t>(kGrid));
  if (d == kGrid) return std::to_string(steps / kGrid);
  return std::to_string(steps / d) + "/" + std::to_string(kGrid / d);
}

std::string Number(double value) {
  std::ostringstream out;
  out << std::round(value * 100) / 100;
  return out.str();
}

// A word of a line: the pitches, and the length when it differs from the word before.
class Line {
 public:
  explicit Line(std::string head) : text_(std::move(head)) {}
  void Word(const std::vector<int>& keys, int64_t steps, const char* mark = "") {
    std::string word;
    for (int key : keys) word += (word.empty() ? "" : "+") + PitchName(key);
    if (keys.empty()) word = "-";
    if (steps != last_ || *mark) word += ":" + Beats(steps);
    text_ += " " + word + mark;
    last_ = steps;
  }
  // A long silence is several rests, none longer than a source allows.
  void Rest(int64_t steps) {
    for (; steps > 0; steps -= kLongestWord) Word({}, std::min(steps, kLongestWord));
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  int64_t last_ = 0;
};

struct Tile {
  std::vector<int> keys;  // one, or two for a double tile
  int64_t start = 0, held = 0;  // steps
  int64_t tick = 0;             // where its first note starts in the file
};

struct Sounding {
  std::vector<int> keys;
  int64_t start = 0, length = 0;
};

// Notes of the melody struck together, by their first note's start.
struct Chord {
  int64_t start = 0;  // steps
  std::vector<const MidiFile::Note*> notes;
};

class Importer {
 public:
  Importer(const MidiFile& midi, const std::string& path, const MidiImport::Options& options)
      : midi_(midi), path_(path), options_(options), parts_(Parts(midi)) {}

  bool Run(std::string& level, std::string& error) {
    const int melody = options_.melody > 0 ? options_.melody - 1 : DefaultMelody(parts_);
    if (options_.melody > static_cast<int>(parts_.size()) || melody < 0) {
      error = path_ + ": " + (options_.melody > 0 ? "no track " + std::to_string(options_.melody) + " with notes"
                                                  : "no track with eight notes or more to make tiles of");
      return false;
    }
    if (parts_[melody].program.drums()) {
      error = path_ + ": track " + std::to_string(melody + 1) + " is drums, which make no melody";
      return false;
    }
    melody_ = melody;
    Tempo();
    Window();
    Tiles();
    Cut();
    Thin();
    if (tiles_.size() < 8) {
      error = path_ + ": the melody gives " + std::to_string(tiles_.size()) + " tiles" +
              (end_ < INT64_MAX ? " before the cut" : "") + "; a level needs at least 8";
      return false;
    }
    level = Header();  // names the parts the sections use
    level += Sections();
    LevelSource check;
    if (!LevelSource::Parse(LevelName(), level, check, error)) return false;
    return true;
  }

 private:
  // The level's one tempo: the file's first, brought within 20 to 400 bpm by octaves.
  void Tempo() {
    tempo_ = 60e6 / midi_.tempos.front().microsPerQuarter;
    while (tempo_ > 400) tempo_ /= 2;
    while (tempo_ < 20) tempo_ *= 2;
    tempo_ = std::round(tempo_ * 100) / 100;
  }

  // Steps of the level's tempo from the start of the file: the note's time in seconds, through
  // the file's tempo map, on the level's grid.
  int64_t Step(int64_t tick) const { return std::llround(midi_.Seconds(tick) * tempo_ / 60.0 * kGrid); }
  int64_t StepsOf(double seconds) const { return std::llround(seconds * tempo_ / 60.0 * kGrid); }
  double SecondsOf(int64_t steps) const { return static_cast<double>(steps) * 60.0 / (tempo_ * kGrid); }

  // The first tick at or after `step` (the steps rise with the ticks).
  int64_t TickAt(int64_t step) const {
    int64_t low = 0, high = 1;
    while (Step(high) < step && high < (int64_t{1} << 40)) high *= 2;
    while (low < high) {
      const int64_t mid = low + (high - low) / 2;
      if (Step(mid) < step) low = mid + 1;
      else high = mid;
    }
    return low;
  }

  // Where the level starts (the bar line at or before --from) and beat 0, the beat on or before
  // the first note there of any track; where it may end at the latest (--to, --max-seconds).
  void Window() {
    if (options_.fromBeat >= 0) begin_ = Step(midi_.BarAtOrBefore(TickOfBeat(options_.fromBeat)));
    else SkipALongIntro();
    int64_t first = INT64_MAX;
    for (const auto& n : midi_.notes) {
      if (Step(n.on) >= begin_) first = std::min(first, Step(n.on));
    }
    origin_ = first == INT64_MAX ? begin_ : first / kGrid * kGrid;
    if (options_.toBeat >= 0) limit_ = Step(TickOfBeat(options_.toBeat));
    if (options_.maxSeconds > 0) limit_ = std::min(limit_, origin_ + StepsOf(std::min(options_.maxSeconds, 1e7)));
  }

  // A beat of the file as its tick; one past any song (some 2^40 ticks) stands for them all.
  int64_t TickOfBeat(double beat) const {
    return std::llround(std::clamp(beat * midi_.ticksPerQuarter, 0.0, static_cast<double>(int64_t{1} << 40)));
  }

  // A melody that enters long after the song starts would leave the player before an empty
  // field: the level starts at the bar line before its first note instead (--from 0 keeps the
  // intro). A count-in of a few bars stays.
  void SkipALongIntro() {
    int64_t first = INT64_MAX, melody = INT64_MAX;
    for (const auto& n : midi_.notes) first = std::min(first, n.on);
    for (const auto* n : parts_[melody_].notes) melody = std::min(melody, n->on);
    if (midi_.Seconds(melody) - midi_.Seconds(first) <= kLongestIntro) return;
    const int64_t bar = midi_.BarAtOrBefore(melody);
    begin_ = Step(bar);
    skippedBeats_ = static_cast<double>(bar) / midi_.ticksPerQuarter;
  }

  bool Kept(const MidiFile::Note& n) const { return Step(n.on) >= begin_ && Step(n.on) < end_; }
  int64_t Start(const MidiFile::Note& n) const { return Step(n.on) - origin_; }
  // A note held past what a source allows, or past the cut, is let go there.
  int64_t Length(const MidiFile::Note& n) const {
    return std::clamp<int64_t>(std::min(Step(n.off), end_) - Step(n.on), 1, kLongestWord);
  }

  // The melody's notes in chords: those struck within a few milliseconds of the first.
  std::vector<Chord> Chords() const {
    std::vector<const MidiFile::Note*> notes;
    for (const auto* n : parts_[melody_].notes) {
      if (Kept(*n)) notes.push_back(n);
    }
    std::stable_sort(notes.begin(), notes.end(), [](auto* a, auto* b) { return a->on < b->on; });
    std::vector<Chord> chords;
    for (const auto* n : notes) {
      if (chords.empty() || Start(*n) - chords.back().start > StepsOf(kChordSeconds)) chords.push_back({Start(*n), {}});
      chords.back().notes.push_back(n);
    }
    return chords;
  }

  // Each chord becomes a tile if it comes a row or more after the tile before, else its notes
  // sound on the lead alone. A tile takes the top two keys of its chord, leaving out octaves and
  // unisons of a key it has: a melody doubled in one hand is one tile, not a double.
  void Tiles() {
    std::vector<Chord> chords = Chords();
    row_ = Row(chords);
    int64_t free = INT64_MIN;  // where the next tile may start
    for (Chord& chord : chords) {
      std::stable_sort(chord.notes.begin(), chord.notes.end(), [](auto* a, auto* b) { return a->key > b->key; });
      Tile tile{{}, chord.start, 0, chord.notes.front()->on};
      for (const auto* n : chord.notes) {
        const int key = TileKey(n->key);
        const bool doubling = std::any_of(tile.keys.begin(), tile.keys.end(), [&](int k) { return (k - key) % 12 == 0; });
        if (chord.start >= free && tile.keys.size() < 2 && !doubling) {
          tile.keys.push_back(key);
          tile.held = std::max(tile.held, Length(*n));
        } else {
          extra_.push_back({{key}, Start(*n), Length(*n)});
        }
      }
      if (tile.keys.empty()) continue;
      free = chord.start + row_;
      tiles_.push_back(tile);
    }
  }

  // A key on the piano's keys: out-of-range notes move by octaves.
  static int TileKey(int key) {
    while (key < 21) key += 12;
    while (key > 108) key -= 12;
    return key;
  }

  // The row: the largest of the usual fractions of a beat within the melody's shortest step
  // that is not an ornament, so rubato that hurries a step keeps its tile; at most six rows a
  // second.
  int64_t Row(const std::vector<Chord>& chords) const {
    std::vector<int64_t> gaps;
    for (size_t k = 1; k < chords.size(); ++k) gaps.push_back(chords[k].start - chords[k - 1].start);
    if (gaps.empty()) return kGrid;
    std::vector<int64_t> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double usual = static_cast<double>(sorted[sorted.size() / 2]);
    int64_t shortest = INT64_MAX;
    for (int64_t gap : gaps) {
      if (gap >= kOrnamentStep * usual) shortest = std::min(shortest, gap);
    }
    const double fastest = tempo_ / 60.0 / kMaxRowsPerSecond * kGrid;  // steps
    constexpr int64_t kRows[] = {kGrid / 4, kGrid / 3, kGrid / 2, kGrid * 2 / 3, kGrid * 3 / 4, kGrid, kGrid * 3 / 2, kGrid * 2};
    int64_t row = kRows[0];
    for (int64_t candidate : kRows) {
      if (candidate <= shortest) row = candidate;
    }
    for (int64_t candidate : kRows) {
      if (row < fastest && candidate >= fastest) row = candidate;  // the first row slow enough
    }
    return std::max<int64_t>(row, static_cast<int64_t>(std::ceil(fastest)));
  }

  // With a length limit the level ends at the last phrase end before it: where the melody rests
  // (its note ends a row or more before the next tile) or holds a long note, in the last quarter
  // of the limit (20 s at most); else at the last bar line; else at the limit itself. Notes
  // sounding there are let go.
  void Cut() {
    int64_t last = INT64_MIN;
    for (const auto& n : midi_.notes) last = std::max(last, Step(n.off));
    if (limit_ >= last || tiles_.size() < 8) return;
    const int64_t limit = limit_ - origin_;
    const int64_t near = limit - std::min(StepsOf(20), limit / 4);
    size_t before = 0;  // the tiles that start before the limit
    while (before < tiles_.size() && tiles_[before].start < limit) ++before;
    int64_t cut = -1;
    for (size_t k = before; k-- > 7 && cut < 0 && tiles_[k].start >= near;) {
      const Tile& t = tiles_[k];
      const int64_t end = t.start + t.held;
      const int64_t next = k + 1 < tiles_.size() ? tiles_[k + 1].start : INT64_MAX;
      const bool rest = next - end >= row_, held = SecondsOf(t.held) >= kLongSeconds;
      if (end <= limit && (rest || held)) cut = end;
    }
    const int64_t bar = Step(midi_.BarAtOrBefore(TickAt(limit_))) - origin_;
    if (cut < 0) cut = bar > tiles_[7].start ? bar : limit;
    end_ = cut + origin_;
    while (!tiles_.empty() && tiles_.back().start >= cut) tiles_.pop_back();
    for (Tile& t : tiles_) t.held = std::min(t.held, cut - t.start);
    std::erase_if(extra_, [&](const Sounding& s) { return s.start >= cut; });
    for (Sounding& s : extra_) s.length = std::min(s.length, cut - s.start);
  }

  // How much a tile carries the melody: a bar line above a beat above a half beat above the
  // rest, then how long it is held, then how long after the tile before it comes.
  std::tuple<int, int64_t, int64_t> Weight(size_t k) const {
    const Tile& t = tiles_[k];
    const int64_t quarter = midi_.ticksPerQuarter, slack = std::max<int64_t>(1, quarter / 16);
    const int64_t bar = midi_.BarAtOrBefore(t.tick + slack);
    const auto on = [&](int64_t unit) {
      unit = std::max<int64_t>(1, unit);
      return std::abs((t.tick - bar + unit / 2) % unit - unit / 2) <= slack;
    };
    const int metre = std::abs(t.tick - bar) <= slack ? 3 : on(quarter) ? 2 : on(quarter / 2) ? 1 : 0;
    return {metre, t.held, k > 0 ? t.start - tiles_[k - 1].start : INT64_MAX};
  }

  // No more touches in any five seconds than the difficulty asks: where a window holds too
  // many, its lightest double tile gives up its lower key first, then its lightest tile goes.
  // Both sound on the lead as before, so the song is the same.
  void Thin() {
    const int budget = static_cast<int>(std::floor(MidiImport::TouchBound(options_.difficulty) * TouchRate::kWindow + 1e-9));
    std::vector<bool> gone(tiles_.size(), false);
    std::deque<size_t> window;
    int touches = 0;
    for (size_t k = 0; k < tiles_.size(); ++k) {
      window.push_back(k);
      touches += static_cast<int>(tiles_[k].keys.size());
      while (TouchRate::Apart(SecondsOf(tiles_[window.front()].start), SecondsOf(tiles_[k].start))) {
        touches -= static_cast<int>(tiles_[window.front()].keys.size());
        window.pop_front();
      }
      while (touches > budget) {
        touches -= Lighten(window, gone);
      }
    }
    size_t kept = 0;
    for (size_t k = 0; k < tiles_.size(); ++k) {
      if (!gone[k]) tiles_[kept++] = tiles_[k];
    }
    tiles_.resize(kept);
  }

  // Takes the lightest double's lower key, else the lightest tile, out of `window`; returns
  // the touches that saves.
  int Lighten(std::deque<size_t>& window, std::vector<bool>& gone) {
    const auto lightest = [&](bool doubles) {
      auto best = window.end();
      for (auto it = window.begin(); it != window.end(); ++it) {
        if (doubles && tiles_[*it].keys.size() < 2) continue;
        if (best == window.end() || Weight(*it) < Weight(*best)) best = it;
      }
      return best;
    };
    if (auto it = lightest(true); it != window.end()) {
      Tile& t = tiles_[*it];
      extra_.push_back({{t.keys.back()}, t.start, t.held});
      t.keys.pop_back();
      return 1;
    }
    const auto it = lightest(false);
    Tile& t = tiles_[*it];
    for (int key : t.keys) extra_.push_back({{key}, t.start, t.held});
    gone[*it] = true;
    const int saved = static_cast<int>(t.keys.size());
    window.erase(it);
    return saved;
  }

  std::string LevelName() const {
    return std::filesystem::path(path_).stem().string() + ".level";
  }

  // The --title given, else the first track's name when it is a title, else the file's name.
  std::string Title() const {
    if (!options_.title.empty()) return options_.title;
    if (!midi_.trackNames.empty() && !IsGenericName(midi_.trackNames.front())) return midi_.trackNames.front();
    return TidyFileName(std::filesystem::path(path_).stem().string());
  }

  // What notation programs and sequencers call a first track that holds the tempo map.
  static bool IsGenericName(const std::string& name) {
    std::string words;
    for (char c : name) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (std::isalpha(u)) words += static_cast<char>(std::tolower(u));
      else if (!words.empty() && words.back() != ' ') words += ' ';
    }
    while (!words.empty() && words.back() == ' ') words.pop_back();
    static const std::set<std::string> generic = {"", "control track", "conductor", "conductor track", "tempo",
                                                  "tempo track", "tempo map", "track", "untitled", "sequence",
                                                  "new track", "midi", "global", "meta", "title"};
    return generic.count(words) > 0;
  }

  // "fur_elise-2" reads "Fur elise 2": separators become spaces, the first letter a capital.
  static std::string TidyFileName(const std::string& stem) {
    std::string out;
    for (char c : TextEncoding::FromUtf8OrLatin1(stem)) {
      const bool separator = c == '_' || c == '-' || c == '.' || c == ' ';
      if (!separator) out += c;
      else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
  }

  std::string Header() {
    std::string text = "# Imported from " + std::filesystem::path(path_).filename().string() +
                       ": the tiles are track " + std::to_string(melody_ + 1) + ", the other tracks the parts.\n";
    if (skippedBeats_ > 0) {
      text += "# It starts at beat " + Number(skippedBeats_) + ", where the melody does (--from 0 keeps the intro).\n";
    }
    text += "title: " + Clean(Title()) + "\n";
    text += "singer: " + Clean(options_.singer.empty() ? "Unknown" : options_.singer) + "\n";
    text += "tempo: " + Number(tempo_) + "\nrow: " + Beats(row_) + "\n";
    text += "status: none\nstart: classic\nsound: piano\n";
    text += "instrument lead: " + Instrument(parts_[melody_], 0.0, 1.0) + "\n";
    text += "instrument hold: string-ensemble-2 pan 0.35 volume 0.4\n";
    std::set<std::string> taken = {"lead", "hand", "hold", "edm-lead", "edm-pad", "edm-bass", "drums"};
    for (size_t i = 0; i < parts_.size(); ++i) {
      if (static_cast<int>(i) == melody_) continue;
      std::string name = PartName(parts_[i]);
      for (int n = 2; taken.count(name); ++n) name = PartName(parts_[i]) + "-" + std::to_string(n);
      taken.insert(name);
      names_[i] = name;
      const double spread = (names_.size() % 2 ? -0.3 : 0.3);
      text += "instrument " + name + ": " + Instrument(parts_[i], spread, 0.8) + "\n";
    }
    text += "prices: 0 100 200 300\n";
    return text;
  }

  // A title or a name on one line, without what would start a comment.
  static std::string Clean(const std::string& text) {
    std::string out;
    std::string spaced = text;
    std::replace_if(spaced.begin(), spaced.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    for (char c : TextEncoding::FromUtf8OrLatin1(spaced)) out += c == '#' ? ' ' : c;
    const size_t begin = out.find_first_not_of(' '), end = out.find_last_not_of(' ');
    return begin == std::string::npos ? "Untitled" : out.substr(begin, end - begin + 1);
  }

  // Where the track stands and how loud, as its controllers say, else `spread` and `loudness`.
  static std::string Instrument(const Part& part, double spread, double loudness) {
    const double pan = part.setup.pan >= 0 ? std::clamp((part.setup.pan - 64) / 63.5, -1.0, 1.0) : spread;
    const double volume = part.setup.volume >= 0 ? part.setup.volume / 127.0 : loudness;
    return GeneralMidi::Name(part.program) + " pan " + Number(pan) + " volume " + Number(volume);
  }

  // The track's name in the table's spelling, else its instrument's.
  static std::string PartName(const Part& part) {
    std::string name;
    for (char c : part.trackName) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (std::isalnum(u) && u < 0x80) name += static_cast<char>(std::tolower(u));
      else if (!name.empty() && name.back() != '-') name += '-';
      if (name.size() >= 24) break;
    }
    while (!name.empty() && name.back() == '-') name.pop_back();
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) name = GeneralMidi::Name(part.program);
    return name;
  }

  // Sections of about four bars, each starting on a tile, then the play line. Tiles and every
  // part's notes are in start order, so each section takes its run of them in turn.
  std::string Sections() {
    std::vector<int64_t> bounds = {0};
    for (const Tile& t : tiles_) {
      if (t.start >= bounds.back() + kSectionSteps) bounds.push_back(t.start);
    }
    int64_t end = tiles_.back().start + std::max<int64_t>(tiles_.back().held, 1);
    for (size_t i = 0; i < parts_.size(); ++i) {
      for (const auto* n : parts_[i].notes) {
        if (Kept(*n)) end = std::max(end, Start(*n) + 1);
      }
    }
    for (const auto& s : extra_) end = std::max(end, s.start + 1);
    bounds.push_back(end);

    const std::vector<std::pair<std::string, std::vector<Sounding>>> parts = Accompaniment();
    std::vector<size_t> next(parts.size(), 0);  // each part's first note not yet laid
    size_t tile = 0;
    std::string play = "play:", body;
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
      const std::string name = "S" + std::to_string(k + 1);
      play += " " + name;
      body += "\n[" + name + "]\n" + TileLine(bounds[k], bounds[k + 1], tile) + "\n";
      for (size_t p = 0; p < parts.size(); ++p) {
        for (const std::string& line : Voices(parts[p].first, parts[p].second, bounds[k], bounds[k + 1], next[p])) {
          body += line + "\n";
        }
      }
    }
    return play + "\n" + body;
  }

  // The tiles from `tile` on that start before `to`; `tile` is left at the first one after.
  std::string TileLine(int64_t from, int64_t to, size_t& tile) const {
    Line line("");
    int64_t at = from;
    for (; tile < tiles_.size() && tiles_[tile].start < to; ++tile) {
      const Tile& t = tiles_[tile];
      line.Rest(t.start - at);
      const int64_t next = tile + 1 < tiles_.size() ? tiles_[tile + 1].start : std::max(to, t.start + t.held);
      const int64_t held = std::min(t.held, next - t.start);
      // A note held long enough to feel held becomes a long tile, two rows tall at least.
      const bool isLong = held >= 2 * row_ && SecondsOf(held) >= kLongSeconds;
      const int64_t length = isLong ? held : std::min(next - t.start, std::max(held, row_));
      line.Word(t.keys, length, isLong ? "_" : "");
      at = t.start + length;
    }
    line.Rest(to - at);
    return line.text().substr(1);
  }

  // The lead's notes without a tile, then each other part's, by name, in start order.
  std::vector<std::pair<std::string, std::vector<Sounding>>> Accompaniment() const {
    std::vector<std::pair<std::string, std::vector<Sounding>>> parts;
    parts.emplace_back("lead", extra_);
    for (size_t i = 0; i < parts_.size(); ++i) {
      if (static_cast<int>(i) == melody_) continue;
      std::vector<Sounding> notes;
      for (const auto* n : parts_[i].notes) {
        if (Kept(*n) && n->key >= 12 && n->key <= 119) notes.push_back({{n->key}, Start(*n), Length(*n)});
      }
      parts.emplace_back(names_.at(i), std::move(notes));
    }
    for (auto& [name, notes] : parts) {
      std::stable_sort(notes.begin(), notes.end(), [](const Sounding& a, const Sounding& b) { return a.start < b.start; });
    }
    return parts;
  }

  // The notes from `first` on that start before `to`, in voices that never overlap themselves;
  // notes struck together for as long make one word. `first` is left at the next section's.
  static std::vector<std::string> Voices(const std::string& name, const std::vector<Sounding>& notes, int64_t from,
                                         int64_t to, size_t& first) {
    std::map<std::pair<int64_t, int64_t>, std::vector<int>> struck;  // (start, length) -> keys
    for (; first < notes.size() && notes[first].start < to; ++first) {
      const Sounding& n = notes[first];
      if (n.start >= from) struck[{n.start, n.length}].push_back(n.keys.front());
    }
    std::vector<std::vector<Sounding>> voices;
    std::vector<int64_t> free;
    for (auto& [when, keys] : struck) {
      std::sort(keys.begin(), keys.end());
      keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
      for (size_t first = 0; first < keys.size(); first += 8) {
        const std::vector<int> chord(keys.begin() + first, keys.begin() + std::min(keys.size(), first + 8));
        size_t v = 0;
        while (v < voices.size() && free[v] > when.first) ++v;
        if (v == voices.size()) voices.emplace_back(), free.push_back(0);
        voices[v].push_back({chord, when.first, when.second});
        free[v] = when.first + when.second;
      }
    }
    std::vector<std::string> lines;
    for (size_t v = 0; v < voices.size(); ++v) {
      Line line("part " + name + (v ? "/" + std::to_string(v + 1) : "") + ":");
      int64_t at = from;
      for (const auto& s : voices[v]) {
        line.Rest(s.start - at);
        line.Word(s.keys, s.length);
        at = s.start + s.length;
      }
      lines.push_back(line.text());
    }
    return lines;
  }

  const MidiFile& midi_;
  std::string path_;
  MidiImport::Options options_;
  std::vector<Part> parts_;
  int melody_ = 0;
  double tempo_ = 120;
  int64_t begin_ = INT64_MIN, end_ = INT64_MAX;  // steps of the file the level keeps
  int64_t limit_ = INT64_MAX;                    // the latest end a length limit allows
  double skippedBeats_ = 0;                      // the intro left out, in the file's beats
  int64_t origin_ = 0, row_ = kGrid / 2;         // beat 0; the row
  std::vector<Tile> tiles_;
  std::vector<Sounding> extra_;  // melody notes without a tile of their own
  std::map<size_t, std::string> names_;
};

}  // namespace

// The bounds are the game's (ChartDensity), which its own import of a recording keeps to too.
double MidiImport::TouchBound(Difficulty difficulty) {
  return ChartDensity::MaxTouchesPerSecond(difficulty);
}

bool MidiImport::ToLevel(const MidiFile& midi, const std::string& path, const Options& options, std::string& level,
                         std::string& error) {
  if (midi.notes.empty()) {
    error = path + ": the file has no notes";
    return false;
  }
  return Importer(midi, path, options).Run(level, error);
}

std::string MidiImport::Tracks(const MidiFile& midi) {
  const std::vector<Part> parts = Parts(midi);
  const int melody = DefaultMelody(parts);
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    char line[256];
    std::snprintf(line, sizeof(line), "%2zu  %-20s %-24s %5zu notes, mean %s%s\n", i + 1,
                  p.trackName.empty() ? "(no name)" : p.trackName.substr(0, 20).c_str(),
                  GeneralMidi::Name(p.program).c_str(), p.notes.size(), PitchName(static_cast<int>(std::lround(p.meanKey()))).c_str(),
                  static_cast<int>(i) == melody ? "  <- the melody by default" : "");
    text += line;
  }
  return text;
}

}  // namespace tiles
