// The web page's DeviceLog: emscripten's OpenAL writes no lines of its own to catch.
#include "platform/audio/DeviceLog.h"

namespace tiles {

void DeviceLog::Catch() {}

std::string DeviceLog::Collect() { return ""; }

}  // namespace tiles
