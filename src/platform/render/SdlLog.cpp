#include "platform/render/SdlLog.h"

#include <SDL.h>

#include <string>

#include "platform/core/Log.h"

namespace tiles {
namespace {

// SDL calls this from whichever thread logs; Log takes lines from any thread.
void OnSdlLine(void*, int, SDL_LogPriority priority, const char* message) {
  const Log::Level level = priority >= SDL_LOG_PRIORITY_WARN ? Log::Level::Warning : Log::Level::Debug;
  Log::Write(std::string("sdl: ") + (message ? message : ""), level);
}

}  // namespace

void SdlLog::Capture() { SDL_LogSetOutputFunction(&OnSdlLine, nullptr); }

}  // namespace tiles
