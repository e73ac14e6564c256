#include "app/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <algorithm>
#include <cstdlib>

namespace tiles {
namespace {

bool ParseDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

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
    error = std::string("unknown ") + what + " " + v;
    return false;
  }
  field = v;
  return true;
}

enum class Takes { Nothing, Value, OptionalValue };

// One option: its name, what it takes, how its value lands in Options, and its usage line.
struct OptionSpec {
  const char* name;
  Takes takes;
  const char* valueName;  // shown in the usage text
  const char* help;
  bool (*apply)(Options& o, const std::string& v, std::string& error);
};

bool ApplyPlay(Options& o, const std::string& v, std::string& error) {
  const size_t colon = v.find(':');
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
  const bool script = v.rfind("script:", 0) == 0 && v.size() > 7;
  if (!script && !OneOf(v, {"simulated", "none", "bypass"})) {
    error = "unknown ads mode " + v;
    return false;
  }
  o.ads = v;
  return true;
}

const OptionSpec kOptions[] = {
    {"--headless", Takes::Nothing, "", "no window; frames render offscreen (screenshots still work)",
     [](Options& o, const std::string&, std::string&) { return o.headless = true; }},
    {"--device", Takes::Value, "NAME", "desktop (default) | phone | phone-cutout | tablet",
     [](Options& o, const std::string& v, std::string& e) {
       return Choose(o.device, v, {"desktop", "phone", "phone-cutout", "tablet"}, "device", e);
     }},
    {"--data", Takes::Value, "DIR", "game data (default: the build's data dir)",
     [](Options& o, const std::string& v, std::string&) { return o.dataDir = v, true; }},
    {"--storage", Takes::Value, "DIR", "private data dir: progress store and saved bundles",
     [](Options& o, const std::string& v, std::string&) { return o.storageDir = v, true; }},
    {"--content-url", Takes::Value, "URL", "content server base address ending in \"/\"",
     [](Options& o, const std::string& v, std::string&) { return o.contentUrl = v, true; }},
    {"--seed", Takes::Value, "N", "random seed", ApplySeed},
    {"--fixed-step", Takes::Nothing, "", "exactly 1/60 s per frame, as fast as possible",
     [](Options& o, const std::string&, std::string&) { return o.fixedStep = true; }},
    {"--audio", Takes::Value, "MODE", "device (default) | virtual | none",
     [](Options& o, const std::string& v, std::string& e) {
       return Choose(o.audio, v, {"device", "virtual", "none"}, "audio mode", e);
     }},
    {"--ads", Takes::Value, "MODE", "simulated (default) | none | bypass | script:FILE", ApplyAds},
    {"--audio-offset", Takes::Value, "MS", "shift of the tiles against the song for this run (-300..300)",
     ApplyAudioOffset},
    {"--play", Takes::Value, "LEVEL:MODE", "start a play of that level and mode", ApplyPlay},
    {"--autoplay", Takes::OptionalValue, "[=perfect|human|keys]", "the built-in player, through the input layer",
     [](Options& o, const std::string& v, std::string& e) {
       return Choose(o.autoplay, v.empty() ? "perfect" : v, {"perfect", "human", "keys"}, "autoplay style", e);
     }},
    {"--script", Takes::Value, "FILE", "input script (wait, frames, tap, down, up, click, screenshot, focus)",
     [](Options& o, const std::string& v, std::string&) { return o.scriptFile = v, true; }},
    {"--events", Takes::Value, "FILE", "JSON lines event log (\"-\" for standard output)",
     [](Options& o, const std::string& v, std::string&) { return o.eventsFile = v, true; }},
    {"--screenshot", Takes::Value, "T:FILE", "PNG of the screen at game time T (repeatable)", ApplyScreenshot},
    {"--quit-after", Takes::Value, "T", "exit after T seconds of game time", ApplyQuitAfter},
    {"--stats", Takes::Nothing, "", "frame-time statistics at exit (terminal and a stats event)",
     [](Options& o, const std::string&, std::string&) { return o.stats = true; }},
    {"--draw-all-frames", Takes::Nothing, "", "headless: draw every frame, not only those before a screenshot",
     [](Options& o, const std::string&, std::string&) { return o.drawAllFrames = true; }},
    {"--help", Takes::Nothing, "", "this text",
     [](Options& o, const std::string&, std::string&) { return o.help = true; }},
};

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
    left.resize(std::max<size_t>(left.size() + 2, 26), ' ');
    text += left + spec.help + "\n";
  }
  return text;
}

}  // namespace

const char* UsageText() {
  static const std::string usage = BuildUsage();
  return usage.c_str();
}

std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;  // after '=' in "--name=value"
    if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    const OptionSpec* spec = FindOption(name);
    if (!spec) {
      error = "unknown option " + args[i];
      return std::nullopt;
    }
    std::string value;
    switch (spec->takes) {
      case Takes::Nothing:
        if (inlineValue) {
          error = "option " + name + " takes no value";
          return std::nullopt;
        }
        break;
      case Takes::OptionalValue:
        value = inlineValue.value_or("");
        break;
      case Takes::Value:
        if (inlineValue) {
          value = *inlineValue;
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          error = "option " + name + " needs a value";
          return std::nullopt;
        }
        break;
    }
    if (!spec->apply(o, value, error)) return std::nullopt;
  }
  return o;
}

}  // namespace tiles
