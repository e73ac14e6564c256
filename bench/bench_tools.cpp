// The content tools: a standard MIDI file made into a level (compose --from-midi).
//
// Target: time in proportion to the file's events, a million notes in seconds (the reading,
// and the level written from it); many tempo changes cost no more than as many notes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "lib/MidiFile.h"
#include "lib/MidiImport.h"
#include "support/MidiBytes.h"

namespace tiles {
namespace {

constexpr int kQuarter = 480;  // ticks

using testing::Be;
using testing::Chunk;
using testing::Variable;

// `notes` notes in all: a melody of eighth notes (a seeded walk over two octaves, a chord now
// and then) and a bass under it, one quarter note in four; with `tempos`, a tempo change with
// every melody note.
std::string Song(int notes, bool tempos) {
  std::mt19937 random(7);
  std::string melody = Variable(0) + "\xFF\x51\x03" + Be(500000, 3), bass;
  int key = 67, made = 0;
  uint32_t melodyAt = 0, bassAt = 0;  // ticks: where each track's last event stands
  for (int n = 0; made < notes; ++n, melodyAt += kQuarter / 2) {
    key = std::clamp(key + static_cast<int>(random() % 5) - 2, 55, 84);
    const bool chord = n % 16 == 0 && made + 2 <= notes;
    melody += Variable(0) + "\x90" + static_cast<char>(key) + "\x5a";
    if (chord) melody += Variable(0) + static_cast<char>(key - 4) + "\x50";
    melody += Variable(kQuarter / 2) + static_cast<char>(key) + '\0';
    if (chord) melody += Variable(0) + static_cast<char>(key - 4) + '\0';
    if (tempos) melody += Variable(0) + "\xFF\x51\x03" + Be(480000 + (n % 7) * 5000, 3);
    made += chord ? 2 : 1;
    if (n % 8 == 0 && made < notes) {
      const char bassKey = static_cast<char>(40 + key % 12);
      bass += Variable(melodyAt - bassAt) + "\x91" + bassKey + "\x46" + Variable(kQuarter) + bassKey + '\0';
      bassAt = melodyAt + kQuarter;
      ++made;
    }
  }
  const std::string end = Variable(0) + std::string("\xFF\x2F\x00", 3);
  return Chunk("MThd", Be(1, 2) + Be(2, 2) + Be(kQuarter, 2)) + Chunk("MTrk", melody + end) + Chunk("MTrk", bass + end);
}

void Import(benchmark::State& state, bool tempos) {
  const std::string bytes = Song(static_cast<int>(state.range(0)), tempos);
  size_t levelBytes = 0;
  for (auto _ : state) {
    MidiFile midi;
    std::string error, level;
    if (!MidiFile::Parse("song.mid", bytes, midi, error) || !MidiImport::ToLevel(midi, "song.mid", {}, level, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    levelBytes = level.size();
  }
  state.SetComplexityN(state.range(0));
  state.counters["level_kb"] = static_cast<double>(levelBytes) / 1024;
}

void BM_MidiToLevel(benchmark::State& state) { Import(state, false); }
void BM_MidiToLevelWithATempoChangeANote(benchmark::State& state) { Import(state, true); }

// 999,990 notes are 1,999,980 note events: the most the reader takes (two million events).
BENCHMARK(BM_MidiToLevel)->Arg(100000)->Arg(300000)->Arg(999990)->Unit(benchmark::kSecond)->Iterations(1)->Complexity(benchmark::oN);
BENCHMARK(BM_MidiToLevelWithATempoChangeANote)->Arg(50000)->Arg(200000)->Unit(benchmark::kSecond)->Iterations(1)->Complexity(benchmark::oN);

}  // namespace
}  // namespace tiles

BENCHMARK_MAIN();
