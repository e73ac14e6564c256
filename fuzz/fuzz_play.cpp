// libFuzzer entry for whole plays: a catalogue entry and a chart, played a few seconds with
// every frame drawn (the body is shared with the bad-content test).
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tiles::fuzz::RequireErrorOnRefusal(tiles::fuzz::FuzzPlay(data, size));
  return 0;
}
