/*
 * Turns a parsed level source into scrolling entries, writes them as JSON and reads such JSON back
 * under strict rules. FromSource converts beats to node heights and works out the song time;
 * ToJson prints the numbers through FloatText so that they read back as the same floats. Parse
 * hands the text to ChartReader, which goes through it twice: once for the values, once through
 * EntryLines for the line of each entry. The caller's chart is replaced only when the whole text
 * has passed.
 */
#include "LevelChart.h"

#include <nlohmann/json.hpp>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "LevelSource.h"

namespace tiles {

namespace {

// Chart numbers are kept to 1/10000 of a node height, then held as the game reads them (float).
float ChartNumber(double value) { return static_cast<float>(std::round(value * 10000.0) / 10000.0); }

// An input iterator over the text that counts the lines it has passed, so the SAX events of the
// JSON reader can be given the line they happened on.
struct LineCountingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at = nullptr;
  // Shared by the copies of the iterator, so the count survives the parser taking its iterators by
  // value; the int must outlive them all.
  int* line = nullptr;

  reference operator*() const { return *at; }
  LineCountingIterator& operator++() {
    if (*at == '\n') ++*line;
    ++at;
    return *this;
  }
  LineCountingIterator operator++(int) {
    LineCountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const LineCountingIterator& other) const { return at == other.at; }
  bool operator!=(const LineCountingIterator& other) const { return at != other.at; }
};

// Records the line on which each element of the top-level "ListNote" array begins.
class EntryLines : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit EntryLines(const int* line) : line_(line) {}
  std::vector<int> lines;

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override { return Open(); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override {
    // The array opens at depth 1 and its elements sit at depth 2. Setting listDepth_ before Open()
    // keeps the array itself from being recorded, because depth_ is still 1 at that moment.
    if (depth_ == 1 && key_ == "ListNote") listDepth_ = 2;
    return Open();
  }
  bool end_array() override {
    // Leaving the array switches recording off, so values under later top-level keys add no lines.
    if (depth_ == listDepth_) listDepth_ = -1;
    return Close();
  }
  bool key(string_t& name) override {
    // Keys inside entries are ignored; otherwise a nested "ListNote" could be taken for the
    // top-level one.
    if (depth_ == 1) key_ = name;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Called for scalars and, through Open(), for objects and arrays, so an element of any kind gets
  // a line and the index in `lines` matches the index in the list.
  bool Value() {
    if (depth_ == listDepth_) lines.push_back(*line_);
    return true;
  }
  bool Open() {
    Value();
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }

  const int* line_;
  int depth_ = 0;
  int listDepth_ = -1;
  std::string key_;
};

int LineOfOffset(const std::string& text, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

// Fills `out` entry by entry and stops at the first fault, leaving the entries read so far in it.
// Parse therefore passes a temporary chart.
class ChartReader {
 public:
  ChartReader(const std::string& path, LevelChart& out) : path_(path), out_(out) {}

  bool Read(const std::string& text) {
    nlohmann::json root;
    try {
      root = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
      return Fail(LineOfOffset(text, e.byte), std::string("not JSON: ") + e.what());
    } catch (const nlohmann::json::exception& e) {  // a number too large for a double, say
      return Fail(1, std::string("not JSON: ") + e.what());
    }
    if (!root.is_object() || !root.contains("ListNote") || !root["ListNote"].is_array()) {
      return Fail(1, "expected an object with a \"ListNote\" array");
    }
    const auto& list = root["ListNote"];
    const std::vector<int> lines = Lines(text);
    for (size_t k = 0; k < list.size(); ++k) {
      if (!Entry(list[k], k, k < lines.size() ? lines[k] : 1)) return false;
    }
    if (list.size() < LevelChart::kMinEntries) {
      return Fail(LineOfOffset(text, text.size()), "a chart needs at least 8 entries, this one has " +
                                                       std::to_string(list.size()));
    }
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  static std::vector<int> Lines(const std::string& text) {
    int line = 1;
    EntryLines sax(&line);
    LineCountingIterator begin{text.data(), &line}, end{text.data() + text.size(), &line};
    nlohmann::json::sax_parse(begin, end, &sax);
    return sax.lines;
  }

  bool Entry(const nlohmann::json& item, size_t k, int line) {
    const std::string where = "entry " + std::to_string(k + 1) + ": ";
    if (!item.is_object()) return Fail(line, where + "not an object");
    LevelChart::Entry entry;
    entry.line = line;
    double type = 0, start = 0, length = 0;
    if (!Number(item, "typenode", where, line, type) || !Number(item, "startpos", where, line, start) ||
        !Number(item, "longnode", where, line, length)) {
      return false;
    }
    // The range is tested on the double because converting a value that does not fit an int is
    // undefined.
    if (type != std::floor(type) || std::fabs(type) > 2147483647.0) {
      return Fail(line, where + "\"typenode\" must be a whole number");
    }
    if (start < 0 || length < 0) return Fail(line, where + "\"startpos\" and \"longnode\" must not be negative");
    entry.typenode = static_cast<int>(type);
    entry.startpos = static_cast<float>(start);
    entry.longnode = static_cast<float>(length);
    if (!out_.entries.empty()) {
      const LevelChart::Entry& before = out_.entries.back();
      // A plain tile takes up one node height whatever its longnode. After a plain tile at 3 the
      // end is 4, so a start of 3.5 is refused; after a long one at 3 with length 2.5 the end is
      // 5.5.
      const float end = before.startpos + (LevelChart::IsLong(before) ? before.longnode : 1.0f);
      // Compared as floats, after the conversion, so two starts that differ only as doubles count
      // as equal and are refused.
      if (!(entry.startpos > before.startpos)) {
        return Fail(line, where + "\"startpos\" " + LevelChart::FloatText(entry.startpos) +
                              " is not after the previous entry's " +
                              LevelChart::FloatText(before.startpos));
      }
      // Starts and lengths are each rounded to 1/10000 when written, so tiles that touch exactly
      // in the source may appear to overlap by about that much.
      if (entry.startpos < end - 1e-4f) {
        return Fail(line, where + "starts at " + LevelChart::FloatText(entry.startpos) +
                              ", inside the previous tile, which ends at " +
                              LevelChart::FloatText(end));
      }
    }
    out_.entries.push_back(entry);
    return true;
  }

  bool Number(const nlohmann::json& item, const char* key, const std::string& where, int line,
              double& into) {
    if (!item.contains(key)) return Fail(line, where + "missing \"" + key + "\"");
    const auto& value = item[key];
    if (!value.is_number()) return Fail(line, where + "\"" + key + "\" is not a number");
    into = value.get<double>();
    // The limit is that of float, not double, because Entry narrows the value next.
    if (!std::isfinite(into) || std::fabs(into) > FLT_MAX) {
      return Fail(line, where + "\"" + key + "\" is not a finite number");
    }
    return true;
  }

  bool Fail(int line, const std::string& message) {
    error_ = path_ + ":" + std::to_string(line) + ": " + message;
    return false;
  }

  std::string path_;
  LevelChart& out_;
  std::string error_;
};

}  // namespace

LevelChart LevelChart::FromSource(const LevelSource& source) {
  LevelChart chart;
  for (const LevelSource::Note& note : source.notes) {
    Entry entry;
    // An entry has a single kind, and convert wins over double; the source parser refuses notes
    // that ask for both.
    entry.typenode = note.isConvert ? kConvert : (note.pitches.size() > 1 ? kDouble : 0);
    // The lead is already in rows, while beats are divided by the beats per row. With lead 4, row
    // 0.5 and beat 3 the start is 4 + 6 = 10.
    entry.startpos = ChartNumber(source.lead + note.beat / source.row);
    entry.longnode = note.isLong ? ChartNumber(note.length / source.row) : 0.0f;
    entry.line = note.line;
    chart.entries.push_back(entry);
  }
  if (!chart.entries.empty()) {
    const double rowSeconds = source.row * source.beatSeconds();
    // Uses the rounded start that is also written out, so the time agrees with the stored chart. A
    // last start of 10 at 0.25 s a row gives 2.5 s. An empty chart keeps 0.
    chart.timesong = static_cast<float>(chart.entries.back().startpos * rowSeconds);
  }
  return chart;
}

std::string LevelChart::ToJson() const {
  std::string text = "{\"ListNote\":[\n";
  for (size_t k = 0; k < entries.size(); ++k) {
    const Entry& e = entries[k];
    text += "{\"typenode\":" + std::to_string(e.typenode) + ",\"startpos\":" + FloatText(e.startpos) +
            ",\"longnode\":" + FloatText(e.longnode) + "}" + (k + 1 < entries.size() ? ",\n" : "\n");
  }
  return text + "]}\n";
}

bool LevelChart::Parse(const std::string& path, const std::string& text, LevelChart& out,
                       std::string& error) {
  // Read into a local chart, so a failure leaves `out` as the caller had it.
  LevelChart chart;
  ChartReader reader(path, chart);
  if (!reader.Read(text)) {
    error = reader.error();
    return false;
  }
  out = std::move(chart);
  return true;
}

double LevelChart::EntrySongTime(size_t k, float songTime) const {
  // Also keeps the division below from dividing by zero; an index past the end gets the same bare
  // offset instead of failing.
  if (k >= entries.size() || !(entries.back().startpos > 0)) return kSongLeadsScroll;
  // With a song time of 60 and the last start at 40, an entry at 10 sounds at 0.1 + 60 × 10 ÷ 40 =
  // 15.1 s.
  return kSongLeadsScroll +
         static_cast<double>(songTime) * entries[k].startpos / entries.back().startpos;
}

std::string LevelChart::FloatText(float value) {
  char text[32];
  // Tries ever more digits until the text reads back unchanged; nine significant digits are enough
  // for any finite float. 0.3333 stops at four digits, and 100 stops at one as "1e+02", which JSON
  // accepts as a number.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof(text), "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

}  // namespace tiles
