#include "app/CommandLine.h"

#include <cerrno>
#include <cmath>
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

}  // namespace

const char* UsageText() {
  return "usage: tiles [--headless] [--device desktop|phone|phone-cutout|tablet] [--data DIR]\n"
         "             [--storage DIR] [--content-url URL] [--seed N] [--fixed-step]\n"
         "             [--audio device|virtual|none] [--ads simulated|none|bypass|script:FILE]\n"
         "             [--play LEVEL:MODE] [--autoplay[=perfect|human]] [--script FILE]\n"
         "             [--events FILE] [--screenshot T:FILE]... [--quit-after T]\n";
}

std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string inlineValue;
    bool hasInline = false;
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasInline = true;
    }
    // The value of an option: after '=' or the next argument.
    auto value = [&](std::string& out) {
      if (hasInline) {
        out = inlineValue;
        return true;
      }
      if (i + 1 >= args.size()) {
        error = "option " + arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    auto noValue = [&]() {
      if (!hasInline) return true;
      error = "option " + arg + " takes no value";
      return false;
    };

    std::string v;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--headless") {
      if (!noValue()) return std::nullopt;
      o.headless = true;
    } else if (arg == "--fixed-step") {
      if (!noValue()) return std::nullopt;
      o.fixedStep = true;
    } else if (arg == "--device") {
      if (!value(v)) return std::nullopt;
      if (!OneOf(v, {"desktop", "phone", "phone-cutout", "tablet"})) {
        error = "unknown device " + v;
        return std::nullopt;
      }
      o.device = v;
    } else if (arg == "--data") {
      if (!value(o.dataDir)) return std::nullopt;
    } else if (arg == "--storage") {
      if (!value(o.storageDir)) return std::nullopt;
    } else if (arg == "--content-url") {
      if (!value(o.contentUrl)) return std::nullopt;
    } else if (arg == "--seed") {
      long long n = 0;
      if (!value(v)) return std::nullopt;
      if (!ParseInt(v, n) || n < 0) {
        error = "--seed needs a non-negative integer, not " + v;
        return std::nullopt;
      }
      o.seed = static_cast<unsigned long long>(n);
    } else if (arg == "--audio") {
      if (!value(v)) return std::nullopt;
      if (!OneOf(v, {"device", "virtual", "none"})) {
        error = "unknown audio mode " + v;
        return std::nullopt;
      }
      o.audio = v;
    } else if (arg == "--ads") {
      if (!value(v)) return std::nullopt;
      const bool script = v.rfind("script:", 0) == 0 && v.size() > 7;
      if (!script && !OneOf(v, {"simulated", "none", "bypass"})) {
        error = "unknown ads mode " + v;
        return std::nullopt;
      }
      o.ads = v;
    } else if (arg == "--play") {
      if (!value(v)) return std::nullopt;
      const size_t colon = v.find(':');
      long long level = 0, mode = 0;
      if (colon == std::string::npos || !ParseInt(v.substr(0, colon), level) ||
          !ParseInt(v.substr(colon + 1), mode) || level < 1 || level > 1000000 || mode < -1000000 ||
          mode > 1000000) {
        error = "--play needs LEVEL:MODE, not " + v;
        return std::nullopt;
      }
      o.playLevel = static_cast<int>(level);
      o.playMode = static_cast<int>(mode);
    } else if (arg == "--autoplay") {
      o.autoplay = hasInline ? inlineValue : "perfect";
      if (!OneOf(o.autoplay, {"perfect", "human"})) {
        error = "unknown autoplay style " + o.autoplay;
        return std::nullopt;
      }
    } else if (arg == "--script") {
      if (!value(o.scriptFile)) return std::nullopt;
    } else if (arg == "--events") {
      if (!value(o.eventsFile)) return std::nullopt;
    } else if (arg == "--screenshot") {
      if (!value(v)) return std::nullopt;
      const size_t colon = v.find(':');
      double t = 0;
      if (colon == std::string::npos || !ParseDouble(v.substr(0, colon), t) || t < 0 ||
          colon + 1 >= v.size()) {
        error = "--screenshot needs T:FILE, not " + v;
        return std::nullopt;
      }
      o.screenshots.push_back({t, v.substr(colon + 1)});
    } else if (arg == "--quit-after") {
      double t = 0;
      if (!value(v)) return std::nullopt;
      if (!ParseDouble(v, t) || t < 0) {
        error = "--quit-after needs seconds, not " + v;
        return std::nullopt;
      }
      o.quitAfter = t;
    } else {
      error = "unknown option " + args[i];
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace tiles
