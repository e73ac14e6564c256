// libFuzzer entry for the chart reader (the body is shared with the bad-content test).
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tiles::fuzz::RequireErrorOnRefusal(tiles::fuzz::FuzzChart(data, size));
  return 0;
}
