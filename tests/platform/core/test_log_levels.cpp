// The log's levels on the terminal, lines from other threads, and the libraries' own log
// output (SDL's, ALSA's) caught into the log instead of reaching standard error raw. The
// libraries are reached through their own exported functions, as they would call in.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"
#include "platform/audio/DeviceLog.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/render/SdlLog.h"

namespace tiles {
namespace {

// What reaches standard error while it lives.
class Terminal {
 public:
  Terminal() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    std::FILE* file = std::fopen(path_.c_str(), "w");
    ::dup2(::fileno(file), 2);
    std::fclose(file);
  }
  ~Terminal() { Restore(); }
  std::string Text() {
    Restore();
    return testing::ReadFile(path_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  testing::TempDir dir_;
  std::string path_ = dir_ / "stderr.txt";
  int saved_ = -1;
};

std::vector<std::pair<std::string, std::string>> LoggedLines() {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const auto& e : EventLog::Captured()) {
    if (e["ev"] == "log") lines.emplace_back(e["line"], e["level"]);
  }
  return lines;
}

TEST(LogLevels, DebugLinesReachTheTerminalOnlyWhenVerboseAndTheEventLogAlways) {
  EventLog::CaptureInMemory(true);
  for (const bool verbose : {false, true}) {
    Log::SetVerbose(verbose);
    Terminal terminal;
    Log::Debug("detail %d", 1);
    Log::Line("bad data %d", 2);
    Log::Error("stopped %d", 3);
    const std::string text = terminal.Text();
    EXPECT_EQ(text, std::string(verbose ? "tiles: detail 1\n" : "") + "tiles: bad data 2\ntiles: stopped 3\n");
    EXPECT_TRUE(Log::Contains("detail 1"));
  }
  Log::SetVerbose(false);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"detail 1", "debug"}, {"bad data 2", "warning"}, {"stopped 3", "error"},
      {"detail 1", "debug"}, {"bad data 2", "warning"}, {"stopped 3", "error"}};
  EXPECT_EQ(LoggedLines(), expected);
  EventLog::Close();
}

// A library's thread logs: the line is in the history at once, and reaches the event log
// (the main thread's) with the next main-thread line or a flush, in order.
TEST(LogLevels, LinesFromAnotherThreadReachTheEventLogOnTheMainThread) {
  EventLog::CaptureInMemory(true);
  Log::SetEcho(false);
  std::thread([] { Log::Debug("from the mixer"); }).join();
  EXPECT_TRUE(Log::Contains("from the mixer"));
  EXPECT_TRUE(LoggedLines().empty());
  Log::Line("on the main thread");
  std::thread([] { Log::Line("late"); }).join();
  Log::Flush();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"from the mixer", "debug"}, {"on the main thread", "warning"}, {"late", "warning"}};
  EXPECT_EQ(LoggedLines(), expected);
  Log::SetEcho(true);
  EventLog::Close();
}

TEST(LogLevels, SdlsOwnLinesBecomeTheGamesLines) {
  using SdlLogFn = void (*)(const char* fmt, ...);
  using SdlLogWarnFn = void (*)(int category, const char* fmt, ...);
  const auto sdlLog = reinterpret_cast<SdlLogFn>(dlsym(RTLD_DEFAULT, "SDL_Log"));
  const auto sdlLogWarn = reinterpret_cast<SdlLogWarnFn>(dlsym(RTLD_DEFAULT, "SDL_LogWarn"));
  ASSERT_TRUE(sdlLog && sdlLogWarn);
  SdlLog::Capture();
  Terminal terminal;
  sdlLog("hello from %s", "sdl");
  sdlLogWarn(0 /* the application's category */, "careful: %d", 7);
  EXPECT_EQ(terminal.Text(), "tiles: sdl: careful: 7\n");
  EXPECT_TRUE(Log::Contains("sdl: hello from sdl"));
}

// ALSA's error lines (a PCM that does not exist) go to the log as debug lines, and the first
// one is the cause the sound device's line gives.
TEST(LogLevels, AlsasOwnLinesAreCaughtWithTheirCause) {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) GTEST_SKIP() << "no ALSA here";
  using PcmOpen = int (*)(void** pcm, const char* name, int stream, int mode);
  const auto pcmOpen = reinterpret_cast<PcmOpen>(dlsym(alsa, "snd_pcm_open"));
  ASSERT_TRUE(pcmOpen);
  DeviceLog::Catch();
  DeviceLog::Collect();  // what an earlier test left
  Log::Clear();
  Terminal terminal;
  void* pcm = nullptr;
  EXPECT_LT(pcmOpen(&pcm, "tiles_no_such_pcm", 0 /* playback */, 0), 0);
  EXPECT_EQ(DeviceLog::Collect(), "ALSA: Unknown PCM tiles_no_such_pcm");
  EXPECT_EQ(terminal.Text(), "");
  EXPECT_TRUE(Log::Contains("alsa: "));
  EXPECT_TRUE(Log::Contains("Unknown PCM tiles_no_such_pcm"));
  EXPECT_EQ(DeviceLog::Collect(), "");  // said once
}

}  // namespace
}  // namespace tiles
