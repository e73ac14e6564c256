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

// Aborts when a refusal carries no error line (the fuzzers' check of that rule).
void RequireErrorOnRefusal(const Outcome& outcome);

}  // namespace tiles::fuzz
