// libFuzzer entry for the MIDI reader and the level import behind it: any bytes are read or
// refused with a line, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/MidiFile.h"
#include "lib/MidiImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tiles::MidiFile midi;
  std::string error, level;
  if (!tiles::MidiFile::Parse("fuzz.mid", bytes, midi, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (!tiles::MidiImport::ToLevel(midi, "fuzz.mid", {}, level, error) && error.empty()) std::abort();
  return 0;
}
