// GeneralMidi: the names of the 128 General MIDI instruments and of the drum kits, as the level
// sources write them ("acoustic-grand-piano", "orchestral-harp", "electronic-kit").
//
// A SoundFont made for General MIDI holds every instrument at its program number in bank 0 and
// the drum kits in bank 128, so a name is all a level needs to pick its sound.
#pragma once

#include <optional>
#include <string>

namespace tiles {

class GeneralMidi {
 public:
  static constexpr int kDrumBank = 128;
  static constexpr int kDrumChannel = 9;  // the channel a MIDI file plays its drums on

  struct Program {
    int bank = 0;     // 0 for the instruments, kDrumBank for the kits
    int number = 0;   // 0..127
    bool drums() const { return bank == kDrumBank; }
  };

  // The program a name stands for, if it is one of the table's names.
  static std::optional<Program> Find(const std::string& name);
  // The name of a program; an instrument 0..127, or a kit (unknown kits read as the standard kit).
  static std::string Name(const Program& program);
};

}  // namespace tiles
