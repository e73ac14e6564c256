// SoundFontRenderer: plays a list of timed notes through a General MIDI SoundFont (FluidSynth)
// into stereo samples.
//
// Each channel has an instrument, a place in the stereo field, a volume and a reverb send.
// Notes start on the synthesiser's 64-sample blocks: every event is moved to the nearest block
// boundary, so it sounds within 32 samples (0.7 ms at 44.1 kHz) of its time. Recorded samples
// take a few milliseconds to speak (a guitar's pluck is 7 ms into its sample), so a note marked
// `onTime` is started early by the time the onset detector (OnsetDetector) takes to hear its own
// key and velocity played alone, measured on the loaded SoundFont before the song is played
// (later, where the detector hears the sample early). Channels marked
// `ducked` come out as a stem of their own, so the mix can pump them under the kick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GeneralMidi.h"

namespace tiles {

class SoundFontRenderer {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kBlock = 64;  // FluidSynth renders and takes events in blocks this long

  struct Channel {
    GeneralMidi::Program program;
    double pan = 0;      // -1 left .. 1 right
    double volume = 1;   // 0..1
    double reverb = 0.3; // 0..1, the send to the room
    bool ducked = false;
  };

  struct Note {
    int64_t on = 0;   // samples
    int64_t off = 0;  // samples, after `on`
    int channel = 0;
    int key = 60;
    int velocity = 100;  // 1..127
    bool onTime = false;  // `on` is when the attack is heard, not when the note is struck
  };

  // Interleaved stereo, `length` frames each: the dry plain channels with the room, and the
  // dry ducked channels.
  struct Stems {
    std::vector<float> plain, ducked;
  };

  // Renders `notes` on `channels` for `length` frames through a fresh synthesiser with the
  // SoundFont loaded. Fails, with the file named, when the SoundFont does not load or has no
  // preset for a channel's program.
  static bool Render(const std::string& soundFont, const std::vector<Channel>& channels,
                     const std::vector<Note>& notes, int64_t length, Stems& out, std::string& error);
};

}  // namespace tiles
