// explore: the journey explorer on its own (make explore). Plays journeys from a first seed
// on, a count of them or for a time, each checked after every step and every tenth run twice
// to compare the event logs; prints the seed and the road of each journey that breaks an
// invariant, and a summary. Exit code 1 when any broke.
//
//   explore [--count N] [--seconds S] [--first SEED] [--seed SEED] [--steps N]
//   --seed plays that one journey (twice) and prints its road; --events FILE writes its event log.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "journeys/Explorer.h"

namespace {

struct Options {
  long long count = 200;
  double seconds = 0;  // 0: by count
  unsigned long long first = 1;
  bool one = false;
  int steps = 60;
  std::string events;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const char* value = argv[i + 1];
    if (flag == "--count") {
      o.count = std::atoll(value);
    } else if (flag == "--seconds") {
      o.seconds = std::atof(value);
    } else if (flag == "--first") {
      o.first = std::strtoull(value, nullptr, 10);
    } else if (flag == "--seed") {
      o.first = std::strtoull(value, nullptr, 10);
      o.one = true;
    } else if (flag == "--events") {
      o.events = value;
    } else if (flag == "--steps") {
      o.steps = std::atoi(value);
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::cerr << "usage: explore [--count N] [--seconds S] [--first SEED] [--seed SEED] [--steps N] [--events FILE]\n";
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  tiles::journeys::Explorer explorer;
  long long run = 0, broken = 0, plays = 0, downloads = 0;
  std::map<std::string, long long> seen;
  double gameSeconds = 0;
  for (unsigned long long seed = options.first;; ++seed) {
    if (options.one ? run == 1 : options.seconds > 0 ? elapsed() >= options.seconds : run >= options.count) break;
    tiles::journeys::JourneySettings settings;
    settings.steps = options.steps;
    settings.checkReplay = options.one || seed % 10 == 0;
    const auto report = explorer.Run(seed, settings);
    ++run;
    plays += report.plays;
    downloads += report.downloads;
    gameSeconds += report.gameSeconds;
    for (const auto& [what, n] : report.seen) seen[what] += n;
    if (!report.ok || options.one) std::cout << report.Describe(options.one) << std::flush;
    if (options.one && !options.events.empty()) std::ofstream(options.events) << report.eventLog;
    broken += !report.ok;
    if (run % 100 == 0) {
      std::printf("explore: %lld journeys, %lld broke, %.0f s\n", run, broken, elapsed());
      std::fflush(stdout);
    }
  }
  std::printf("explore: %lld journeys from seed %llu (%lld plays to their end screen, %lld downloads, %.0f s of game "
              "time) in %.0f s: %lld broke an invariant\n",
              run, options.first, plays, downloads, gameSeconds, elapsed(), broken);
  std::printf("explore: what the roads met:");
  for (const auto& [what, n] : seen) std::printf(" %s %lld;", what.c_str(), n);
  std::printf("\n");
  return broken ? 1 : 0;
}
