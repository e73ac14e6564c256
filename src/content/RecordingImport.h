// RecordingImport: a recording (OGG, FLAC, WAV or MP3) made into a level: its chart, its song and
// its catalogue fields.
//
// How to use it (the game on a worker thread, a web page in slices of its frames, the tools):
//
//   RecordingImport import(path, options);
//   while (import.Step()) { show(import.progress()); if (cancelled) return; }   // slices
//   // or, in one call:  import.Run([&](double p) { ... }, &cancelFlag);
//   if (import.IsRefused()) log(import.refusal());   // one line naming the file and why
//   else use(import.result());                       // chart text, OGG bytes, catalogue fields
//
// Each Step() does a bounded slice of work (about a tenth of a second of one core) and returns
// true while more is left; progress() rises from 0 to 1 across the whole import. Nothing is
// written anywhere: the result is in memory, so an import dropped half way (the object
// destroyed, or Run cancelled) leaves nothing behind. An object holds all its state (no global
// state, no SDL); several may run at once on different threads, one thread to an object.
//
// What it does: the file is read at its own rate and mixed to mono for listening; the onsets of
// the leading part become tiles, each at the time its note is heard (the same measure the shipped
// songs are placed by), kept to a beat grid where the music keeps one (the tempo followed as it
// changes) and free where it does not. Sustained notes become long tiles, strong accents on the
// beat sometimes double tiles; the density is bounded by the difficulty. Silence and applause at
// the ends are trimmed, and the song is the recording itself from a little before its first tile
// to its end, brought to the loudness of the shipped songs and encoded as OGG Vorbis.
//
// Refused, with one line "FILE: why": a file that is not audio, a silent one, one under 20 s of
// music, one over 10 minutes unless `from`/`to` cut a part of it, one with no rhythm to put tiles on.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/ChartDensity.h"

namespace tiles {

class RecordingImport {
 public:
  using Difficulty = ChartDensity::Difficulty;  // the touches a second the chart may ask

  static constexpr double kMinSeconds = 20;   // of music, after the ends are trimmed
  static constexpr double kMaxSeconds = 600;  // of the file, unless `from`/`to` cut it

  struct Options {
    std::string title;   // default: the file's name, tidied ("my_song-01.flac" -> "My song 01")
    std::string singer;  // default: "Unknown"
    Difficulty difficulty = Difficulty::Normal;
    double from = 0;  // seconds into the file where the level starts
    double to = 0;    // seconds into the file where it ends; 0: the file's end
  };

  // One tile as the chart places it.
  struct Tile {
    double time = 0;    // seconds into the song at which the tile reaches the tap line
    double length = 0;  // seconds the tile is held; 0 for a plain tile
    bool isDouble = false;
    int pitch = 0;      // the MIDI note heard at the tile, 0 where no pitch was found
  };

  struct Result {
    // What a level bundle holds: the chart text ("level_N") and the song ("song_N").
    std::string chart;              // {"ListNote":[...]}, one entry a line, as the play field reads it
    std::vector<uint8_t> song;      // OGG Vorbis, 44.1 kHz or the file's own rate, loudness matched
    // The catalogue fields.
    std::string title;
    std::string singer;
    float timesong = 0;             // the catalogue's song time ("speed"), seconds
    double tempo = 0;               // beats a minute the music keeps most (0: none found)
    double row = 0;                 // seconds of one node height, the shortest step between tiles
    double songSeconds = 0;         // the song's length
    // Where the song lies in the recording: song time 0 is `start` seconds into the file (below 0:
    // silence added before it; before `from`, the lead-in to the first tile), and the song ends at
    // `end` seconds of the file (RecordingSong makes it).
    double start = 0;
    double end = 0;
    double gainDb = 0;              // the recording turned up (or down) to the shipped songs' loudness
    std::vector<Tile> tiles;        // in time order, as the chart has them
  };

  RecordingImport(std::string path, Options options);
  ~RecordingImport();
  RecordingImport(RecordingImport&&) noexcept;
  RecordingImport& operator=(RecordingImport&&) noexcept;

  // Does the next slice of the work; false once the import has a result or a refusal.
  bool Step();
  // Steps to the end, reporting progress (0..1) after every slice, and stops early (refused with
  // "FILE: cancelled") when `cancel` is set; `cancel` is read between slices, a few times a second.
  void Run(const std::function<void(double)>& progress = {}, const std::atomic<bool>* cancel = nullptr);

  double progress() const;
  bool IsDone() const;     // a result or a refusal is there
  bool IsRefused() const;
  const std::string& refusal() const;  // "FILE: why", one line; empty unless refused
  const Result& result() const;        // complete once IsDone() and not IsRefused()

  struct Work;  // the import's state from step to step (opaque)

 private:
  std::unique_ptr<Work> work_;
};

}  // namespace tiles
