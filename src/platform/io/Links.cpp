#include "platform/io/Links.h"

#include <SDL.h>

#include <string>
#include <vector>

#if defined(__linux__) && !defined(__ANDROID__)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <thread>
#endif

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
  for (unsigned char ch : url) {
    if (ch < 0x20 || ch == 0x7f) return false;
  }
  return true;
}

#if defined(__linux__) && !defined(__ANDROID__)
extern "C" char** environ;

// xdg-open's answer: 0 when a handler took the link; 3 or 4 when none could. A busy opener
// is left to finish on its own; its exit is collected by the next link.
bool DesktopOpen(const std::string& url, std::string& why) {
  static std::vector<pid_t> busy;
  std::erase_if(busy, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
  pid_t pid = 0;
  char program[] = "xdg-open";
  std::string link = url;
  char* argv[] = {program, link.data(), nullptr};
  // The opener and the programs it tries talk on the terminal (a browser not found, one that
  // refuses to start): the game says what came of it in its own line instead.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&quiet, 1, 2);
  const int spawned = posix_spawnp(&pid, program, &quiet, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) {
    why = std::string("no xdg-open (") + std::strerror(spawned) + ")";
    return false;
  }
  for (int waited = 0; waited < Links::kOpenerWaitMs; waited += 10) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
      why = WIFEXITED(status) ? "xdg-open found no way to open it (exit " + std::to_string(WEXITSTATUS(status)) + ")"
                              : "xdg-open stopped";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  busy.push_back(pid);
  return true;
}
#else
bool DesktopOpen(const std::string& url, std::string& why) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  why = SDL_GetError();
  return false;
}
#endif

bool OpenLink(const std::string& url, bool quiet) {
  if (!AllowedScheme(url) || !Printable(url)) {
    Log::Line("link refused (only http, https and market links open): %s", url.c_str());
    EventLog::Write("link", {{"url", url}, {"opened", false}});
    return false;
  }
  bool opened = false;
  if (systemOpen) {
    std::string why = "refused";
    opened = opener ? opener(url) : DesktopOpen(url, why);
    if (!opened && quiet) Log::Debug("link not taken: %s (%s)", url.c_str(), why.c_str());
    if (!opened && !quiet) Log::Line("link could not be opened: %s (%s)", url.c_str(), why.c_str());
  }
  EventLog::Write("link", {{"url", url}, {"opened", opened}});
  return opened;
}

}  // namespace

void Links::SetSystemOpen(bool on) { systemOpen = on; }
void Links::SetSystemOpener(Opener replacement) { opener = replacement; }

bool Links::Open(const std::string& url) { return OpenLink(url, false); }

bool Links::TryOpen(const std::string& url) { return OpenLink(url, true); }

}  // namespace tiles
