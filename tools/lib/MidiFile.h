// MidiFile: a standard MIDI file (format 0 or 1) read into notes with their ticks, the tempo
// map and time signatures, and each track's name, programs, pan and volume.
//
// Reading is strict and never trusts a length: every fault is reported as
// "file: byte N: message", N the offset of the byte at fault, and nothing is returned. Running
// status is followed; a note-on of velocity 0 is a note-off; a note still held when its track
// ends is let go there.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tiles {

class MidiFile {
 public:
  static constexpr int kDefaultTempo = 500000;  // microseconds a quarter note: 120 bpm
  static constexpr size_t kMaxEvents = 2000000;  // more than any song; a bound on a hostile file

  struct Note {
    int track = 0;
    int channel = 0;
    int key = 0;
    int velocity = 0;
    int64_t on = 0;   // ticks
    int64_t off = 0;  // ticks, not before `on`
  };

  struct Tempo {
    int64_t tick = 0;
    int microsPerQuarter = kDefaultTempo;
  };

  // A time signature: bars of `beats` notes of 1/`unit` each (4/4, 6/8 ...).
  struct Meter {
    int64_t tick = 0;
    int beats = 4;
    int unit = 4;
    int64_t BarTicks(int ticksPerQuarter) const { return int64_t{ticksPerQuarter} * 4 * beats / unit; }
  };

  // What a track says of one of its channels before (or after) its notes: the first program
  // change, pan (controller 10) and volume (controller 7); -1 when it never says.
  struct ChannelSetup {
    int program = -1;
    int pan = -1;
    int volume = -1;
  };

  int format = 0;
  int ticksPerQuarter = 0;
  std::vector<std::string> trackNames;  // one per track, "" without a name; UTF-8 (Latin-1 read as such)
  std::vector<Note> notes;              // in the order they start, track by track
  std::vector<Tempo> tempos;            // by tick, one a tick (the last there holds); the first at 0
  std::vector<Meter> meters;            // likewise; 4/4 at 0 when the file says none
  std::map<std::pair<int, int>, ChannelSetup> setups;  // by (track, channel)

  // Reads the bytes of the file at `path`.
  static bool Parse(const std::string& path, const std::string& bytes, MidiFile& out, std::string& error);
  static bool Load(const std::string& path, MidiFile& out, std::string& error);

  // Seconds from the start of the file to `tick`, through the tempo map (by tick): a search in
  // it, the seconds at each change summed once, when first asked after the map grew or changed
  // its last entry.
  double Seconds(int64_t tick) const;

  // The bar line at or before `tick`, through the time signatures.
  int64_t BarAtOrBefore(int64_t tick) const;

 private:
  mutable std::vector<double> tempoSeconds_;  // seconds at each of `tempos`
  mutable size_t summedCount_ = 0;             // the map they were summed for: its size
  mutable Tempo summedLast_;                   // and its last entry
};

}  // namespace tiles
