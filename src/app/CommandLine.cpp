/*
 * Turns the program's argument words into an Options value, or into a one-line reason why they
 * cannot be used. One table drives it: the parse loop looks a word up there, TakeValue decides
 * whether its value follows '=' or is the next word, and the row's apply function checks the value
 * and stores it. The usage text and the spelling hints read the same table, so a new row reaches
 * all three. The first error ends the parse; milder matters are collected as warnings in the
 * Options. The developer switches are found and removed afterwards, on a finished Options.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace tiles {
namespace {

// The whole text has to be a number: the end pointer must reach the terminating zero, so "2.5s" is
// refused. isfinite turns away "inf" and "nan", which strtod itself accepts.
bool ParseDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so a value left by an earlier call
  // would look like a failure here.
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

// Decimal only, with the same whole-text rule as ParseDouble. A number too big for long long sets
// errno and is refused, so callers can compare against their own limits without meeting a clamped
// value.
bool ParseInt(const std::string& text, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0';
}

bool OneOf(const std::string& value, std::initializer_list<const char*> choices) {
  for (const char* c : choices) {
    if (value == c) return true;
  }
  return false;
}

// Writes a choice option's value when it is one of the choices.
bool Choose(std::string& field, const std::string& v, std::initializer_list<const char*> choices,
            const char* what, std::string& error) {
  if (!OneOf(v, choices)) {
    // The field is left as it was when the value is refused; only the error is set.
    error = std::string("unknown ") + what + " " + v;
    return false;
  }
  field = v;
  return true;
}

// Decides how TakeValue treats '=' and the next word. Nothing refuses even an empty "--headless=",
// Value accepts either form, and OptionalValue accepts only the '=' form.
enum class Takes { Nothing, Value, OptionalValue };

// One option: its name, what it takes, how its value lands in Options, and its usage line.
struct OptionSpec {
  const char* name;
  Takes takes;
  const char* valueName;  // shown in the usage text
  const char* help;
  // Returns false after setting the error. The value is empty for an option that takes nothing,
  // and may be empty for the others.
  bool (*apply)(Options& o, const std::string& v, std::string& error);
  bool repeats = false;  // each use adds (--screenshot); otherwise the last use holds
};

bool ApplyPlay(Options& o, const std::string& v, std::string& error) {
  const size_t colon = v.find(':');
  // Both numbers are parsed as long long and range-checked first, so the casts to int below cannot
  // lose anything. "12:3" gives level 12, mode 3; "12:" fails because ParseInt refuses empty text.
  // The mode may be negative, the level may not.
  long long level = 0, mode = 0;
  if (colon == std::string::npos || !ParseInt(v.substr(0, colon), level) ||
      !ParseInt(v.substr(colon + 1), mode) || level < 1 || level > 1000000 || mode < -1000000 ||
      mode > 1000000) {
    error = "--play needs LEVEL:MODE, not " + v;
    return false;
  }
  o.playLevel = static_cast<int>(level);
  o.playMode = static_cast<int>(mode);
  return true;
}

bool ApplyScreenshot(Options& o, const std::string& v, std::string& error) {
  // The split is at the first colon, so the file name may hold more of them: "2.5:a:b.png" is time
  // 2.5 and file "a:b.png".
  const size_t colon = v.find(':');
  double t = 0;
  if (colon == std::string::npos || !ParseDouble(v.substr(0, colon), t) || t < 0 ||
      colon + 1 >= v.size()) {
    error = "--screenshot needs T:FILE, not " + v;
    return false;
  }
  o.screenshots.push_back({t, v.substr(colon + 1)});
  return true;
}

bool ApplySeed(Options& o, const std::string& v, std::string& error) {
  long long n = 0;
  if (!ParseInt(v, n) || n < 0) {
    error = "--seed needs a non-negative integer, not " + v;
    return false;
  }
  o.seed = static_cast<unsigned long long>(n);
  return true;
}

bool ApplyQuitAfter(Options& o, const std::string& v, std::string& error) {
  double t = 0;
  if (!ParseDouble(v, t) || t < 0) {
    error = "--quit-after needs seconds, not " + v;
    return false;
  }
  o.quitAfter = t;
  return true;
}

bool ApplyAudioOffset(Options& o, const std::string& v, std::string& error) {
  long long ms = 0;
  if (!ParseInt(v, ms) || ms < -300 || ms > 300) {
    error = "--audio-offset needs milliseconds from -300 to 300, not " + v;
    return false;
  }
  o.audioOffset = static_cast<int>(ms);
  return true;
}

bool ApplyAds(Options& o, const std::string& v, std::string& error) {
  // "script:" is 7 letters, so the size check demands something after it. The prefix stays in the
  // stored value, where DeveloperSwitchIn looks for it.
  const bool script = v.rfind("script:", 0) == 0 && v.size() > 7;
  if (!script && !OneOf(v, {"simulated", "none", "bypass"})) {
    error = "unknown ads mode " + v;
    return false;
  }
  o.ads = v;
  return true;
}

// "DIR/" and "DIR" are the same dir; the game appends "/name" to it.
std::string WithoutTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // A lone "/" keeps its slash, as the root dir would otherwise become an empty name; "data//"
  // becomes "data".
  return dir;
}

// A content server's address: http, https or a file:// address of an absolute dir, ending in
// exactly one "/" (the bundle's name is appended to it); a file address's doubled slashes go.
bool ApplyContentUrl(Options& o, const std::string& v, std::string& error) {
  const bool file = v.rfind("file://", 0) == 0;
  if (!file && v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) {
    error = "--content-url needs an http://, https:// or file:// address, not " + v;
    if (!v.empty() && v[0] == '/') error += " (for a dir: file://" + v + ")";
    return false;
  }
  const size_t rest = v.find("://") + 3;
  std::string where = v.substr(rest);
  if (file) {
    if (where.rfind("localhost/", 0) == 0) where.erase(0, 9);
    if (where.empty() || where[0] != '/') {
      error = "--content-url " + v + " needs an absolute dir: file:///DIR/";
      return false;
    }
    std::string single;
    // Copies a slash only when the letter before it was not one: "/srv//x///" becomes "/srv/x/".
    for (const char c : where) {
      if (c != '/' || single.empty() || single.back() != '/') single += c;
    }
    where = single;
  }
  while (where.size() > 1 && where.ends_with("//")) where.pop_back();
  std::string url = v.substr(0, rest) + where;
  if (!url.ends_with('/')) {
    // A missing last slash is added and not refused, but the run says which address it uses.
    o.warnings.push_back("--content-url " + v + " does not end in \"/\"; using " + url + "/");
    url += '/';
  }
  o.contentUrl = url;
  return true;
}

// The order here is the order of the usage lines, and it settles ties between spelling hints. In
// the short lambdas the assignment of true, or the ", true" after an assignment, is also the
// success result.
const OptionSpec kOptions[] = {
    {"--headless", Takes::Nothing, "", "no window; frames render offscreen (screenshots still work)",
     [](Options& o, const std::string&, std::string&) { return o.headless = true; }},
    {"--device", Takes::Value, "NAME", "desktop (default) | phone | phone-cutout | tablet",
     [](Options& o, const std::string& v, std::string& e) {
       return Choose(o.device, v, {"desktop", "phone", "phone-cutout", "tablet"}, "device", e);
     }},
    {"--data", Takes::Value, "DIR", "game data (default: the build's data dir)",
     [](Options& o, const std::string& v, std::string&) { return o.dataDir = WithoutTrailingSlashes(v), true; }},
    {"--storage", Takes::Value, "DIR", "private data dir: progress store and saved bundles",
     [](Options& o, const std::string& v, std::string&) { return o.storageDir = v, true; }},
    {"--content-url", Takes::Value, "URL", "content server base address ending in \"/\" (file:///DIR/ for a dir)",
     ApplyContentUrl},
    {"--seed", Takes::Value, "N", "random seed", ApplySeed},
    {"--fixed-step", Takes::Nothing, "", "exactly 1/60 s per frame, as fast as possible",
     [](Options& o, const std::string&, std::string&) { return o.fixedStep = true; }},
    {"--audio", Takes::Value, "MODE", "device (default) | virtual | none",
     [](Options& o, const std::string& v, std::string& e) {
       return Choose(o.audio, v, {"device", "virtual", "none"}, "audio mode", e);
     }},
    {"--ads", Takes::Value, "MODE", "simulated (default) | none | bypass | script:FILE", ApplyAds},
    {"--renderer", Takes::Value, "MODE", "auto (default: software where OpenGL is a software rasteriser) | gl | software",
     [](Options& o, const std::string& v, std::string& e) {
       return Choose(o.renderer, v, {"auto", "gl", "software"}, "renderer", e);
     }},
    {"--audio-offset", Takes::Value, "MS", "shift of the tiles against the song for this run (-300..300)",
     ApplyAudioOffset},
    {"--play", Takes::Value, "LEVEL:MODE", "start a play of that level and mode", ApplyPlay},
    {"--import", Takes::Value, "FILE", "make a level of your own from a recording (or drop the file on the window)",
     [](Options& o, const std::string& v, std::string&) { return o.importFile = v, true; }},
    {"--autoplay", Takes::OptionalValue, "[=perfect|human|keys]", "the built-in player, through the input layer",
     [](Options& o, const std::string& v, std::string& e) {
       // Plain "--autoplay" arrives with an empty value and is stored as "perfect", because an
       // empty autoplay field means off.
       return Choose(o.autoplay, v.empty() ? "perfect" : v, {"perfect", "human", "keys"}, "autoplay style", e);
     }},
    {"--script", Takes::Value, "FILE", "input script (wait, frames, tap, down, up, click, screenshot, focus)",
     [](Options& o, const std::string& v, std::string&) { return o.scriptFile = v, true; }},
    {"--events", Takes::Value, "FILE", "JSON lines event log (\"-\" for standard output)",
     [](Options& o, const std::string& v, std::string&) { return o.eventsFile = v, true; }},
    {"--screenshot", Takes::Value, "T:FILE", "PNG of the screen at game time T (repeatable)", ApplyScreenshot, true},
    {"--quit-after", Takes::Value, "T", "exit after T seconds of game time", ApplyQuitAfter},
    {"--stats", Takes::Nothing, "", "frame-time and memory statistics at exit (terminal and a stats event)",
     [](Options& o, const std::string&, std::string&) { return o.stats = true; }},
    {"--draw-all-frames", Takes::Nothing, "", "headless: draw every frame, not only those before a screenshot",
     [](Options& o, const std::string&, std::string&) { return o.drawAllFrames = true; }},
    {"--verbose", Takes::Nothing, "", "debug log lines on the terminal too (the event log has them always)",
     [](Options& o, const std::string&, std::string&) { return o.verbose = true; }},
    {"--help", Takes::Nothing, "", "this text",
     [](Options& o, const std::string&, std::string&) { return o.help = true; }},
};

// Matches whole names only, without any "=value" part. The pointer leads into the static table and
// is null for an unknown name.
const OptionSpec* FindOption(const std::string& name) {
  if (name == "-h") return FindOption("--help");
  for (const OptionSpec& spec : kOptions) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

std::string BuildUsage() {
  std::string text = "usage: tiles [options]\n";
  for (const OptionSpec& spec : kOptions) {
    std::string left = std::string("  ") + spec.name;
    if (*spec.valueName) left += (spec.takes == Takes::OptionalValue ? "" : " ") + std::string(spec.valueName);
    // Help starts at column 26, or two blanks after a longer left part: "  --seed N" is padded
    // from 10 to 26 letters, while the 33 of the --autoplay line grow to 35.
    left.resize(std::max<size_t>(left.size() + 2, 26), ' ');
    text += left + spec.help + "\n";
  }
  return text;
}

// Letters to change, add or drop to turn one word into the other.
size_t EditDistance(const std::string& a, const std::string& b) {
  // One row of the usual distance table is enough. After pass i, row[j] is the distance from the
  // first i letters of a to the first j letters of b.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten: it is the diagonal neighbour of the next column.
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// "unknown option --autoplai (did you mean --autoplay?)"; a word that is no option at all says so.
std::string UnknownOption(const std::string& arg, const std::string& name) {
  if (name.rfind("-", 0) != 0) return "unexpected word " + arg + " (options start with --)";
  const OptionSpec* nearest = nullptr;
  size_t best = 3;  // further than two letters off is no hint
  for (const OptionSpec& spec : kOptions) {
    // Strictly smaller, so the earlier table row wins a tie. "--sed" is one letter from "--seed"
    // and gets that hint.
    if (const size_t d = EditDistance(name, spec.name); d < best) {
      best = d;
      nearest = &spec;
    }
  }
  std::string error = "unknown option " + arg;
  if (nearest) error += std::string(" (did you mean ") + nearest->name + "?)";
  return error;
}

// Lets TakeValue tell a forgotten value from a value that starts with a dash. "--data --seed" is
// an error, while "--audio-offset -50" and "--events -" pass. "-h" does not count as an option
// name here.
bool IsOptionName(const std::string& word) {
  return word.rfind("--", 0) == 0 && FindOption(word.substr(0, word.find('='))) != nullptr;
}

// Reads the value of `spec` at args[i] (moving i past a separate value word).
bool TakeValue(const OptionSpec& spec, const std::vector<std::string>& args, size_t& i,
               const std::optional<std::string>& inlineValue, std::string& value, std::string& error) {
  const std::string name = spec.name;
  // A word starting with '-' is left for the main loop, so "--autoplay --stats" is fine and
  // "--autoplay human" is refused with the right form shown.
  const bool nextIsWord = i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0;
  switch (spec.takes) {
    case Takes::Nothing:
      if (inlineValue) {
        error = "option " + name + " takes no value";
        return false;
      }
      return true;
    case Takes::OptionalValue:
      // Its value joins it with '=': a word after it would be read as something else.
      if (!inlineValue && nextIsWord) {
        error = name + " takes its value after '=': " + name + "=" + args[i + 1];
        return false;
      }
      value = inlineValue.value_or("");
      return true;
    case Takes::Value:
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < args.size() && !IsOptionName(args[i + 1])) {
        // Moves the caller's index too, so the main loop does not read the value again as an
        // option.
        value = args[++i];
      } else {
        error = "option " + name + " needs a value" + (i + 1 < args.size() ? " before " + args[i + 1] : "");
        return false;
      }
      return true;
  }
  return false;
}

// An option given more than once: the last use holds, and the run says so once.
struct Repeats {
  int count = 0;
  // Set once any use has a value unlike the one just before it, and stays set.
  bool differ = false;
  std::string last;
};

void WarnOfRepeats(const std::vector<std::pair<std::string, Repeats>>& seen, Options& o) {
  for (const auto& [name, r] : seen) {
    // Repeating the same value changes nothing and is passed over, which covers the options
    // without a value.
    if (r.count < 2 || !r.differ) continue;
    const std::string times = r.count == 2 ? "twice" : std::to_string(r.count) + " times";
    // An empty last value is shown as the option's name: "--autoplay=human --autoplay" reports
    // that the last (--autoplay) holds.
    o.warnings.push_back(name + " given " + times + "; the last (" + (r.last.empty() ? name : r.last) + ") holds");
  }
}

}  // namespace

const char* UsageText() {
  // Built at the first call and kept, so the returned pointer stays valid after the function
  // returns.
  static const std::string usage = BuildUsage();
  return usage.c_str();
}

// The words must come without the program's name, since the first one is already read as an
// option. Values are applied in order, so a later use overwrites an earlier one, but a bad earlier
// value still ends the parse.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
  Options o;
  std::vector<std::pair<std::string, Repeats>> seen;  // in the order first given
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;  // after '=' in "--name=value"
    // Cuts at the first '=', so the value may contain others: "--data=a=b" gives "a=b".
    if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    const OptionSpec* spec = FindOption(name);
    if (!spec) {
      error = UnknownOption(args[i], name);
      return std::nullopt;
    }
    std::string value;
    if (!TakeValue(*spec, args, i, inlineValue, value, error)) return std::nullopt;
    if (!spec->apply(o, value, error)) return std::nullopt;
    if (spec->repeats) continue;
    // Keyed by the table's name and not the typed word, so "-h" and "--help" count as one option.
    auto it = std::find_if(seen.begin(), seen.end(), [spec](const auto& s) { return s.first == spec->name; });
    if (it == seen.end()) it = seen.insert(seen.end(), {spec->name, Repeats{}});
    // Has to run before the next two lines, as it compares with the previous use's value and
    // count.
    it->second.differ |= it->second.count > 0 && it->second.last != value;
    it->second.last = value;
    ++it->second.count;
  }
  WarnOfRepeats(seen, o);
  return o;
}

// The ads field holds one value, so at most one ads switch is reported, and it comes ahead of
// --autoplay.
std::string DeveloperSwitchIn(const Options& options) {
  if (options.ads == "bypass") return "--ads bypass";
  if (options.ads.rfind("script:", 0) == 0) return "--ads script:FILE";
  if (!options.autoplay.empty()) return "--autoplay";
  return "";
}

void DropDeveloperSwitches(Options& options) {
  // Each pass must clear the switch it was told of, or the loop would not end; a switch added to
  // DeveloperSwitchIn needs its own handling here. "--ads bypass --autoplay" takes two passes and
  // leaves two warnings.
  for (std::string given = DeveloperSwitchIn(options); !given.empty(); given = DeveloperSwitchIn(options)) {
    options.warnings.push_back(given + " is a developer switch; the player's build plays without it");
    if (given == "--autoplay") {
      options.autoplay.clear();
    } else {
      // Back to the default of a fresh Options, "simulated", which DeveloperSwitchIn does not
      // report.
      options.ads = Options{}.ads;
    }
  }
  // GameRun::LoadFirstScreen hands this flag to PlayLauncher::playsLockedModes before a --play
  // begins.
  options.developerSwitches = false;
}

}  // namespace tiles
