/*
 * Checks a link and, when the system switch is on, hands it to SDL or to a replacement opener. The
 * switch starts off, so until SetSystemOpen(true) a valid link is only logged and Open returns
 * false. A refused link never reaches the opener.
 */
#include "platform/io/Links.h"

#include <SDL.h>

#include "platform/core/EventLog.h"
#include "platform/core/Log.h"

namespace tiles {
namespace {

bool systemOpen = false;
Links::Opener opener = nullptr;

bool AllowedScheme(const std::string& url) {
  for (const char* scheme : {"https://", "http://", "market://"}) {
    if (url.rfind(scheme, 0) == 0 && url.size() > std::char_traits<char>::length(scheme)) return true;
  }
  return false;
}

// Control characters never belong in a link; refusing them keeps the hand-over plain data.
bool Printable(const std::string& url) {
  // Unsigned, so UTF-8 bytes from 0x80 up pass; as negative values they would fall under 0x20.
  for (unsigned char ch : url) {
    if (ch < 0x20 || ch == 0x7f) return false;
  }
  return true;
}

}  // namespace

void Links::SetSystemOpen(bool on) { systemOpen = on; }
void Links::SetSystemOpener(Opener replacement) { opener = replacement; }

bool Links::Open(const std::string& url) {
  if (!AllowedScheme(url) || !Printable(url)) {
    Log::Line("link refused (only http, https and market links open): %s", url.c_str());
    EventLog::Write("link", {{"url", url}, {"opened", false}});
    return false;
  }
  bool opened = false;
  if (systemOpen) {
    opened = opener ? opener(url) : SDL_OpenURL(url.c_str()) == 0;
    if (!opened) Log::Line("link could not be opened: %s (%s)", url.c_str(), opener ? "refused" : SDL_GetError());
  }
  EventLog::Write("link", {{"url", url}, {"opened", opened}});
  return opened;
}

}  // namespace tiles
