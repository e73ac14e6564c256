/*
 * Reads a level source, a text of header keys followed by named sections, and lays it out as timed
 * notes. Load reads the file and Parse runs a SourceParser over it in two stages. The first goes
 * line by line, storing header values in the LevelSource and notes, chords and part voices in
 * their sections, with lengths but no start times. The second, once the header is known to be
 * complete, walks the `play` list and gives every placed note its beat and transposition. The
 * first fault ends the work, and the caller's LevelSource is replaced only on success.
 */
#include "LevelSource.h"

#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "TextEncoding.h"
#include "ToolFiles.h"

namespace tiles {

namespace {

constexpr double kMaxLength = 64;  // beats; longer than any tile can sensibly be

// One word of a note line. It has no start time: that depends on where `play` puts the section,
// and a section played twice yields two sets of notes. `line` is kept so that faults found while
// arranging can still name the source line.
struct SectionNote {
  std::vector<int> pitches;  // empty: a rest
  double length = 0;
  bool isLong = false;
  bool isConvert = false;
  int line = 0;
};

struct SectionChord {
  std::vector<int> pitches;  // empty: no chord
  double length = 0;
  int line = 0;
};

struct SectionPartNote {
  std::vector<int> pitches;  // empty: a rest
  double length = 0;
  int line = 0;
};

// One voice of a written-out part: "strings", or "strings/2" for a second voice of its instrument.
struct SectionVoice {
  std::vector<SectionPartNote> notes;
  // Length used by a note that gives none. It belongs to the voice within its section, so every
  // voice starts each section at one beat, unlike the tiles' length, which carries over from
  // section to section.
  double lastLength = 1;
};

struct Section {
  int line = 0;
  std::vector<SectionNote> notes;
  std::vector<SectionChord> chords;
  // Keyed by the full voice name, so "strings" and "strings/2" are kept apart and each runs from
  // the start of the section.
  std::map<std::string, SectionVoice> voices;
};

// The instruments a level has when its table leaves them out, by its `sound`.
std::vector<LevelSource::Instrument> DefaultInstruments(LevelSource::Sound sound) {
  // The result of Find is dereferenced unchecked, so every name used below must be one that
  // GeneralMidi's table holds.
  const auto gm = [](const char* name) { return *GeneralMidi::Find(name); };
  const bool piano = sound == LevelSource::Sound::Piano;
  return {
      {"lead", gm(piano ? "acoustic-grand-piano" : "orchestral-harp"), 0.05, 1.0, 0},
      {"hand", gm(piano ? "acoustic-grand-piano" : "acoustic-guitar-nylon"), -0.25, 0.75, 0},
      {"hold", gm("string-ensemble-2"), 0.35, 0.5, 0},
      {"edm-lead", gm("lead-2-sawtooth"), 0.1, 0.6, 0},
      {"edm-pad", gm("pad-2-warm"), -0.1, 0.6, 0},
      {"edm-bass", gm("synth-bass-1"), 0.0, 0.8, 0},
      {"drums", gm("electronic-kit"), 0.0, 0.6, 0},
  };
}

// "strings/2" plays on the instrument of "strings".
std::string InstrumentOfVoice(const std::string& voice) { return voice.substr(0, voice.find('/')); }

// Spaces and '/' are refused because a '/' separates a part from its voice number. The isalpha
// test rules out a leading digit or hyphen; capitals fall to the second test.
bool IsPartName(const std::string& name) {
  return !name.empty() && std::isalpha(static_cast<unsigned char>(name[0])) &&
         name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
}

// Collects the first fault; every later check is skipped once one is found.
class Reader {
 public:
  explicit Reader(const std::string& path) : path_(path) {}
  bool Fail(int line, const std::string& message) {
    // Later messages are dropped, so callers may carry on after a failure without hiding its
    // cause. Returning false lets a bool method fail and return in one statement.
    if (error_.empty()) error_ = path_ + ":" + std::to_string(line) + ": " + message;
    return false;
  }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
};

std::string Trim(const std::string& s) {
  size_t begin = 0, end = s.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(s[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
  return s.substr(begin, end - begin);
}

// A comment runs from a '#' that starts the line or follows a space to the end of the line;
// a '#' inside a word is a sharp (F#4).
std::string WithoutComment(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    // The rule applies to every line, titles included: "title: Take #2" reads as "Take", while
    // "F#4" keeps its sharp.
    if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
      return line.substr(0, i);
    }
  }
  return line;
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> words;
  std::istringstream in(s);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A finite number written as a decimal ("1.5") or a fraction ("3/2"); the whole text must be used.
std::optional<double> ParseNumber(const std::string& text) {
  // Splits at the first slash and parses both sides the same way, so a second slash belongs to the
  // divisor: "6/3/2" is 6 / (3/2) = 4. A zero divisor is refused before the division.
  const size_t slash = text.find('/');
  if (slash != std::string::npos) {
    const auto top = ParseNumber(text.substr(0, slash));
    const auto bottom = ParseNumber(text.substr(slash + 1));
    if (!top || !bottom || *bottom == 0) return std::nullopt;
    return *top / *bottom;
  }
  // strtod skips leading blanks, so they are refused here; trailing ones are caught by the end
  // check below.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod also accepts "inf" and "nan", and returns infinity on overflow, hence the finite test.
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int> ParseInt(const std::string& text) {
  const auto value = ParseNumber(text);
  // Works on the value, not the spelling, so "4/2" is the whole number 2. The 1e9 limit keeps the
  // cast within the range of int.
  if (!value || *value != std::floor(*value) || std::fabs(*value) > 1e9) return std::nullopt;
  return static_cast<int>(*value);
}

// "C4" is MIDI 60; sharps (#) and flats (b) follow the letter.
std::optional<int> ParsePitch(const std::string& text) {
  static const std::map<char, int> kClass = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                             {'G', 7}, {'A', 9}, {'B', 11}};
  if (text.size() < 2 || !kClass.count(text[0])) return std::nullopt;
  int pitch = kClass.at(text[0]);
  size_t i = 1;
  if (text[i] == '#') ++pitch, ++i;
  else if (text[i] == 'b') --pitch, ++i;
  const auto octave = ParseInt(text.substr(i));
  // ParseInt alone would accept "+4", "4.0" or "8/2" as an octave, so the text must also be digits
  // only.
  if (!octave || *octave < 0 || *octave > 8 || text.substr(i).find_first_not_of("0123456789") !=
      std::string::npos) {
    return std::nullopt;
  }
  // The octave is the one written after the letter, even when the accidental crosses its edge:
  // "F#4" is 12 * 5 + 6 = 66, and "Cb4" is 60 - 1 = 59, the same key as "B3".
  return 12 * (*octave + 1) + pitch;
}

// Chord symbols: root letter, optional # or b, then "", "m", "7", "m7", "maj7", "dim", "aug",
// "sus2", "sus4"; an optional "/X" puts X in the bass. Roots sit in the octave from C3.
std::optional<std::vector<int>> ParseChordSymbol(const std::string& text) {
  static const std::map<std::string, std::vector<int>> kShapes = {
      {"", {0, 4, 7}},        {"m", {0, 3, 7}},       {"7", {0, 4, 7, 10}},
      {"m7", {0, 3, 7, 10}},  {"maj7", {0, 4, 7, 11}}, {"dim", {0, 3, 6}},
      {"aug", {0, 4, 8}},     {"sus2", {0, 2, 7}},    {"sus4", {0, 5, 7}}};
  std::string symbol = text, bass;
  if (const size_t slash = text.find('/'); slash != std::string::npos) {
    symbol = text.substr(0, slash);
    bass = text.substr(slash + 1);
  }
  // An accidental is taken as part of the root before the shape is looked up: "Bb7" splits into
  // "Bb" and "7", giving root 58 and pitches 58, 62, 65, 68.
  size_t rootEnd = (symbol.size() > 1 && (symbol[1] == '#' || symbol[1] == 'b')) ? 2 : 1;
  const auto root = ParsePitch(symbol.substr(0, rootEnd) + "3");
  // The root is tested first for a reason: with an empty symbol, as in "/G", rootEnd is past the
  // end and substr would throw, but the failed root stops the evaluation before that.
  if (!root || !kShapes.count(symbol.substr(rootEnd))) return std::nullopt;
  std::vector<int> pitches;
  for (int step : kShapes.at(symbol.substr(rootEnd))) pitches.push_back(*root + step);
  if (!bass.empty()) {
    const auto low = ParsePitch(bass + "2");
    if (!low) return std::nullopt;
    // Lifts the bass an octave when it still does not pass the root. In "G/D" the root is 55 and
    // D2 is 38; 50 fits, so D3 is used. In "C/G" the root is 48 and G2 is 43; 55 would be above
    // it, so 43 stays.
    pitches.insert(pitches.begin(), *low + (*low + 12 <= *root ? 12 : 0));
  }
  return pitches;
}

// Holds the state of one parse. Run is meant to be called once per object: sections, seen keys and
// carried lengths are not reset. While `current_` is null the lines are header lines; the first
// section header ends that phase for good.
class SourceParser {
 public:
  SourceParser(const std::string& path, LevelSource& out) : reader_(path), out_(out) {}

  bool Run(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (!reader_.failed() && std::getline(in, raw)) {
      // Counted before blank and comment lines are skipped, so messages carry the line numbers an
      // editor shows.
      ++line;
      const std::string content = Trim(WithoutComment(raw));
      if (!content.empty()) Line(line, content);
    }
    // Faults with no line of their own, such as a missing key or too few tiles, are reported at
    // the last line read.
    lastLine_ = line;
    if (!reader_.failed()) CheckHeader();
    // Arrange relies on the checks before it: the instrument table must be complete before part
    // voices are placed.
    if (!reader_.failed()) Arrange();
    return !reader_.failed();
  }

  const std::string& error() const { return reader_.error(); }

 private:
  void Line(int line, const std::string& content) {
    if (content.front() == '[') return SectionHeader(line, content);
    const size_t colon = content.find(':');
    // In a section most lines are notes, where a colon introduces a length: "C4:1 E4" gives the
    // key "C4". Such a key matches neither "chords" nor "part ", so the whole line goes on to
    // NoteLine.
    const std::string key = colon == std::string::npos ? "" : Trim(content.substr(0, colon));
    const std::string value = colon == std::string::npos ? "" : Trim(content.substr(colon + 1));
    if (current_ == nullptr) {
      if (key.empty()) return void(reader_.Fail(line, "expected 'key: value' before the first section"));
      return HeaderKey(line, key, value);
    }
    if (key == "chords") return ChordLine(line, value);
    if (key.rfind("part ", 0) == 0) return PartLine(line, Trim(key.substr(5)), value);
    NoteLine(line, content);
  }

  void SectionHeader(int line, const std::string& content) {
    // The size test refuses "[]" and a lone "[". The allowed characters leave out '+' and '-',
    // because a `play` item such as "Chorus+2" is split at the sign.
    const std::string name = content.size() > 2 && content.back() == ']'
                                 ? content.substr(1, content.size() - 2) : "";
    if (name.empty() || name.find_first_not_of(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_'") != std::string::npos) {
      return void(reader_.Fail(line, "bad section header '" + content + "' (expected [Name])"));
    }
    if (sections_.count(name)) return void(reader_.Fail(line, "section '" + name + "' defined twice"));
    // The defaults can only be chosen once the header is over, since `sound` may come after the
    // instrument lines, and they must be there before the first part line looks up its instrument.
    if (current_ == nullptr) FinishInstruments();
    // The pointer stays valid as more sections are added, because std::map does not move its
    // elements.
    current_ = &sections_[name];
    current_->line = line;
  }

  void HeaderKey(int line, const std::string& key, const std::string& value) {
    // The whole key is remembered, so "instrument bass" and "instrument drums" count as different
    // keys, while repeating one of them with the same spelling fails.
    if (!seen_.insert(key).second) return void(reader_.Fail(line, "key '" + key + "' given twice"));
    if (key == "title") out_.title = value;
    else if (key == "singer") out_.singer = value;
    else if (key == "tempo") Number(line, key, value, 20, 400, out_.tempo);
    else if (key == "row") Number(line, key, value, 0.0625, 8, out_.row);
    else if (key == "lead") Number(line, key, value, 0, 16, out_.lead);
    else if (key == "status") Choice(line, key, value, {"none", "new", "hot"}, out_.status);
    else if (key == "start") {
      int edm = 0;
      Choice(line, key, value, {"classic", "edm"}, edm);
      out_.startEdm = edm == 1;
    } else if (key == "sound") {
      int sound = 0;
      Choice(line, key, value, {"piano", "pluck"}, sound);
      out_.sound = sound == 1 ? LevelSource::Sound::Pluck : LevelSource::Sound::Piano;
    } else if (key.rfind("instrument ", 0) == 0) InstrumentLine(line, Trim(key.substr(11)), value);
    else if (key == "prices") Prices(line, value);
    else if (key == "play") { play_ = Words(value); playLine_ = line; }
    else if (key == "recording") Recording(line, value);
    else reader_.Fail(line, "unknown key '" + key + "'");
    if ((key == "title" || key == "singer") && value.empty()) reader_.Fail(line, "empty " + key);
    // The catalogue is JSON, which holds UTF-8 only: a title in another encoding stops here.
    if ((key == "title" || key == "singer") && !TextEncoding::IsUtf8(value)) {
      reader_.Fail(line, key + " is not UTF-8 text (save the level source as UTF-8)");
    }
  }

  // "FILE from S to E gain G": the file's name may hold spaces, so the numbers are read after
  // its last " from ".
  void Recording(int line, const std::string& value) {
    const size_t cut = value.rfind(" from ");
    const std::vector<std::string> words = Words(cut == std::string::npos ? "" : value.substr(cut + 6));
    // Gives nothing unless there are exactly five words, and the test below checks these results
    // first, so words[1] and words[3] are read only when they exist. For "my song from 12.5 to 40
    // gain -3" the words are 12.5, to, 40, gain, -3.
    const auto number = [&](size_t i) { return words.size() == 5 ? ParseNumber(words[i]) : std::nullopt; };
    const auto from = number(0), to = number(2), gain = number(4);
    if (!from || !to || !gain || words[1] != "to" || words[3] != "gain" || *to <= *from || std::fabs(*gain) > 40) {
      return void(reader_.Fail(line, "recording '" + value + "' is not 'FILE from S to E gain G' (seconds, E after S, G in dB within 40)"));
    }
    out_.recording = Trim(value.substr(0, cut));
    out_.recordingFrom = *from;
    out_.recordingTo = *to;
    out_.recordingGainDb = *gain;
  }

  void Number(int line, const std::string& key, const std::string& value, double low, double high,
              double& into) {
    // Both limits are allowed values. On a fault `into` keeps what it had.
    const auto number = ParseNumber(value);
    if (!number || *number < low || *number > high) {
      reader_.Fail(line, key + " '" + value + "' is not a number from " + Format(low) + " to " +
                             Format(high));
      return;
    }
    into = *number;
  }

  void Choice(int line, const std::string& key, const std::string& value,
              const std::vector<std::string>& options, int& into) {
    for (size_t i = 0; i < options.size(); ++i) {
      // The position in the list is the stored value, so the order of the options at the call
      // matters: for `status`, "none" is 0, "new" is 1 and "hot" is 2.
      if (value == options[i]) return void(into = static_cast<int>(i));
    }
    std::string list;
    for (const auto& o : options) list += (list.empty() ? "" : " | ") + o;
    reader_.Fail(line, key + " '" + value + "' is not one of " + list);
  }

  void Prices(int line, const std::string& value) {
    const auto words = Words(value);
    if (words.size() != 4) return void(reader_.Fail(line, "prices needs four gold prices (modes 1 to 4)"));
    for (size_t i = 0; i < 4; ++i) {
      const auto price = ParseInt(words[i]);
      if (!price || *price < 0 || *price > 1000000) {
        return void(reader_.Fail(line, "price '" + words[i] + "' is not a whole number of gold from 0"));
      }
      out_.prices[i] = *price;
    }
  }

  // "instrument strings: string-ensemble-1 pan -0.3 volume 0.8": a General MIDI name, then an
  // optional place in the stereo field and loudness.
  void InstrumentLine(int line, const std::string& part, const std::string& value) {
    if (!IsPartName(part)) {
      return void(reader_.Fail(line, "bad part name '" + part + "' (lower-case letters, digits and -)"));
    }
    const auto words = Words(value);
    LevelSource::Instrument instrument{part, {}, 0.0, 1.0, line};
    const auto program = words.empty() ? std::nullopt : GeneralMidi::Find(words[0]);
    if (!program) {
      return void(reader_.Fail(line, "'" + value + "' does not start with a General MIDI instrument name"));
    }
    instrument.program = *program;
    // The words after the name are read in pairs, in any order. The size test makes sure a value
    // follows before words[i + 1] is read, so "pan" at the end of the line is a fault.
    for (size_t i = 1; i < words.size(); i += 2) {
      const bool pan = words[i] == "pan";
      if ((!pan && words[i] != "volume") || i + 1 >= words.size()) {
        return void(reader_.Fail(line, "expected 'pan N' or 'volume N' after the instrument, not '" + words[i] + "'"));
      }
      // Pan runs from -1 to 1 and volume from 0 to 1; the last argument picks the field that
      // Number writes to.
      Number(line, words[i], words[i + 1], pan ? -1 : 0, 1, pan ? instrument.pan : instrument.volume);
    }
    instruments_.push_back(instrument);
  }

  // The table, completed with the defaults of the level's sound for the parts it leaves out.
  void FinishInstruments() {
    // Only parts not yet in the table are added, so an instrument line for "lead" replaces the
    // default lead and leaves the other defaults in place.
    for (const auto& fallback : DefaultInstruments(out_.sound)) {
      if (!Instrument(fallback.part)) instruments_.push_back(fallback);
    }
  }

  const LevelSource::Instrument* Instrument(const std::string& part) const {
    for (const auto& i : instruments_) {
      if (i.part == part) return &i;
    }
    return nullptr;
  }

  // "part bass: C2:1 G2 -:1/2 C2+C3:3/2": one voice of a part, note by note (any number of
  // pitches struck together, rests as "-"), from the start of the section.
  void PartLine(int line, const std::string& voice, const std::string& value) {
    const std::string part = InstrumentOfVoice(voice);
    // "strings" counts as voice 1 and "strings/2" as voice 2. "strings/" leaves an empty number
    // and "strings/2/3" leaves "2/3"; both are refused.
    const std::string number = voice.size() > part.size() ? voice.substr(part.size() + 1) : "1";
    if (!IsPartName(part) || number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
      return void(reader_.Fail(line, "bad part name '" + voice + "' (a name, then /2, /3 for more voices)"));
    }
    if (!Instrument(part)) {
      return void(reader_.Fail(line, "part '" + part + "' has no instrument (add 'instrument " + part +
                                         ": NAME' to the header)"));
    }
    // Several lines for the same voice in a section continue one another, with the last length
    // carried along.
    SectionVoice& into = current_->voices[voice];
    for (const std::string& word : Words(value)) {
      if (word == "|") continue;
      SectionPartNote note;
      note.line = line;
      // Runs for rests too, so a rest's length also becomes the default for the next note.
      if (!Length(line, word, word, into.lastLength, note.length)) return;
      const std::string pitches = word.substr(0, word.find(':'));
      if (pitches != "-" && !PartPitches(line, word, pitches, note.pitches)) return;
      into.notes.push_back(note);
    }
  }

  bool PartPitches(int line, const std::string& word, const std::string& text, std::vector<int>& into) {
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, '+');) {
      const auto pitch = ParsePitch(part);
      if (!pitch) return reader_.Fail(line, "bad pitch '" + part + "' in '" + word + "'");
      into.push_back(*pitch);
    }
    if (into.empty() || into.size() > 8) {
      return reader_.Fail(line, "a part strikes one to eight pitches at once: '" + word + "'");
    }
    return true;
  }

  // "C4", "C4+E4:2_", "G5:1/2", "-:1": pitches, optional ":length", optional mark (_ long, ! convert).
  void NoteLine(int line, const std::string& content) {
    for (const std::string& word : Words(content)) {
      if (word == "|") continue;
      std::string token = word;
      SectionNote note;
      note.line = line;
      // The mark must come off before the length is read, since ParseNumber accepts no leftover
      // characters. A convert note is also marked long, so CheckNotes holds it to the same minimum
      // length.
      if (token.back() == '_' || token.back() == '!') {
        note.isLong = true;
        note.isConvert = token.back() == '!';
        token.pop_back();
      }
      const std::string pitches = token.substr(0, token.find(':'));
      // The carried length is a member, so it passes through rests, lines and sections. In "C4:1/2
      // E4 G4:2_" the lengths are 0.5, 0.5 and 2, and a following note without a length lasts 2
      // beats.
      if (!Length(line, word, token, lastNoteLength_, note.length)) return;
      if (pitches != "-" && !Pitches(line, word, pitches, note.pitches)) return;
      if (pitches == "-" && note.isLong) return void(reader_.Fail(line, "a rest cannot be long: '" + word + "'"));
      if (note.isConvert && note.pitches.size() > 1) {
        return void(reader_.Fail(line, "a convert note cannot also be double: '" + word + "'"));
      }
      current_->notes.push_back(note);
    }
  }

  void ChordLine(int line, const std::string& value) {
    for (const std::string& word : Words(value)) {
      if (word == "|") continue;
      SectionChord chord;
      chord.line = line;
      // Chords carry their own length, starting at 4 beats, apart from that of the tiles.
      if (!Length(line, word, word, lastChordLength_, chord.length)) return;
      const std::string symbol = word.substr(0, word.find(':'));
      if (symbol != "-") {
        const auto pitches = ParseChordSymbol(symbol);
        if (!pitches) return void(reader_.Fail(line, "bad chord '" + word + "'"));
        chord.pitches = *pitches;
      }
      current_->chords.push_back(chord);
    }
  }

  // The length after ':' in beats; without one, the length of the previous note (or chord).
  bool Length(int line, const std::string& word, const std::string& token, double& last,
              double& length) {
    const size_t colon = token.find(':');
    if (colon == std::string::npos) {
      length = last;
      return true;
    }
    const auto value = ParseNumber(token.substr(colon + 1));
    // Zero and negative lengths are refused, so time moves forward with every note and tiles come
    // out in order of their beats.
    if (!value || *value <= 0 || *value > kMaxLength) {
      return reader_.Fail(line, "bad length in '" + word + "' (beats, above 0, at most 64)");
    }
    last = length = *value;
    return true;
  }

  bool Pitches(int line, const std::string& word, const std::string& text, std::vector<int>& into) {
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, '+');) {
      const auto pitch = ParsePitch(part);
      if (!pitch) return reader_.Fail(line, "bad pitch '" + part + "' in '" + word + "'");
      into.push_back(*pitch);
    }
    if (into.empty() || into.size() > 2) {
      return reader_.Fail(line, "a tile has one pitch, or two for a double tile: '" + word + "'");
    }
    return true;
  }

  void CheckHeader() {
    // These keys are required; `row`, `lead`, `sound`, `recording` and the instrument lines may be
    // left out.
    for (const char* key : {"title", "singer", "tempo", "status", "start", "prices", "play"}) {
      if (!seen_.count(key)) return void(reader_.Fail(lastLine_, std::string("missing key '") + key + "'"));
    }
    if (play_.empty()) reader_.Fail(playLine_, "play lists no sections");
    // Without any section the table has not been completed yet, as that otherwise happens at the
    // first section header.
    if (current_ == nullptr) FinishInstruments();
    out_.instruments = instruments_;
  }

  // Lays the played sections end to end on one beat grid and checks the result as a chart.
  void Arrange() {
    double beat = 0;
    for (const std::string& item : play_) {
      // The sign stays with the number: "Chorus-3" gives the name "Chorus" and a shift of -3
      // semitones. An item without a sign is played as written, and shifts go up to 36 either way.
      const size_t sign = item.find_first_of("+-");
      const std::string name = item.substr(0, sign);
      int shift = 0;
      if (sign != std::string::npos) {
        const auto value = ParseInt(item.substr(sign));
        if (!value || std::abs(*value) > 36) return void(reader_.Fail(playLine_, "bad transposition '" + item + "'"));
        shift = *value;
      }
      if (!sections_.count(name)) return void(reader_.Fail(playLine_, "no section named '" + name + "'"));
      if (!Place(sections_.at(name), beat, shift)) return;
    }
    out_.lengthBeats = beat;
    CheckNotes();
  }

  bool Place(const Section& section, double& beat, int shift) {
    // `beat` stays at the section's start while tiles, chords and voices are laid from it, and
    // moves on only at the end. The tiles alone set the section's length.
    double at = beat;
    for (const SectionNote& n : section.notes) {
      // A rest adds no note but still takes up its time. The pitches are shifted in a copy, since
      // the section may be played again with another shift.
      if (!n.pitches.empty()) {
        LevelSource::Note note{n.pitches, at, n.length, n.isLong, n.isConvert, n.line};
        for (int& p : note.pitches) {
          p += shift;
          if (p < 21 || p > 108) return reader_.Fail(n.line, "pitch out of the piano's range after transposing");
        }
        out_.notes.push_back(note);
      }
      at += n.length;
    }
    double chordAt = beat;
    for (const SectionChord& c : section.chords) {
      // Chords may stop before the tiles do but not outlast them. The small tolerance absorbs
      // rounding in sums of fractions such as 1/3.
      if (chordAt + c.length > at + 1e-9) {
        return reader_.Fail(c.line, "chords run past the section's notes (" + Format(at - beat) +
                                        " beats; this chord would end at beat " +
                                        Format(chordAt + c.length - beat) + ")");
      }
      if (!c.pitches.empty()) {
        LevelSource::Chord chord{c.pitches, chordAt, c.length, c.line};
        for (int& p : chord.pitches) p += shift;
        out_.chords.push_back(chord);
      }
      chordAt += c.length;
    }
    if (section.notes.empty()) return reader_.Fail(section.line, "section has no notes");
    for (const auto& [voice, notes] : section.voices) {
      if (!PlaceVoice(voice, notes, beat, at, shift)) return false;
    }
    beat = at;
    return true;
  }

  // A part's notes start within the section's tiles (the last may ring on past them); drums are
  // not transposed with the section.
  bool PlaceVoice(const std::string& voice, const SectionVoice& notes, double from, double to, int shift) {
    const std::string part = InstrumentOfVoice(voice);
    // A drum kit's pitch selects a drum, so shifting it would change the drum struck. The lookup
    // cannot return null here, because PartLine refuses a part without an instrument.
    if (Instrument(part)->program.drums()) shift = 0;
    double at = from;
    for (const SectionPartNote& n : notes.notes) {
      if (!n.pitches.empty()) {
        // Only the start is tested, and only for sounding notes. In a section of 8 beats a note
        // may start at 7.5 and last 2 beats, one at 8 is refused, and rests may run on past the
        // end.
        if (at > to - 1e-9) {
          return reader_.Fail(n.line, "part '" + voice + "' has a note after the section's tiles end (" +
                                          Format(to - from) + " beats)");
        }
        LevelSource::PartNote note{part, n.pitches, at, n.length, n.line};
        for (int& p : note.pitches) {
          p += shift;
          if (p < 0 || p > 127) return reader_.Fail(n.line, "pitch out of the MIDI range after transposing");
        }
        // Notes are added voice by voice within each section, so `partNotes` as a whole is not in
        // order of beats.
        out_.partNotes.push_back(note);
      }
      at += n.length;
    }
    return true;
  }

  // Tiles must not overlap: each starts at least one row after the previous one starts, and a
  // long tile is longer than one row.
  void CheckNotes() {
    const auto& notes = out_.notes;
    if (notes.size() < 8) return void(reader_.Fail(lastLine_, "a level needs at least 8 tiles, this one has " + std::to_string(notes.size())));
    for (size_t i = 0; i < notes.size(); ++i) {
      const auto& n = notes[i];
      if (n.isLong && n.length <= out_.row + 1e-9) {
        return void(reader_.Fail(n.line, "a long note must last longer than one row (" + Format(out_.row) + " beats)"));
      }
      // Start is compared with start, so rests count towards the gap. With a row of 1/2, "C4:1/4
      // E4" fails at E4 because the gap is 0.25, while "C4:1/4 -:1/4 E4" passes. The tolerance
      // lets gaps of exactly one row through despite rounding.
      if (i + 1 < notes.size() && notes[i + 1].beat - n.beat < out_.row - 1e-9) {
        return void(reader_.Fail(notes[i + 1].line, "tile starts less than one row (" + Format(out_.row) +
                                                        " beats) after the previous tile"));
      }
    }
  }

  static std::string Format(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
  }

  Reader reader_;
  LevelSource& out_;
  std::map<std::string, Section> sections_;
  Section* current_ = nullptr;
  std::set<std::string> seen_;
  std::vector<LevelSource::Instrument> instruments_;
  std::vector<std::string> play_;
  int playLine_ = 0;
  int lastLine_ = 0;
  double lastNoteLength_ = 1;
  double lastChordLength_ = 4;
};

}  // namespace

bool LevelSource::Parse(const std::string& path, const std::string& text, LevelSource& out,
                        std::string& error) {
  // Parsing fills a local object, so a failed parse leaves the caller's `out` as it was.
  LevelSource source;
  source.path = path;
  source.id = IdFromFileName(path);
  SourceParser parser(path, source);
  if (!parser.Run(text)) {
    error = parser.error();
    return false;
  }
  out = std::move(source);
  return true;
}

bool LevelSource::Load(const std::string& path, LevelSource& out, std::string& error) {
  std::string text;
  return ToolFiles::Read(path, text, error) && Parse(path, text, out, error);
}

// The reference points into `instruments`, so it lasts only as long as that vector is left
// unchanged.
const LevelSource::Instrument& LevelSource::instrument(const std::string& part) const {
  for (const auto& i : instruments) {
    if (i.part == part) return i;
  }
  // Static so that the returned reference stays valid. With asserts on, an unknown part stops the
  // program; with them compiled out, the caller gets this default instrument.
  static const Instrument kNone{};
  assert(!"every part of the arrangement has an instrument");
  return kNone;
}

// Reads up to six leading digits that must be followed by '-': "12-name.txt" gives 12. Anything
// else gives 0, including seven digits, where the character after the sixth is not a '-'. The
// limit also keeps the number well within int.
int LevelSource::IdFromFileName(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  int id = 0;
  size_t i = 0;
  for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])) && i < 6; ++i) {
    id = id * 10 + (name[i] - '0');
  }
  return (i > 0 && i < name.size() && name[i] == '-') ? id : 0;
}

}  // namespace tiles
