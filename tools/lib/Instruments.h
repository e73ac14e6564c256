// Instruments: the voices the songs are made of, each rendered into a mono track.
//
// Every voice adds its samples into `track` from `start` seconds on, growing the track as needed.
// A voice's attack begins exactly at `start`, so a tile's note is heard when the tile reaches the
// tap line. `hold` is how long the note is held before it is damped (seconds); `velocity` 0..1.
#pragma once

#include <cstdint>
#include <vector>

namespace tiles {

class Instruments {
 public:
  static constexpr int kSampleRate = 44100;
  using Track = std::vector<float>;

  static double Frequency(int midi);

  // A struck string: inharmonic partials with their own decays, two slightly detuned strings and
  // a short hammer noise; the damper stops it after `hold`.
  static void Piano(Track& track, double start, int midi, float velocity, double hold);
  // A plucked string (Karplus-Strong with a tuned fractional delay); `bright` 0..1.
  static void Pluck(Track& track, double start, int midi, float velocity, double hold, float bright,
                    uint32_t seed);
  // A soft sustained tone of a few detuned saws through a low-pass filter, for held notes and chords.
  static void Pad(Track& track, double start, int midi, float velocity, double hold);
  // A synth bass: a saw and a sub sine, low-passed, short.
  static void Bass(Track& track, double start, int midi, float velocity, double hold);
  // Drums: a pitched-down sine kick, a noisy clap and a closed hat.
  static void Kick(Track& track, double start, float velocity);
  static void Clap(Track& track, double start, float velocity, uint32_t seed);
  static void Hat(Track& track, double start, float velocity, uint32_t seed);
};

}  // namespace tiles
