// Bad content never crashes the game: every reader of outside or shipped content (chart,
// catalogue, level bundle, song, screen layout) is fed seeded mutations of the real shipped
// inputs, and inputs the fuzzers once crashed on. None may crash, hang or leak, and every
// refusal says why. The bodies are the fuzzers' own (fuzz/FuzzTargets.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "platform/io/Files.h"
#include "platform/core/Log.h"
#include "support/TestNames.h"

namespace tiles {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Target = std::function<fuzz::Outcome(const std::uint8_t*, std::size_t)>;

Bytes ReadShipped(const std::string& path) {
  Bytes bytes;
  EXPECT_TRUE(Files::ReadBinaryFile(path, bytes)) << path;
  return bytes;
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Seeded mutations of one input. Binary inputs keep their headers and directories at either
// end, so half of the changes land within `edge` bytes of the start or the end.
class Mutator {
 public:
  Mutator(const Bytes& original, std::uint32_t seed, std::size_t edge)
      : original_(original), random_(seed), edge_(edge) {}

  Bytes Next(bool json) {
    Bytes out = original_;
    const int steps = 1 + Pick(3);
    for (int i = 0; i < steps; ++i) MutateOnce(out, json);
    return out;
  }

 private:
  std::size_t Pick(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  std::size_t Place(const Bytes& bytes) {
    if (bytes.empty()) return 0;
    const std::size_t edge = std::min(edge_, bytes.size());
    if (Pick(2) == 0) return Pick(bytes.size());
    return Pick(2) == 0 ? Pick(edge) : bytes.size() - 1 - Pick(edge);
  }

  void MutateOnce(Bytes& bytes, bool json) {
    const int kinds = json ? 8 : 6;
    switch (Pick(kinds)) {
      case 0:  // a flipped bit
        if (!bytes.empty()) bytes[Place(bytes)] ^= static_cast<std::uint8_t>(1u << Pick(8));
        break;
      case 1:  // cut short
        bytes.resize(Place(bytes));
        break;
      case 2: {  // inserted bytes
        const std::size_t at = Place(bytes);
        Bytes extra(1 + Pick(8));
        for (auto& b : extra) b = static_cast<std::uint8_t>(Pick(256));
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
        break;
      }
      case 3: {  // a chunk duplicated in place
        if (bytes.empty()) break;
        const std::size_t at = Place(bytes);
        const std::size_t length = std::min<std::size_t>(1 + Pick(256), bytes.size() - at);
        Bytes chunk(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
        break;
      }
      case 4: {  // a huge or negative field in a binary header
        if (bytes.size() < 4) break;
        static const std::uint32_t kHuge[] = {0xffffffffu, 0x7fffffffu, 0x80000000u, 0x00010000u, 0};
        const std::uint32_t value = kHuge[Pick(std::size(kHuge))];
        const std::size_t at = std::min(Place(bytes), bytes.size() - 4);
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        break;
      }
      case 5:  // a run of bytes zeroed
        if (!bytes.empty()) {
          const std::size_t at = Place(bytes);
          std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + 1 + Pick(64))), 0);
        }
        break;
      case 6:  // a JSON value swapped for one of the wrong type, a huge number or NaN text
        SwapValue(bytes);
        break;
      case 7: {  // the whole text nested deep in arrays or objects
        const std::size_t depth = Pick(2) == 0 ? 64 : 20000;
        const bool arrays = Pick(2) == 0;
        std::string text(bytes.begin(), bytes.end());
        std::string open, close;
        for (std::size_t i = 0; i < depth; ++i) {
          open += arrays ? "[" : "{\"a\":";
          close += arrays ? "]" : "}";
        }
        text = open + text + close;
        bytes = BytesOf(text);
        break;
      }
    }
  }

  // The spans of the text's strings, numbers and literals.
  static std::vector<std::pair<std::size_t, std::size_t>> ValueSpans(const std::string& text) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t start = i;
      const char c = text[i];
      if (c == '"') {
        for (++i; i < text.size() && text[i] != '"'; ++i) {
          if (text[i] == '\\') ++i;
        }
        i = std::min(i + 1, text.size());
      } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c)) || std::isalpha(static_cast<unsigned char>(c))) {
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || std::strchr("+-.", text[i]))) ++i;
      } else {
        ++i;
        continue;
      }
      spans.emplace_back(start, i - start);
    }
    return spans;
  }

  void SwapValue(Bytes& bytes) {
    static const char* const kWrong[] = {
        "\"text\"", "null", "true", "[]", "{}", "[1,2]", "{\"x\":1}", "1e999", "-1e999", "NaN", "nan",
        "Infinity", "-Infinity", "99999999999999999999999", "-2147483649", "2147483648", "4294967296",
        "-1", "0", "-0", "1e-320", "3.5", "\"\"", "\"\\u0000\"", "\"NaN\""};
    const std::string text(bytes.begin(), bytes.end());
    const auto spans = ValueSpans(text);
    if (spans.empty()) return;
    const auto [at, length] = spans[Pick(spans.size())];
    bytes = BytesOf(text.substr(0, at) + kWrong[Pick(std::size(kWrong))] + text.substr(at + length));
  }

  Bytes original_;
  std::mt19937 random_;
  std::size_t edge_;
};

struct Source {
  const char* name;
  Target target;
  std::string path;
  bool json;
  int mutations;
  std::size_t edge;  // bytes at either end that hold the headers
};

void PrintTo(const Source& s, std::ostream* out) { *out << s.name << " from " << s.path; }

void ExpectSaysWhyOnRefusal(const fuzz::Outcome& outcome, const std::string& what) {
  if (!outcome.accepted) {
    EXPECT_FALSE(outcome.error.empty()) << what << " was refused without a reason";
  }
}

class BadContent : public ::testing::TestWithParam<Source> {
 protected:
  void SetUp() override { Log::SetEcho(false); }
};

// The shipped input itself is accepted; none of its mutations crashes, and each refusal says why.
TEST_P(BadContent, MutationsOfShippedInputsAreRefusedWithAReason) {
  const Source& source = GetParam();
  const Bytes original = ReadShipped(source.path);
  ASSERT_FALSE(original.empty());
  const fuzz::Outcome shipped = source.target(original.data(), original.size());
  ASSERT_TRUE(shipped.accepted) << source.path << ": " << shipped.error;

  Mutator mutator(original, 20261223u, source.edge);
  int refused = 0;
  for (int i = 0; i < source.mutations; ++i) {
    const Bytes input = mutator.Next(source.json);
    const fuzz::Outcome outcome = source.target(input.data(), input.size());
    ExpectSaysWhyOnRefusal(outcome, std::string(source.name) + " mutation " + std::to_string(i));
    refused += outcome.accepted ? 0 : 1;
  }
  EXPECT_GT(refused, 0) << "no mutation was refused: the mutations do not reach the reader";
}

const std::string kSource = TILES_SOURCE_DIR;
const std::string kBinary = TILES_BINARY_DIR;

INSTANTIATE_TEST_SUITE_P(
    Readers, BadContent,
    ::testing::Values(Source{"Chart", fuzz::FuzzChart, kSource + "/data/level_1", true, 300, 256},
                      Source{"Catalogue", fuzz::FuzzCatalogue, kSource + "/data/levels.json", true, 300, 256},
                      Source{"Bundle", fuzz::FuzzBundle, kBinary + "/content/datalevel_2", false, 300, 4096},
                      Source{"Song", fuzz::FuzzSong, kBinary + "/data/sounds/song_1.ogg", false, 300, 4096},
                      Source{"Layout", fuzz::FuzzLayout, kSource + "/data/layout/Demo/10_canvas.json", true, 300, 256}),
    testing::CaseName());

// Empty inputs, and inputs the fuzzers found that once crashed, hung or leaked: each is now
// refused with a reason.
struct Found {
  const char* name;
  Target target;
  std::string bytes;
};

// A layout whose objects nest `depth` levels deep, each the only child of the one above.
std::string NestedLayout(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "{\"name\":\"a\",\"children\":[";
    close += "]}";
  }
  return "{\"objects\":[" + open + close + "]}";
}

void PrintTo(const Found& f, std::ostream* out) { *out << f.name << ", " << f.bytes.size() << " bytes"; }

class FoundByFuzzers : public ::testing::TestWithParam<Found> {};

TEST_P(FoundByFuzzers, IsRefusedWithAReason) {
  Log::SetEcho(false);
  const Found& found = GetParam();
  const fuzz::Outcome outcome =
      found.target(reinterpret_cast<const std::uint8_t*>(found.bytes.data()), found.bytes.size());
  EXPECT_FALSE(outcome.accepted);
  ExpectSaysWhyOnRefusal(outcome, found.name);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FoundByFuzzers,
    ::testing::Values(Found{"EmptyChart", fuzz::FuzzChart, ""}, Found{"EmptyCatalogue", fuzz::FuzzCatalogue, ""},
                      Found{"EmptyBundle", fuzz::FuzzBundle, ""}, Found{"EmptySong", fuzz::FuzzSong, ""},
                      Found{"EmptyLayout", fuzz::FuzzLayout, ""},
                      // A number too large for a double threw past the catalogue's reader.
                      Found{"CatalogueNumberOverflow", fuzz::FuzzCatalogue,
                            "{\"Leve\":[22222222222E222222\"222:22222222222:[{\n\"i"},
                      // The loader recursed once a level: 30000 levels overflowed the stack.
                      Found{"LayoutNestedWithoutEnd", fuzz::FuzzLayout, NestedLayout(30000)},
                      Found{"CatalogueHugeSpeed", fuzz::FuzzCatalogue, "{\"Level\":[{\"id\":1,\"speed\":1e999}]}"}),
    testing::CaseName());

// Whole plays: the shipped level 1 as the play fuzzer's seed is played, seeded mutations of it
// and the hostile levels that once froze, aborted or hung the game play a few seconds or are
// refused with a reason, drawing every frame.
std::string Level1Entry() {
  std::string catalogue;
  EXPECT_TRUE(Files::ReadTextFile(kSource + "/data/levels.json", catalogue));
  const size_t open = catalogue.find("{\"id\":1,");
  return catalogue.substr(open, catalogue.find('}', open) + 1 - open);
}

std::string Level1Chart() {
  std::string chart;
  EXPECT_TRUE(Files::ReadTextFile(kSource + "/data/level_1", chart));
  return chart;
}

// Level 1's chart with one change made to its entries' text.
std::string Level1With(const std::string& from, const std::string& to, int mode = 1, bool everywhere = false) {
  std::string chart = Level1Chart();
  for (size_t at = chart.find(from); at != std::string::npos; at = chart.find(from, at + to.size())) {
    chart.replace(at, from.size(), to);
    if (!everywhere) break;
  }
  return fuzz::PlayInput(Level1Entry(), mode, chart);
}

fuzz::Outcome PlayOf(const std::string& input) {
  return fuzz::FuzzPlay(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

TEST(WholePlays, TheShippedLevelPlaysInEveryMode) {
  Log::SetEcho(false);
  for (int mode = 1; mode <= 4; ++mode) {
    const fuzz::Outcome outcome = PlayOf(fuzz::PlayInput(Level1Entry(), mode, Level1Chart()));
    EXPECT_TRUE(outcome.accepted) << "mode " << mode << ": " << outcome.error;
  }
}

TEST(WholePlays, HostileLevelsPlayBoundedOrAreRefusedWithAReason) {
  Log::SetEcho(false);
  const std::string entry = Level1Entry();
  struct Case {
    const char* what;
    std::string input;
  };
  const Case cases[] = {
      {"a long tile of a million node heights", Level1With("\"longnode\":0}", "\"longnode\":1000000}")},
      {"long tiles of 1e5 node heights", Level1With("\"longnode\":0}", "\"longnode\":100000}", 1, true)},
      {"a start at 3e38", Level1With("\"startpos\":254", "\"startpos\":3e38")},
      {"a start at 1e30 in endless mode", Level1With("\"startpos\":254", "\"startpos\":1e30", 4)},
      {"a song time of 1e-300", fuzz::PlayInput(entry.substr(0, entry.find("\"speed\"")) + "\"speed\":1e-300" +
                                                    entry.substr(entry.find(",\"status\"")),
                                                1, Level1Chart())},
      {"a song time of 1e30", fuzz::PlayInput(entry.substr(0, entry.find("\"speed\"")) + "\"speed\":1e30" +
                                                  entry.substr(entry.find(",\"status\"")),
                                              2, Level1Chart())},
      {"an empty chart", fuzz::PlayInput(entry, 1, "")},
      {"no chart line at all", entry},
      {"a catalogue entry that is not JSON", fuzz::PlayInput("{\"id\":1,", 1, Level1Chart())},
  };
  for (const Case& c : cases) ExpectSaysWhyOnRefusal(PlayOf(c.input), c.what);
}

TEST(WholePlays, MutationsOfTheShippedLevelNeverCrash) {
  Log::SetEcho(false);
  const std::string seed = fuzz::PlayInput(Level1Entry(), 1, Level1Chart());
  Mutator mutator(BytesOf(seed), 20261224u, 256);
  for (int i = 0; i < 12; ++i) {
    const Bytes input = mutator.Next(true);
    ExpectSaysWhyOnRefusal(fuzz::FuzzPlay(input.data(), input.size()), "play mutation " + std::to_string(i));
  }
}

}  // namespace
}  // namespace tiles
