// FuzzTargets: the readers of outside and shipped content, each fed one input of raw bytes.
//
// The fuzzers (fuzz/fuzz_*.cpp) and the bad-content test call the same functions, so a
// crashing input found by one replays in the other. Each returns what the reader said: an
// input it accepts, or a refusal with the reader's error line (which must never be empty).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tiles::fuzz {

struct Outcome {
  bool accepted = false;
  std::string error;  // the refusal's line; empty when accepted
};

// A level chart text, read as the play field reads it.
Outcome FuzzChart(const std::uint8_t* data, std::size_t size);
// A level catalogue text.
Outcome FuzzCatalogue(const std::uint8_t* data, std::size_t size);
// A level bundle file: opened, its chart and song read, the chart parsed.
Outcome FuzzBundle(const std::uint8_t* data, std::size_t size);
// A song's encoded bytes: loaded as a clip, then read from its start, middle and end.
Outcome FuzzSong(const std::uint8_t* data, std::size_t size);
// One screen-layout file, loaded as a screen set of its own.
Outcome FuzzLayout(const std::uint8_t* data, std::size_t size);

// A whole headless play of level 1 on a small screen, drawing every frame: the first line is
// the level's catalogue entry (a "fuzzmode" key, 1 to 4, picks the mode), the rest its chart.
// The road from start-up to the play runs as --play takes it; the play lasts a few seconds.
// Accepted when the play ran; refused when the game refused the level or the run failed.
Outcome FuzzPlay(const std::uint8_t* data, std::size_t size);
// The same input from a catalogue entry, a mode and a chart (seeds, tests).
std::string PlayInput(const std::string& entry, int mode, const std::string& chart);

// Aborts when a refusal carries no error line (the fuzzers' check of that rule).
void RequireErrorOnRefusal(const Outcome& outcome);

}  // namespace tiles::fuzz
